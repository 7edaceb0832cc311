#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsRecognition.h"
#include "app/workspace/OutputFormat.h"

#include <span>
#include <vector>

namespace Zentrova {

// What a connection's driver allows of SQLGetData and how its long text is read; read once
// per connection (ReadColumnReadRules).
struct ColumnReadRules
{
    LongTextRead text = LongTextRead::BoundWide;
    // SQL_GETDATA_EXTENSIONS: which columns SQLGetData may read, and in which order.
    SQLUINTEGER getDataExtensions = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;

    // A bound column may be read again with SQLGetData (which SQL_GD_BOUND allows only with
    // SQL_GD_ANY_COLUMN).
    bool ReadsBoundAgain() const noexcept
    {
        constexpr SQLUINTEGER both = SQL_GD_BOUND | SQL_GD_ANY_COLUMN;
        return (getDataExtensions & both) == both;
    }
};

// The rules of a connected connection: ChooseLongTextRead and the driver's
// SQL_GETDATA_EXTENSIONS (none of them when it does not tell).
ColumnReadRules ReadColumnReadRules(SQLHDBC connection, const DbmsInfoTexts& texts);

// What the binding plan needs to know of a result column.
struct ColumnShape
{
    bool binary = false;    // read as bytes, shown as hexadecimal digits
    bool mayNotFit = false; // a value may be longer than a bound buffer holds
};

// How each column of a result reaches its buffer (BoundColumn::Read), in column order:
// binary columns are read apart; text is bound as wide text, or as UTF-8 where the text read
// says so, and a column whose values may not fit is read apart where the text read says so.
// Where a bound column may not be read again, a column whose values may not fit is read apart;
// without SQL_GD_ANY_COLUMN every column after the first one read apart is read apart too.
// Columns read apart are read in increasing order.
std::vector<BoundColumn::Read> PlanColumnReads(std::span<const ColumnShape> shapes,
                                               const ColumnReadRules& rules);

// Gives the column a buffer of that many characters and binds it as its read says (a column
// read apart is not bound); false when the driver refuses the binding.
bool BindPlannedColumn(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, std::size_t chars);

// After the fetch: reads or decodes the value of a column not bound as wide text into its
// buffer, whole with whole (else as much as the buffer shows; a bound column's value that the
// fetch cut is read again only with readsBoundAgain); false when the driver refuses.
bool ReadColumnAfterFetch(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, bool whole,
                          bool readsBoundAgain);

// Reads the whole value of a column bound as wide text that the fetch cut into buffer.whole
// (only where the rules let a bound column be read again);
// false when the driver refuses.
bool ReadBoundValueWhole(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer);

} // namespace Zentrova
