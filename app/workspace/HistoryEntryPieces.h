#pragma once

#include <string>
#include <vector>

namespace Zentrova {

// History entries hold at most this many characters.
inline constexpr std::size_t kHistoryEntryChars = 1024;

// The entries a recorded statement becomes, top first: the statement itself when it fits,
// else its first 1024 characters followed by continuation pieces, each "--" + the next
// characters, cut again at 1024.
std::vector<std::u16string> HistoryEntryPieces(const std::u16string& statement);

} // namespace Zentrova
