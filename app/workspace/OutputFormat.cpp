#include "app/workspace/OutputFormat.h"

namespace Zentrova {
namespace {

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string_view TrimEnd(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

void AppendReplacing(std::u16string& out, std::u16string_view value, std::u16string_view what,
                     std::u16string_view with)
{
    std::size_t from = 0;
    for (std::size_t at; (at = value.find(what, from)) != std::u16string_view::npos;
         from = at + what.size()) {
        out.append(value.substr(from, at - from));
        out.append(with);
    }
    out.append(value.substr(from));
}

} // namespace

std::u16string_view TranslateEscape(std::u16string_view text) noexcept
{
    if (text == u"\\r")
        return u"\r";
    if (text == u"\\n")
        return u"\n";
    if (text == u"\\t")
        return u"\t";
    return text;
}

void AppendResultLine(std::u16string& out, const std::vector<FetchedValue>& values,
                      const OutputFormat& format, bool batch)
{
    const std::u16string_view delimiter = TranslateEscape(format.delimiter);
    // The delimiter as written: a tab given as "\\t" is replaced as a tab inside values too.
    const bool replace = batch && !format.replacement.empty() && !delimiter.empty();
    out.append(format.prefix);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].indicator > 0) {
            const auto value = TrimEnd(values[i].text);
            if (replace)
                AppendReplacing(out, value, delimiter, format.replacement);
            else
                out.append(value);
        }
        if (i + 1 < values.size())
            out.append(delimiter);
    }
    out.append(format.postfix);
    out.append(format.lineEnd.empty() ? std::u16string_view(u"\n") : TranslateEscape(format.lineEnd));
}

} // namespace Zentrova
