#include "app/workspace/SqlPreprocessor.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/SqlScriptFile.h"
#include "app/workspace/SqlTextScanner.h"
#include "app/workspace/SqlWhiteSpace.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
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

// The text with its comments removed: each line comment up to its line end, which stays,
// and each block comment to its "*/" or to the end, with nothing in its place, so the words
// around one join. A "/" before a removed block comment and a "*" after it form a new "/*";
// a line end left behind never forms a new "--". Executable comments stay.
std::u16string RemoveComments(std::u16string_view text, SqlQuoting quoting)
{
    std::u16string out;
    out.reserve(text.size());
    // A "/" that ends out forms a "/*" when it is plain text, at or after this position.
    std::size_t plainFrom = 0;
    SqlTextScanner scanner(text, quoting);
    SqlTextScanner::Span span;
    while (scanner.Next(span)) {
        const std::u16string_view piece = text.substr(span.begin, span.end - span.begin);
        switch (span.kind) {
        case SqlTextScanner::Kind::Plain:
            out.append(piece);
            break;
        case SqlTextScanner::Kind::Quoted:
            out.append(piece);
            plainFrom = out.size();
            break;
        case SqlTextScanner::Kind::LineComment:
            break;
        case SqlTextScanner::Kind::BlockComment:
            // The comments that removal forms run to the next "*/" after their "*".
            while (span.end < text.size() && text[span.end] == u'*' && out.size() > plainFrom &&
                   out.back() == u'/' && !scanner.OpensExecutableComment(span.end)) {
                out.pop_back();
                bool closed = false;
                span.end = scanner.BlockCommentEnd(span.end + 1, closed);
            }
            scanner.MoveTo(span.end);
            break;
        }
    }
    return out;
}

// The size of the text in UTF-8 bytes, as a script file would hold it.
std::size_t Utf8Size(std::u16string_view text) noexcept
{
    std::size_t size = 0;
    for (const char16_t c : text)
        size += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
    return size;
}

std::optional<std::filesystem::path> ToFilePath(const std::u16string& path)
{
    try {
        return std::filesystem::path(WideToUtf8(path));
    } catch (const std::range_error&) {
        return std::nullopt;
    }
}

// The path of the include directive at the position: the rest of its line up to a "--",
// trimmed.
std::u16string IncludePath(std::u16string_view text, std::size_t directive)
{
    const std::size_t pathStart = directive + SqlPreprocessor::kIncludeKeyword.size();
    std::u16string path(text.substr(pathStart, FindLineEnd(text, pathStart) - pathStart));
    path.erase(std::min(path.find(u"--"), path.size()));
    TrimSqlSpace(path);
    return path;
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
    m_tooLarge = false;
    std::vector<FileId> open;
    if (m_scriptFile)
        open.push_back(*std::exchange(m_scriptFile, std::nullopt));
    if (text.empty())
        return text;
    Expansion expanded = ExpandIncludes(std::move(text), open, kExpandedScriptLimit);
    if (m_tooLarge)
        return {};
    text = RemoveComments(expanded.text, m_quoting);
    TrimSqlSpace(text);
    return text;
}

SqlPreprocessor::Expansion SqlPreprocessor::ExpandIncludes(std::u16string text, std::vector<FileId>& open,
                                                           std::size_t budget)
{
    // One pass: the text before each directive and the file's text in its place go to out
    // once; the rest of the text is scanned where it stands.
    std::u16string out;
    std::size_t copied = 0;   // the text before this position is in out
    std::size_t outSize = 0;  // out in UTF-8 bytes
    std::size_t restSize = 0; // the text from copied on, in UTF-8 bytes, once a directive needs it
    bool sized = false;
    std::size_t openFrom = std::u16string::npos; // in the expanded text
    SqlTextScanner scanner(text, m_quoting);
    SqlTextScanner::Span span;
    // Plain text ends after each "$" that opens no quote, so a directive ends its span with
    // its first character and no span is scanned twice.
    while (scanner.Next(span, kIncludeKeyword.front())) {
        const bool unclosed = !span.closed && span.kind != SqlTextScanner::Kind::LineComment;
        openFrom = unclosed ? out.size() + (span.begin - copied) : std::u16string::npos;
        if (span.kind != SqlTextScanner::Kind::Plain ||
            text.compare(span.end - 1, kIncludeKeyword.size(), kIncludeKeyword) != 0)
            continue;
        const std::size_t directive = span.end - 1;
        const std::size_t lineEnd = FindLineEnd(text, directive + kIncludeKeyword.size());
        const std::u16string path = IncludePath(text, directive);

        if (!sized) {
            restSize = Utf8Size(text);
            sized = true;
        }
        const std::u16string_view before = std::u16string_view(text).substr(copied, directive - copied);
        const std::size_t beforeSize = Utf8Size(before);
        restSize -= beforeSize + Utf8Size(std::u16string_view(text).substr(directive, lineEnd - directive));
        out.append(before);
        outSize += beforeSize;
        copied = lineEnd;
        const std::size_t rest = outSize + restSize;
        const auto content = rest > budget ? TooLarge(path) : ReadIncludeFile(path, open, budget - rest);
        if (m_tooLarge)
            return {};
        const std::size_t contentStart = out.size();
        out += content.text;
        outSize += content.size;
        openFrom = std::u16string::npos;
        if (content.openFrom >= content.text.size()) {
            scanner.MoveTo(lineEnd);
            continue;
        }
        // The content ends inside a quote or comment: what follows is read on inside it.
        const std::size_t close = CloseOfOpenSpan(out, contentStart + content.openFrom, text, lineEnd);
        if (close == std::u16string::npos) {
            openFrom = contentStart + content.openFrom;
            break;
        }
        scanner.MoveTo(close);
    }
    if (copied == 0) {
        const std::size_t size = Utf8Size(text);
        openFrom = std::min(openFrom, text.size());
        return {std::move(text), openFrom, size};
    }
    const std::u16string_view tail = std::u16string_view(text).substr(copied);
    out.append(tail);
    outSize += Utf8Size(tail);
    openFrom = std::min(openFrom, out.size());
    return {std::move(out), openFrom, outSize};
}

std::size_t SqlPreprocessor::CloseOfOpenSpan(std::u16string_view out, std::size_t spanStart,
                                             std::u16string_view text, std::size_t from) const
{
    // A few characters before the span, for what the scanner reads behind a position.
    const std::size_t context = std::min(spanStart, kScanContext);
    std::u16string work(out.substr(spanStart - context));
    const std::size_t joined = work.size(); // where the text's part starts in work
    // The text is taken in pieces that double, so finding the close costs what it reads.
    std::size_t taken = 0;
    std::size_t piece = std::max(joined, kFirstPiece);
    for (;;) {
        const std::size_t more = std::min(piece, text.size() - from - taken);
        work.append(text.substr(from + taken, more));
        taken += more;
        const bool whole = from + taken == text.size();
        SqlTextScanner scanner(work, m_quoting, context);
        SqlTextScanner::Span span;
        scanner.Next(span);
        if (span.closed && (whole || span.end + kCloseLookahead <= work.size()))
            return from + (span.end - joined);
        if (whole)
            return std::u16string::npos;
        piece *= 2;
    }
}

SqlPreprocessor::Expansion SqlPreprocessor::TooLarge(const std::u16string& path)
{
    m_tooLarge = true;
    m_failedIncludes.push_back(path);
    m_sink.ShowMessage(std::u16string(kTooLargeText), IMessageSink::MB_OK);
    return {};
}

// The file's text with its own includes expanded, at most budget UTF-8 bytes; empty after
// one message when it cannot be read, is already being expanded or is too large.
SqlPreprocessor::Expansion SqlPreprocessor::ReadIncludeFile(const std::u16string& path,
                                                            std::vector<FileId>& open, std::size_t budget)
{
    const auto filePath = ToFilePath(path);
    struct stat info
    {};
    const bool found = filePath && ::stat(filePath->c_str(), &info) == 0;
    const FileId id{info.st_dev, info.st_ino};
    if (found && S_ISREG(info.st_mode)) {
        if (std::find(open.begin(), open.end(), id) != open.end()) {
            m_failedIncludes.push_back(path);
            m_sink.ShowMessage(u"The include file\n" + path + u"\nincludes itself and was not read again.",
                               IMessageSink::MB_OK);
            return {};
        }
        // Every two bytes of a file give at least one byte of text.
        if (static_cast<std::uintmax_t>(info.st_size) / 2 > budget)
            return TooLarge(path);
    }

    auto read = filePath ? ReadScriptFileText(*filePath, budget * 2 + 1) : ScriptFileRead{};
    if (read.result == ScriptFileRead::Result::TooLarge || Utf8Size(read.text) > budget)
        return TooLarge(path);
    if (read.result != ScriptFileRead::Result::Read) {
        m_failedIncludes.push_back(path);
        m_sink.ShowMessage(NotReadText(read, u"include file", path), IMessageSink::MB_OK);
        return {};
    }
    open.push_back(id);
    Expansion expanded = ExpandIncludes(std::move(read.text), open, budget);
    open.pop_back();
    return expanded;
}

std::vector<std::u16string> IncludePaths(std::u16string_view text)
{
    std::vector<std::u16string> paths;
    std::set<std::u16string> named;
    std::set<std::pair<dev_t, ino_t>> read;
    std::vector<std::u16string> texts; // read but not yet searched
    texts.emplace_back(text);
    while (!texts.empty()) {
        const std::u16string searched = std::move(texts.back());
        texts.pop_back();
        for (std::size_t at = searched.find(SqlPreprocessor::kIncludeKeyword); at != std::u16string::npos;
             at = searched.find(SqlPreprocessor::kIncludeKeyword, at + 1)) {
            std::u16string path = IncludePath(searched, at);
            if (!named.insert(path).second)
                continue;
            paths.push_back(path);
            const auto filePath = ToFilePath(path);
            struct stat info
            {};
            if (!filePath || ::stat(filePath->c_str(), &info) != 0 ||
                !read.emplace(info.st_dev, info.st_ino).second)
                continue;
            auto file = ReadScriptFileText(*filePath, SqlPreprocessor::kExpandedScriptLimit * 2);
            if (file.result == ScriptFileRead::Result::Read)
                texts.push_back(std::move(file.text));
        }
    }
    return paths;
}

} // namespace Zentrova
