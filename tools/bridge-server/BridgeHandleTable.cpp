/*
 * Keeps the server's numbered table of driver-manager handles behind one mutex, along with the
 * per-statement lock that lets waiting requests stop a read-ahead. Add hands out numbers that only
 * grow. Find returns a copy of the entry, so callers reach the statement state through its shared
 * pointer after the table lock is released. RemoveChildren and ChildStatements pick statements by
 * their parent connection's number. StatementLock counts itself as waiting before it blocks on the
 * statement's mutex.
 */
#include "tools/bridge-server/BridgeHandleTable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Zentrova::BridgeServer {

void ReadAheadRows::Clear(bool keepBuffer)
{
    // The buffer's contents are left as they are: only size says how many bytes are valid, so
    // keeping the buffer costs no clearing.
    size = 0;
    more = false;
    endsAtCutRow = false;
    failure.clear();
    if (!keepBuffer) {
        buffer.reset();
        capacity = 0;
    }
}

StatementLock::StatementLock(StatementState& state)
{
    // Counting the waiter before blocking lets a read-ahead in progress see waiting > 0 in its
    // stop check and give up the mutex at the next row, instead of after a whole block.
    ++state.waiting;
    try {
        m_lock = std::unique_lock(state.mutex);
    } catch (...) {
        // Keeps the count balanced when the lock itself throws, so later read-aheads are not
        // stopped for a waiter that is gone.
        --state.waiting;
        throw;
    }
    --state.waiting;
    // freed is set under this mutex by a disconnect or a drop, so it is read only once the lock is
    // held. The throw still unlocks, because the already-built m_lock member is destroyed.
    if (state.freed)
        throw std::runtime_error("the statement has been freed");
}

std::optional<std::int32_t> HandleTable::Add(SQLSMALLINT type, SQLHANDLE handle, std::int32_t parent)
{
    std::lock_guard lock(m_mutex);
    // Checking before the increment keeps ++m_last from overflowing. Once the maximum number has
    // been given out, every later Add fails.
    if (m_last == std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    HandleEntry entry{type, handle, parent, nullptr, {}};
    if (type == SQL_HANDLE_STMT) {
        entry.statement = std::make_shared<StatementState>();
        if (const auto connection = m_entries.find(parent); connection != m_entries.end())
            entry.text = connection->second.text;
    }
    m_entries.emplace(++m_last, std::move(entry));
    return m_last;
}

void HandleTable::SetText(std::int32_t number, DriverTextForms text)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_entries.find(number); found != m_entries.end())
        found->second.text = text;
}

void HandleTable::RaiseFloor(std::int32_t lowest)
{
    std::lock_guard lock(m_mutex);
    // Example: RaiseFloor(100) makes m_last at least 99, so the next Add gives 100 or more. The
    // floor never lowers m_last, and a lowest of 1 or less changes nothing.
    if (lowest > 1)
        m_last = std::max(m_last, lowest - 1);
}

std::optional<HandleEntry> HandleTable::Find(std::int32_t number, SQLSMALLINT type) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(number);
    // A type of 0 matches an entry of any type.
    if (found == m_entries.end() || (type != 0 && found->second.type != type))
        return std::nullopt;
    return found->second;
}

void HandleTable::Remove(std::int32_t number)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(number);
}

void HandleTable::RemoveChildren(std::int32_t parent)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const auto& item) {
        return item.second.type == SQL_HANDLE_STMT && item.second.parent == parent;
    });
}

std::vector<std::shared_ptr<StatementState>> HandleTable::ChildStatements(std::int32_t parent) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<StatementState>> children;
    for (const auto& [number, entry] : m_entries) {
        if (entry.type == SQL_HANDLE_STMT && entry.parent == parent)
            children.push_back(entry.statement);
    }
    return children;
}

} // namespace Zentrova::BridgeServer
