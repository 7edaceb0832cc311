#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// What shows the history list (the "History" combo box); told of every change, after it.
class IStatementHistoryView
{
public:
    virtual ~IStatementHistoryView() = default;
    // Entries index to index + count - 1 are new; those from index on before moved down.
    virtual void OnHistoryInserted(std::size_t index, std::size_t count) = 0;
    virtual void OnHistoryCleared() = 0;
};

// The most characters of an entry the history list shows.
inline constexpr std::size_t kHistoryListChars = 200;

// An entry as one line of the history list: its first line that is not blank, cut to
// kHistoryListChars characters, followed by " ..." when the entry holds more.
std::u16string HistoryListText(std::u16string_view entry);

// The statement history: one list for the application, index 0 at the top (newest).
class StatementHistory
{
public:
    std::size_t Count() const noexcept { return m_entries.size(); }
    const std::u16string& Entry(std::size_t index) const { return m_entries.at(index); }
    const std::vector<std::u16string>& Entries() const noexcept { return m_entries; }

    // Inserts a text at an index; an index past the end appends.
    void Insert(std::size_t index, std::u16string text);
    void Append(std::u16string text) { Insert(m_entries.size(), std::move(text)); }
    // Inserts the texts at the top, one after the other, so that the last ends on top.
    void InsertAtTop(std::vector<std::u16string> texts);
    void Clear();

    // Records an executed statement (";" already appended): nothing when it equals the top
    // entry; otherwise its pieces of at most 1024 characters go to the top in reading order.
    // Returns whether anything was inserted.
    bool Record(const std::u16string& statement);

    // The view mirrors the list from now on; null detaches it.
    void SetView(IStatementHistoryView* view) noexcept { m_view = view; }

private:
    std::vector<std::u16string> m_entries;
    IStatementHistoryView* m_view = nullptr;
};

} // namespace Zentrova
