#include "app/workspace/StatementHistory.h"

#include "app/workspace/HistoryEntryPieces.h"

#include <algorithm>

namespace Zentrova {

void StatementHistory::Insert(std::size_t index, std::u16string text)
{
    index = std::min(index, m_entries.size());
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(text));
    if (m_view)
        m_view->OnHistoryInserted(index, m_entries[index]);
}

void StatementHistory::Clear()
{
    m_entries.clear();
    if (m_view)
        m_view->OnHistoryCleared();
}

bool StatementHistory::Record(const std::u16string& statement)
{
    if (!m_entries.empty() && m_entries.front() == statement)
        return false;
    std::size_t index = 0;
    for (auto& piece : HistoryEntryPieces(statement))
        Insert(index++, std::move(piece));
    return true;
}

} // namespace Zentrova
