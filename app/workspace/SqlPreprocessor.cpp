#include "app/workspace/SqlPreprocessor.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/SqlWhiteSpace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace Zentrova {
namespace {

bool IsLineEnd(char16_t c) noexcept
{
    return c == u'\r' || c == u'\n';
}

// First "\r" or "\n" at or after from, or the text's size.
std::size_t FindLineEnd(std::u16string_view text, std::size_t from)
{
    const auto end = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), IsLineEnd);
    return static_cast<std::size_t>(end - text.begin());
}

enum class CommentKind
{
    Line,  // "--" up to the line end, which stays; block comments are kept whole
    Block, // "/*" up to "*/", or to the end when unterminated
};

// Removes the comments of one kind that stand outside single-quoted literals; markers inside
// a literal (or, for line comments, inside a block comment) are text. One pass gives what
// removing the first comment again and again would give: a line end left behind never forms
// a new "--", while a "/" before a removed block comment and a "*" after it do form a new
// "/*".
std::u16string RemoveComments(std::u16string_view text, CommentKind kind)
{
    std::u16string out;
    out.reserve(text.size());
    bool inLiteral = false;
    // A marker starts at or after this position of out: the characters before it belong to a
    // literal or a kept block comment.
    std::size_t markerFrom = 0;
    auto marker = [&](std::u16string_view pair) {
        return out.size() >= markerFrom + 2 && out.ends_with(pair);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        out.push_back(c);
        if (c == u'\'') {
            inLiteral = !inLiteral;
            markerFrom = out.size();
            continue;
        }
        if (inLiteral)
            continue;
        if (kind == CommentKind::Line && marker(u"--")) {
            out.erase(out.size() - 2);
            i = FindLineEnd(text, i + 1);
            if (i == text.size())
                break;
            out.push_back(text[i]);
            markerFrom = out.size();
        } else if (marker(u"/*")) {
            const std::size_t close = text.find(u"*/", i + 1);
            if (kind == CommentKind::Line) {
                const std::size_t end = close == std::u16string_view::npos ? text.size() : close + 2;
                out.append(text.substr(i + 1, end - i - 1));
                markerFrom = out.size();
                i = end - 1;
                continue;
            }
            out.erase(out.size() - 2);
            if (close == std::u16string_view::npos)
                break;
            i = close + 1;
        }
    }
    return out;
}

std::optional<std::filesystem::path> ToFilePath(const std::u16string& path)
{
    try {
        return std::filesystem::path(WideToUtf8(path));
    } catch (const std::range_error&) {
        return std::nullopt;
    }
}

std::u16string FailureText(std::u16string_view what, const std::u16string& path)
{
    return std::u16string(what) + u"\n" + path + u"\nHas Failed.!!";
}

} // namespace

void SqlPreprocessor::SetScriptFile(const std::filesystem::path& path)
{
    struct stat info
    {};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0)
        m_scriptFile = FileId{info.st_dev, info.st_ino};
    else
        m_scriptFile.reset();
}

std::u16string SqlPreprocessor::PrepareScript(std::u16string text, bool constructMode)
{
    TrimSqlSpaceRight(text);
    if (!constructMode && !text.ends_with(u';')) {
        // An include directive takes the rest of its line as its path: the ";" goes on a line
        // of its own after one.
        const std::size_t lastLine = text.find_last_of(u"\r\n");
        const std::size_t lastLineStart = lastLine == std::u16string::npos ? 0 : lastLine + 1;
        if (text.find(kIncludeKeyword, lastLineStart) != std::u16string::npos)
            text.push_back(u'\n');
        text.push_back(u';');
    }
    return PreprocessSql(std::move(text));
}

std::u16string SqlPreprocessor::PreprocessSql(std::u16string text)
{
    m_failedIncludes.clear();
    std::vector<FileId> open;
    if (m_scriptFile)
        open.push_back(*std::exchange(m_scriptFile, std::nullopt));
    if (text.empty())
        return text;
    text = RemoveComments(text, CommentKind::Line);
    TrimSqlSpaceLeft(text);
    text = ExpandIncludes(std::move(text), open);
    text = RemoveComments(text, CommentKind::Line);
    text = RemoveComments(text, CommentKind::Block);
    TrimSqlSpace(text);
    return text;
}

std::u16string SqlPreprocessor::ExpandIncludes(std::u16string text, std::vector<FileId>& open)
{
    constexpr std::size_t keywordLength = kIncludeKeyword.size();
    std::size_t from = 0;
    for (;;) {
        const std::size_t directive = text.find(kIncludeKeyword, from);
        if (directive == std::u16string::npos)
            return text;
        const std::size_t pathStart = directive + keywordLength;
        const std::size_t lineEnd = FindLineEnd(text, pathStart);
        std::u16string path = text.substr(pathStart, lineEnd - pathStart);
        TrimSqlSpace(path);
        const std::u16string content = ReadIncludeFile(path, open);
        text.replace(directive, lineEnd - directive, content);
        // The content holds no directive any more, but a keyword may begin in the text before
        // it and end in it.
        from = directive - std::min(directive, keywordLength - 1);
    }
}

// The file's text with its own includes expanded; empty after reporting when it cannot be
// read or is already being expanded.
std::u16string SqlPreprocessor::ReadIncludeFile(const std::u16string& path, std::vector<FileId>& open)
{
    const auto filePath = ToFilePath(path);
    struct stat info
    {};
    const bool isFile = filePath && ::stat(filePath->c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const FileId id{info.st_dev, info.st_ino};
    if (isFile && std::find(open.begin(), open.end(), id) != open.end()) {
        m_failedIncludes.push_back(path);
        m_sink.ShowMessage(u"The include file\n" + path + u"\nincludes itself and was not read again.",
                           IMessageSink::MB_OK);
        return {};
    }

    const auto utf16 = isFile ? Platform::FileLooksLikeUtf16(*filePath) : std::nullopt;
    if (!utf16)
        m_sink.ShowMessage(FailureText(u"An attempt to open the file", path), IMessageSink::MB_OK);
    const auto content = isFile ? Platform::ReadWholeFile(*filePath, utf16.value_or(false)) : std::nullopt;
    if (!content) {
        m_sink.ShowMessage(FailureText(u"An attempt to open the include file", path), IMessageSink::MB_OK);
        m_failedIncludes.push_back(path);
        return {};
    }

    std::u16string text = *content;
    Platform::DropByteOrderMark(text);
    open.push_back(id);
    text = ExpandIncludes(std::move(text), open);
    open.pop_back();
    return text;
}

} // namespace Zentrova
