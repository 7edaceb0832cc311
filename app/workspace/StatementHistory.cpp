/*
 * Keeps the application's statement history as a vector with the newest entry at index 0, and
 * turns any entry into its one-line form for the history list. Each change to the vector is
 * followed by a call on the attached view, if there is one, naming the inserted indices or
 * reporting a clear, so the view can mirror the list without rereading it. Record splits a
 * statement with HistoryEntryPieces and inserts the pieces from index 0 downward, so they read top
 * to bottom in their original order.
 */
#include "app/workspace/StatementHistory.h"

#include "app/workspace/HistoryEntryPieces.h"

#include <algorithm>
#include <iterator>

namespace Zentrova {

std::u16string HistoryListText(std::u16string_view entry)
{
    constexpr std::u16string_view kBlank = u" \t\r\n";
    constexpr std::u16string_view kLineEnds = u"\r\n";
    constexpr std::u16string_view kMore = u" ...";
    // The line of the first character that is not white space; scans no further than needed,
    // whatever the entry's length.
    std::size_t start = 0;
    // Finds the first non-blank character, then backs up to just after the last line end before
    // it, so leading blank lines are skipped but leading spaces on the first real line are kept.
    // Example: for u"\n\n  select" text is 4, the last line end before it is at 1, and start
    // becomes 2. An all-blank entry leaves start at 0.
    if (const std::size_t text = entry.find_first_not_of(kBlank); text != std::u16string_view::npos) {
        const std::size_t lineEnd = entry.substr(0, text).find_last_of(kLineEnds);
        start = lineEnd == std::u16string_view::npos ? 0 : lineEnd + 1;
    }
    // One character past the limit is taken so that a line of exactly kHistoryListChars units can
    // be told from a longer one.
    const std::u16string_view head = entry.substr(start, kHistoryListChars + 1);
    std::size_t cut = head.find_first_of(kLineEnds);
    bool more = false;
    if (cut != std::u16string_view::npos) {
        // A line end inside the head sets the cut, and " ..." is added only if something other
        // than white space follows it anywhere in the entry, so trailing blank lines do not count
        // as more.
        more = entry.find_first_not_of(kBlank, start + cut) != std::u16string_view::npos;
    } else if (head.size() > kHistoryListChars) {
        // If the last kept unit is a high surrogate, cutting after it would split a pair, so the
        // cut moves back one and the line shows 199 units.
        cut = kHistoryListChars;
        // A surrogate pair stays whole.
        if (head[cut - 1] >= 0xD800 && head[cut - 1] <= 0xDBFF)
            --cut;
        more = true;
    } else {
        // The whole head fits, with no line end and at most kHistoryListChars units, so nothing is
        // appended.
        cut = head.size();
    }
    std::u16string line(head.substr(0, cut));
    if (more)
        line.append(kMore);
    return line;
}

void StatementHistory::Insert(std::size_t index, std::u16string text)
{
    // Indices past the end are clamped so the insert appends, and the view is told the index
    // actually used.
    index = std::min(index, m_entries.size());
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(text));
    if (m_view)
        m_view->OnHistoryInserted(index, 1);
}

void StatementHistory::InsertAtTop(std::vector<std::u16string> texts)
{
    if (texts.empty())
        return;
    // Reversing puts the last text first so it ends at index 0. The old entries are then moved
    // behind the new ones, and the combined vector replaces m_entries.
    std::reverse(texts.begin(), texts.end());
    texts.insert(texts.end(), std::make_move_iterator(m_entries.begin()),
                 std::make_move_iterator(m_entries.end()));
    // m_entries still holds its old, moved-from strings at this point, so the difference is the
    // number of new texts.
    const std::size_t count = texts.size() - m_entries.size();
    m_entries = std::move(texts);
    if (m_view)
        m_view->OnHistoryInserted(0, count);
}

void StatementHistory::Clear()
{
    // Gives the list's storage back too: a long day's history leaves no room held.
    std::vector<std::u16string>().swap(m_entries);
    if (m_view)
        m_view->OnHistoryCleared();
}

bool StatementHistory::Record(const std::u16string& statement)
{
    // Only the top entry is compared, so a statement repeated after a different one is recorded
    // again.
    if (!m_entries.empty() && m_entries.front() == statement)
        return false;
    std::size_t index = 0;
    // index grows with each piece, so the first piece lands at 0 and later ones below it. Each
    // Insert notifies the view separately.
    for (auto& piece : HistoryEntryPieces(statement))
        Insert(index++, std::move(piece));
    return true;
}

} // namespace Zentrova
