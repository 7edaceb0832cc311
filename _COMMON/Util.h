#pragma once

#include <string>
#include <string_view>

namespace Zentrova::Util {

// The path trimmed of white space at both ends, with a separator at its end: unchanged when
// empty or already ending with "\" or "/"; otherwise "\" is appended when the path holds ":"
// or "\" anywhere, else "/".
std::u16string EnsureTrailingSeparator(std::u16string_view path);

// The URL of a help book's entry page at a context-help topic: "file://" + the canonical
// path of <installation directory>/HTMLHelp/<book of the help type> + "/Default.htm#cshid="
// + the topic. Help types: 0 "VYR_Install_Manual_HTML5", 1 "VYR_KIV_HTML5",
// 2 "Vyr_User_Guide_HTMLHelp". A relative installation directory is resolved against the
// current directory.
//
// Throws std::logic_error("Unknown help type: " + type) for any other type, and
// std::filesystem::filesystem_error when the book's folder does not exist (help not
// installed) or the current directory cannot be read.
std::u16string GetHelpUrl(std::u16string_view installationDirectory, int helpType, unsigned topic);

} // namespace Zentrova::Util
