#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/IRunHost.h"
#include "app/workspace/OutputDestination.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/SqlTextScanner.h"
#include "app/workspace/TableTreeRules.h"
#include "app/workspace/TableTreeSink.h"

#include <string>
#include <vector>

namespace Zentrova {

// The rows a view's stored text piece shows in the list: broken at line feeds within the first
// 133 characters, else after position 128 at the next blank, tab or line feed.
std::vector<std::u16string> SplitConstructRows(std::u16string piece);

// The DDL of a table or view, built on the window's main connection on the window's thread:
// a table's create text from the columns catalogue (and, where the data dictionary has them,
// its storage and partition clauses), a view's creating prefix and stored text from the run's
// query; or a table's column lines as tree items.
class DdlConstruction
{
public:
    // Characters of the view-text buffer.
    static constexpr std::size_t kViewTextChars = 8192;

    DdlConstruction(OutputListModel& list, OutputDestination& output, IRunHost& host) noexcept
        : m_list(list), m_output(output), m_host(host)
    {}

    void SetConnection(SQLHDBC dbc, const DbmsKindFlags& flags, SqlQuoting quoting = {}) noexcept
    {
        m_hDbc = dbc;
        m_flags = flags;
        m_quoting = quoting;
    }

    // The columns catalogue of one table: up to two passes over the schema argument.
    std::vector<CatalogueColumn> ReadColumns(const std::u16string& owner, const std::u16string& table) const;

    // Display Table Columns: the table's column lines replace the item's children.
    void ShowColumnsInTree(ITableTreeSink& tree, TreeItemId item, const std::u16string& owner,
                           const std::u16string& table) const;

    // Construct processing of a table (kind 14); returns the DDL text.
    std::u16string ProcessTable(const std::u16string& owner, const std::u16string& table);
    // Construct processing of a view: the prefix and the text the run's query fetched.
    void ProcessView(const std::u16string& prefix, SQLHSTMT statement, SQLRETURN result);

private:
    void AddRow(std::u16string text);
    void AddLine(std::u16string& ddl, std::u16string line);
    void AddStorage(std::u16string& ddl, const std::u16string& owner, const std::u16string& table);
    void AddPartitions(std::u16string& ddl, const std::u16string& table);
    bool NoConnection();
    void Finish();

    OutputListModel& m_list;
    OutputDestination& m_output;
    IRunHost& m_host;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    DbmsKindFlags m_flags;
    SqlQuoting m_quoting;
    int m_rowIndex = -1;
};

} // namespace Zentrova
