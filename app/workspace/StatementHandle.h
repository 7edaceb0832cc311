#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <utility>

namespace Zentrova {

// Owns one ODBC statement handle and frees it (SQL_DROP) when it goes. Move-only.
class StatementHandle
{
public:
    StatementHandle() noexcept = default;
    explicit StatementHandle(SQLHSTMT handle) noexcept : m_handle(handle) {}
    ~StatementHandle() { Reset(); }
    StatementHandle(StatementHandle&& other) noexcept : m_handle(other.Release()) {}
    StatementHandle& operator=(StatementHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    // Frees the handle held and allocates one on the connection; false (and empty) when
    // the allocation fails.
    bool Allocate(SQLHDBC dbc) noexcept
    {
        Reset();
        SQLHSTMT handle = SQL_NULL_HSTMT;
        if (!SqlSucceeded(SQLAllocStmt(dbc, &handle)))
            return false;
        m_handle = handle;
        return true;
    }

    SQLHSTMT Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != SQL_NULL_HSTMT; }

    // Frees the handle held (SQL_DROP) and takes the new one.
    void Reset(SQLHSTMT handle = SQL_NULL_HSTMT) noexcept
    {
        if (m_handle != SQL_NULL_HSTMT)
            SQLFreeStmt(m_handle, SQL_DROP);
        m_handle = handle;
    }
    // Gives the handle up without freeing it.
    SQLHSTMT Release() noexcept { return std::exchange(m_handle, SQLHSTMT{}); }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

} // namespace Zentrova
