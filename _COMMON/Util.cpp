#include "_COMMON/Util.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Zentrova::Util {
namespace {

constexpr std::array<std::u16string_view, 3> kHelpBooks{
    u"VYR_Install_Manual_HTML5",
    u"VYR_KIV_HTML5",
    u"Vyr_User_Guide_HTMLHelp",
};

bool IsBlank(char16_t c) noexcept
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

std::u16string_view Trim(std::u16string_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::u16string EnsureTrailingSeparator(std::u16string_view path)
{
    std::u16string result(Trim(path));
    if (result.empty() || result.back() == u'\\' || result.back() == u'/')
        return result;
    result += result.find_first_of(u":\\") != std::u16string::npos ? u'\\' : u'/';
    return result;
}

std::u16string GetHelpUrl(std::u16string_view installationDirectory, int helpType, unsigned topic)
{
    if (helpType < 0 || helpType >= static_cast<int>(kHelpBooks.size()))
        throw std::logic_error("Unknown help type: " + std::to_string(helpType));
    std::u16string directory = EnsureTrailingSeparator(installationDirectory);
    const char16_t separator = directory.empty() ? u'/' : directory.back();
    directory += u"HTMLHelp";
    directory += separator;
    directory += kHelpBooks[static_cast<std::size_t>(helpType)];

    // canonical() throws for a folder that does not exist: help that is not installed.
    const std::filesystem::path book =
        std::filesystem::canonical(std::filesystem::path(WideToUtf8(directory)));
    std::u16string url = u"file://";
    const std::u16string bookText = Utf8ToWideLenient(book.string());
    if (bookText.empty() || bookText.front() != u'/')
        url += u'/';
    url += bookText;
    url += separator;
    url += u"Default.htm#cshid=";
    url += Utf8ToWide(std::to_string(topic));
    return url;
}

} // namespace Zentrova::Util
