/*
 * Implements IQueryStatement on one ODBC statement handle, allocated with the object and closed
 * and dropped in its destructor. Calls go in this order: Execute, BindColumns with the count of
 * columns to read, Fetch and Column for each row, then Close before another Execute. Each bound
 * column has its own fixed buffer and length indicator in m_columns, which the driver fills on
 * every fetch.
 */
#include "app/workspace/QueryStatement.h"

#include <algorithm>
#include <array>

namespace Zentrova {
namespace {

// 256 wide characters with the terminator: 514 bytes.
constexpr std::size_t kNameChars = 257;
// Message length in characters passed to SQLErrorW; the array has one more so the terminator
// always fits.
constexpr SQLSMALLINT kMessageChars = 255;

class OdbcQueryStatement final : public IQueryStatement
{
public:
    OdbcQueryStatement(SQLHENV env, SQLHDBC dbc) : m_hEnv(env), m_hDbc(dbc)
    {
        // A failed allocation leaves a null handle, which later calls pass on to the driver and
        // the destructor skips.
        if (!SqlSucceeded(SQLAllocStmt(m_hDbc, &m_hStmt)))
            m_hStmt = SQL_NULL_HSTMT;
    }
    ~OdbcQueryStatement() override
    {
        if (m_hStmt != SQL_NULL_HSTMT) {
            // The cursor is closed before the handle is dropped.
            SQLFreeStmt(m_hStmt, SQL_CLOSE);
            SQLFreeStmt(m_hStmt, SQL_DROP);
        }
    }
    OdbcQueryStatement(const OdbcQueryStatement&) = delete;
    OdbcQueryStatement& operator=(const OdbcQueryStatement&) = delete;

    SQLRETURN Execute(const std::u16string& text) override
    {
        // SQLExecDirectW takes a non-const pointer, so the driver gets this copy rather than the
        // caller's string.
        std::u16string copy = text;
        return SQLExecDirectW(m_hStmt, AsSqlWChar(copy.data()), SQL_NTS);
    }

    void BindColumns(int count) override
    {
        // A negative count binds nothing; assign runs before the binds because it may move the
        // buffers whose addresses SQLBindCol records.
        m_columns.assign(static_cast<std::size_t>(std::max(count, 0)), {});
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            auto& column = m_columns[i];
            // Length in bytes: 257 × 2 = 514, room for 256 characters and the terminator.
            SQLBindCol(m_hStmt, static_cast<SQLUSMALLINT>(i + 1), SQL_C_WCHAR, column.text.data(),
                       static_cast<SQLLEN>(sizeof(column.text)), &column.indicator);
        }
    }

    SQLRETURN Fetch() override
    {
        // Clearing first means a fetch that writes no value leaves Column returning an empty
        // string rather than the previous row's text.
        for (auto& column : m_columns)
            column.text[0] = u'\0';
        return SQLFetch(m_hStmt);
    }

    std::u16string Column(int index) const override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_columns.size())
            return {};
        const auto& column = m_columns[static_cast<std::size_t>(index)];
        // A null value reads the same as empty text.
        if (column.indicator == SQL_NULL_DATA)
            return {};
        // The length is taken up to the first terminator, not from the indicator.
        return std::u16string(column.text.data(), std::char_traits<char16_t>::length(column.text.data()));
    }

    std::u16string ErrorMessage() override
    {
        char16_t state[6] = {};
        SQLINTEGER native = 0;
        std::array<char16_t, kMessageChars + 1> message{};
        SQLSMALLINT length = 0;
        // Only one record is read; a failed call gives an empty message.
        if (!SqlSucceeded(SQLErrorW(m_hEnv, m_hDbc, m_hStmt, AsSqlWChar(state), &native,
                                    AsSqlWChar(message.data()), kMessageChars, &length)))
            return {};
        return std::u16string(message.data(), std::char_traits<char16_t>::length(message.data()));
    }

    void Close() override
    {
        // Unbinding before the buffers are released leaves the driver no addresses into freed
        // memory.
        SQLFreeStmt(m_hStmt, SQL_UNBIND);
        SQLFreeStmt(m_hStmt, SQL_CLOSE);
        m_columns.clear();
    }

private:
    struct Buffer
    {
        std::array<char16_t, kNameChars> text{};
        SQLLEN indicator = 0;
    };

    SQLHENV m_hEnv;
    SQLHDBC m_hDbc;
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;
    // Bound buffers stay where they are: the vector is sized once per binding.
    std::vector<Buffer> m_columns;
};

} // namespace

std::unique_ptr<IQueryStatement> OdbcQueryConnection::NewStatement()
{
    // Each call makes a new statement with its own handle on this connection, owned by the caller.
    return std::make_unique<OdbcQueryStatement>(m_hEnv, m_hDbc);
}

} // namespace Zentrova
