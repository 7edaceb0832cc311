#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <memory>
#include <string>
#include <vector>

namespace Zentrova {

// A statement of the catalogue routines that read names on the window's thread: execute a
// text, fetch rows of text columns, read the first diagnostic. Freed (dropped) with the object.
class IQueryStatement
{
public:
    virtual ~IQueryStatement() = default;

    virtual SQLRETURN Execute(const std::u16string& text) = 0;
    // Binds the first columns of the result as wide text of up to 256 characters each.
    virtual void BindColumns(int count) = 0;
    virtual SQLRETURN Fetch() = 0;
    // The column's text in the row fetched last (from 0); empty for null.
    virtual std::u16string Column(int index) const = 0;
    // The message of the first diagnostic record after a failed call; empty when there is none.
    virtual std::u16string ErrorMessage() = 0;
    // Unbinds the columns and closes the cursor, so that the statement can run another text.
    virtual void Close() = 0;
};

// Hands out statements on one connection.
class IQueryConnection
{
public:
    virtual ~IQueryConnection() = default;
    virtual std::unique_ptr<IQueryStatement> NewStatement() = 0;
};

// The client library's statements on a connection of the window.
class OdbcQueryConnection final : public IQueryConnection
{
public:
    OdbcQueryConnection(SQLHENV env, SQLHDBC dbc) noexcept : m_hEnv(env), m_hDbc(dbc) {}
    std::unique_ptr<IQueryStatement> NewStatement() override;

private:
    SQLHENV m_hEnv;
    SQLHDBC m_hDbc;
};

} // namespace Zentrova
