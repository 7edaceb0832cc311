/*
 * Works out the edits that add or remove a "--" comment at the start of each line a selection
 * takes, and where the caret goes afterwards. Line starts are found once, the taken lines are
 * derived from the selection, and each edit's position is shifted by the edits before it, so
 * ApplyEdits must apply the list in order to the unchanged text.
 */
#include "app/workspace/LineComments.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr std::u16string_view kComment = u"--";
constexpr int kCommentLength = 2;

// Start offsets of the lines of the text.
std::vector<int> LineStarts(std::u16string_view text)
{
    std::vector<int> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            starts.push_back(static_cast<int>(i + 1));
    }
    return starts;
}

int LineOf(const std::vector<int>& starts, int position)
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    return static_cast<int>(after - starts.begin()) - 1;
}

int LineEnd(std::u16string_view text, const std::vector<int>& starts, int line)
{
    const auto next = static_cast<std::size_t>(line + 1);
    // The end excludes the "\n" that separates the line from the next.
    return next < starts.size() ? starts[next] - 1 : static_cast<int>(text.size());
}

struct LineRange
{
    int first = 0;
    int last = -1; // below first: no line
};

LineRange LinesTaken(std::u16string_view text, const std::vector<int>& starts, int start, int end)
{
    const int size = static_cast<int>(text.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    LineRange range;
    range.first = LineOf(starts, start);
    range.last = end > 0 ? LineOf(starts, end - 1) : -1;
    return range;
}

} // namespace

LineCommentEdits CommentLines(std::u16string_view text, int selectionStart, int selectionEnd)
{
    const std::vector<int> starts = LineStarts(text);
    const LineRange lines = LinesTaken(text, starts, selectionStart, selectionEnd);
    LineCommentEdits result;
    int shift = 0;
    for (int line = lines.first; line <= lines.last; ++line) {
        // Each earlier insertion moved this line two characters right.
        result.edits.push_back({starts[static_cast<std::size_t>(line)] + shift, 0, std::u16string(kComment)});
        shift += kCommentLength;
    }
    const int size = static_cast<int>(text.size());
    if (lines.last >= lines.first) {
        result.caret = LineEnd(text, starts, lines.last) + shift;
    } else {
        // The caret is capped at the original text size.
        result.caret = std::min(std::clamp(selectionEnd, 0, size) + kCommentLength, size);
    }
    return result;
}

LineCommentEdits UncommentLines(std::u16string_view text, int selectionStart, int selectionEnd)
{
    const std::vector<int> starts = LineStarts(text);
    const LineRange lines = LinesTaken(text, starts, selectionStart, selectionEnd);
    LineCommentEdits result;
    int shift = 0;
    for (int line = lines.first; line <= lines.last; ++line) {
        const int start = starts[static_cast<std::size_t>(line)];
        const int end = LineEnd(text, starts, line);
        const std::u16string_view content =
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        if (content.substr(0, kComment.size()) != kComment)
            continue;
        // Each earlier removal moved this line two characters left, so the position is counted in
        // the edited text.
        result.edits.push_back({start - shift, kCommentLength, {}});
        shift += kCommentLength;
    }
    const int newSize = static_cast<int>(text.size()) - shift;
    // The caret is clamped to the shortened text.
    result.caret = std::clamp(selectionStart, 0, newSize);
    return result;
}

void ApplyEdits(std::u16string& text, const std::vector<TextEdit>& edits)
{
    for (const TextEdit& edit : edits)
        text.replace(static_cast<std::size_t>(edit.position), static_cast<std::size_t>(edit.removed),
                     edit.inserted);
}

} // namespace Zentrova
