#pragma once

#include "OdbcClientLib/DriverTextCalls.h"
#include "OdbcClientLib/OdbcApi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Zentrova::BridgeServer {

// A buffer the server binds to a driver on the client's behalf, with its length/indicator.
struct ServerBuffer
{
    std::int16_t ioType = 0;
    std::int16_t cType = 0;
    // The client's buffer length: no value sent back is longer.
    std::int32_t clientLength = 0;
    std::vector<std::uint8_t> data;
    SQLLEN indicator = 0;
};

// Rows of a statement's result fetched ahead, while the client still reads the block before
// them, in the row block's wire form.
struct ReadAheadRows
{
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint64_t capacity = 0;
    std::uint64_t size = 0;
    // The result goes on after them.
    bool more = false;
    // They end with a row with a cut value, on which the driver stays.
    bool endsAtCutRow = false;
    // The statement's epoch when they were fetched: rows of an older epoch are dropped.
    std::uint64_t epoch = 0;
    // Why fetching ahead failed; the client's next block request is answered with it.
    std::string failure;

    bool Held() const { return size != 0 || !failure.empty(); }
    // Drops the rows; the buffer goes too when the result has ended.
    void Clear(bool keepBuffer);
};

// What the server keeps for a statement: its bound columns and parameters and the rows fetched
// ahead. The mutex guards them; a cancel does not take it.
struct StatementState
{
    std::mutex mutex;
    std::map<std::uint16_t, std::unique_ptr<ServerBuffer>> columns;
    std::map<std::uint16_t, std::unique_ptr<ServerBuffer>> parameters;
    // A block of rows ends after a row with a cut value, so that the client can read the rest of
    // the value; once the client fetches on past such a row without reading, the blocks of the
    // result no longer end early.
    std::atomic<bool> endBlockAtCutRow{true};
    std::atomic<bool> blockEndedAtCutRow{false};
    ReadAheadRows readAhead;
    // Raised by every request that leaves the current result; a cancel raises it without the lock.
    std::atomic<std::uint64_t> epoch{0};
    // A row fetched but not yet sent whole: its values from the entry on go out with the next
    // block, which begins with them.
    bool rowHeld = false;
    std::int16_t heldCode = 0;
    std::size_t heldFrom = 0;
    // Requests waiting for the mutex: fetching ahead gives way to them.
    std::atomic<int> waiting{0};
    // The driver manager has freed the statement: a request that waited for the mutex meanwhile
    // must not use the handle.
    bool freed = false;
    // Blocks of rows sent of the current result.
    int blocksSent = 0;
    // A result went out in more than one block: the memory it leaves behind goes back to the
    // system when the statement is closed or freed.
    bool largeResult = false;

    void NewResult()
    {
        endBlockAtCutRow = true;
        blockEndedAtCutRow = false;
        rowHeld = false;
        blocksSent = 0;
    }
};

// Holds a statement's mutex; while it waits for it, fetching ahead on the statement stops. A
// statement freed meanwhile throws std::runtime_error.
class StatementLock
{
public:
    explicit StatementLock(StatementState& state);
    StatementLock(const StatementLock&) = delete;
    StatementLock& operator=(const StatementLock&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
};

// One handle the server gave out.
struct HandleEntry
{
    SQLSMALLINT type = 0;
    SQLHANDLE handle = SQL_NULL_HANDLE;
    // The number of the environment or connection it was allocated on; 0 for an environment.
    std::int32_t parent = 0;
    std::shared_ptr<StatementState> statement;
    // For a connected connection, the forms its driver takes text in; a statement gets its
    // connection's when it is allocated.
    DriverTextForms text;
};

// The server's numbers for the driver manager's handles, shared by all server threads. Numbers
// start at 1 and are never given out twice. The lock is held only for the table itself.
class HandleTable
{
public:
    // Numbers given out from now on are at least lowest.
    void RaiseFloor(std::int32_t lowest);
    // The new number, or nothing when the numbers are used up.
    std::optional<std::int32_t> Add(SQLSMALLINT type, SQLHANDLE handle, std::int32_t parent);
    // Sets the text forms of a connection's driver (after a connect or a disconnect).
    void SetText(std::int32_t number, DriverTextForms text);
    // The entry of the number when it is of the type (any type when 0).
    std::optional<HandleEntry> Find(std::int32_t number, SQLSMALLINT type = 0) const;
    void Remove(std::int32_t number);
    // Removes the statements allocated on the connection.
    void RemoveChildren(std::int32_t parent);
    // What the server keeps of the statements allocated on the connection, by number.
    std::vector<std::shared_ptr<StatementState>> ChildStatements(std::int32_t parent) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::int32_t, HandleEntry> m_entries;
    std::int32_t m_last = 0;
};

} // namespace Zentrova::BridgeServer
