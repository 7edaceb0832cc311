// The binding plan of a result's columns, by what the driver allows of SQLGetData.
#include "app/workspace/ColumnReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zentrova;

namespace {

using Read = BoundColumn::Read;

constexpr ColumnShape B{true, false};  // binary
constexpr ColumnShape F{false, false}; // text that fits a bound buffer
constexpr ColumnShape L{false, true};  // text that may not fit

// Every SQLGetData extension bit, so the plan is free to bind any column.
constexpr SQLUINTEGER kAll = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND | SQL_GD_BLOCK;

// Counts as a read apart both binary columns and text read apart. In ODBC, without
// SQL_GD_ANY_COLUMN, SQLGetData may only reach columns after the last bound one.
bool Apart(Read read)
{
    return read == Read::Binary || read == Read::TextApart;
}

// Worked case "block only: bound columns before": the two F columns bind, then the first B is read
// apart. After it the last F must be TextApart, because a bound column may not follow. Under
// BoundUtf8, text that can be bound is read as Utf8, and with all extensions even L columns are.
TEST(ColumnReadPlan, FollowsTheDriversGetDataExtensions)
{
    const struct
    {
        const char* name;
        SQLUINTEGER extensions;
        LongTextRead text;
        std::vector<ColumnShape> shapes;
        std::vector<Read> reads;
    } cases[] = {
        // clang-format off
        {"any column: only binary apart",
         kAll, LongTextRead::BoundWide, {B, F, L},
         {Read::Binary, Read::Bound, Read::Bound}},
        {"any column: long text apart",
         kAll, LongTextRead::Apart, {L, F, B, F},
         {Read::TextApart, Read::Bound, Read::Binary, Read::Bound}},
        {"any column: text as UTF-8",
         kAll, LongTextRead::BoundUtf8, {F, L, B, F},
         {Read::Utf8, Read::Utf8, Read::Binary, Read::Utf8}},
        {"block only: all after a binary first column",
         SQL_GD_BLOCK, LongTextRead::BoundWide, {B, F, L},
         {Read::Binary, Read::TextApart, Read::TextApart}},
        {"block only: bound columns before",
         SQL_GD_BLOCK, LongTextRead::BoundWide, {F, F, B, F, B},
         {Read::Bound, Read::Bound, Read::Binary, Read::TextApart, Read::Binary}},
        {"block only: long text is never read again",
         SQL_GD_BLOCK, LongTextRead::BoundWide, {F, L, F},
         {Read::Bound, Read::TextApart, Read::TextApart}},
        {"block only: text as UTF-8",
         SQL_GD_BLOCK, LongTextRead::BoundUtf8, {F, L, B},
         {Read::Utf8, Read::TextApart, Read::Binary}},
        {"none: as block only",
         0, LongTextRead::BoundWide, {F, F, L},
         {Read::Bound, Read::Bound, Read::TextApart}},
        {"any column, no bound: long text apart, later columns bound",
         SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER, LongTextRead::BoundWide, {F, L, F},
         {Read::Bound, Read::TextApart, Read::Bound}},
        {"bound without any column: bound columns are not read again",
         SQL_GD_BOUND | SQL_GD_ANY_ORDER, LongTextRead::BoundUtf8, {L, F},
         {Read::TextApart, Read::TextApart}},
        {"no columns",
         SQL_GD_BLOCK, LongTextRead::BoundWide, {},
         {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules join the chosen long-text handling with the driver's extension bits.
        const ColumnReadRules rules{c.text, c.extensions};
        const auto reads = PlanColumnReads(c.shapes, rules);
        EXPECT_EQ(reads, c.reads);
        // Without SQL_GD_ANY_COLUMN no bound column follows one read apart.
        if (!(c.extensions & SQL_GD_ANY_COLUMN)) {
            // Finds the first column read apart. When there is none, the range is empty and all_of
            // holds.
            const auto firstApart = std::find_if(reads.begin(), reads.end(), Apart);
            EXPECT_TRUE(std::all_of(firstApart, reads.end(), Apart));
        }
    }
}

} // namespace
