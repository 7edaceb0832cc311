/*
 * Hands out query statements that play the scripts held in ScriptedQueries. Execute records the
 * text and picks its Answer, Fetch steps through that answer's rows, and Column reads the last
 * fetched row. Each statement counts itself in the owner's statementsAllocated and
 * statementsFreed, so the owner must outlive every statement it makes.
 */
#include "tests/workspace_commands/ScriptedQueries.h"

namespace Dorvex::Test {
namespace {

class ScriptedStatement final : public Zentrova::IQueryStatement
{
public:
    explicit ScriptedStatement(ScriptedQueries& owner) : m_owner(owner) { ++m_owner.statementsAllocated; }
    ~ScriptedStatement() override { ++m_owner.statementsFreed; }

    SQLRETURN Execute(const std::u16string& text) override
    {
        m_owner.executed.push_back(text);
        const auto found = m_owner.answers.find(text);
        // An unscripted text gets SQL_ERROR, no rows and the message unscripted. Each Execute
        // restarts fetching at row 0.
        m_answer = found == m_owner.answers.end() ? ScriptedQueries::Answer{SQL_ERROR, {}, -1, u"unscripted"}
                                                  : found->second;
        m_next = 0;
        return m_answer.result;
    }
    void BindColumns(int count) override { m_columns = count; }
    SQLRETURN Fetch() override
    {
        // The failing fetch is checked before the end of the rows: with two rows and failingFetch
        // 2, the third fetch gives SQL_ERROR, not SQL_NO_DATA. The value -1 never matches.
        if (m_next == m_answer.failingFetch)
            return SQL_ERROR;
        if (m_next >= static_cast<int>(m_answer.rows.size()))
            return SQL_NO_DATA;
        m_row = m_answer.rows[static_cast<std::size_t>(m_next++)];
        return SQL_SUCCESS;
    }
    std::u16string Column(int index) const override
    {
        // Empty unless the index is below the bound column count and inside the row; after Close
        // the count is 0.
        return index < m_columns && static_cast<std::size_t>(index) < m_row.size()
                   ? m_row[static_cast<std::size_t>(index)]
                   : std::u16string();
    }
    std::u16string ErrorMessage() override { return m_answer.message; }
    void Close() override { m_columns = 0; }

private:
    ScriptedQueries& m_owner;
    ScriptedQueries::Answer m_answer;
    std::vector<std::u16string> m_row;
    int m_next = 0;
    int m_columns = 0;
};

} // namespace

std::unique_ptr<Zentrova::IQueryStatement> ScriptedQueries::NewStatement()
{
    return std::make_unique<ScriptedStatement>(*this);
}

} // namespace Dorvex::Test
