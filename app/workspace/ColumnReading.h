#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsRecognition.h"
#include "app/workspace/OutputFormat.h"

#include <span>
#include <vector>

namespace Zentrova {

// What the binding plan needs to know of a result column.
struct ColumnShape
{
    bool binary = false;    // read as bytes, shown as hexadecimal digits
    bool mayNotFit = false; // a value may be longer than a bound buffer holds
};

// How each column of a result reaches its buffer (BoundColumn::Read), in column order:
// binary columns are read apart, a column whose values may not fit as the text read says,
// every other column is bound as wide text.
std::vector<BoundColumn::Read> PlanColumnReads(std::span<const ColumnShape> shapes, LongTextRead text);

// Gives the column a buffer of that many characters and binds it as its read says (a column
// read apart is not bound); false when the driver refuses the binding.
bool BindPlannedColumn(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, std::size_t chars);

// After the fetch: reads or decodes the value of a column not bound as wide text into its
// buffer, whole with whole (else as much as the buffer shows); false when the driver refuses.
bool ReadColumnAfterFetch(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, bool whole);

// Reads the whole value of a column bound as wide text that the fetch cut into buffer.whole;
// false when the driver refuses.
bool ReadBoundValueWhole(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer);

} // namespace Zentrova
