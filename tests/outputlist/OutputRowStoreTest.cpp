#include "app/workspace/OutputRowStore.h"
#include "tests/support/TempDir.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

#include <random>

using namespace Zentrova;
using Dorvex::Test::TempDir;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// Every cell of the store, as the rows of a plain model.
Rows Contents(const OutputRowStore& store)
{
    Rows rows;
    for (int r = 0; r < store.RowCount(); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < store.CellCount(r); ++c)
            row.push_back(store.Cell(r, c).ToString());
    }
    return rows;
}

// Cell texts that take each road of the storage.
const std::vector<std::u16string> kTexts = {
    u"plain",
    u"",                                            // empty
    u"caf\u00e9 \u00ff",                            // one byte per unit still
    u"\u20ac euro",                                 // widens the block
    u"\U0001F600 pair",                             // a surrogate pair
    std::u16string(300, u'\u00e9') + u"\U0001F680", // long and wide
};
// Longer than a block's text.
const std::u16string kVeryLong(200000, u'x');

struct Budget
{
    const char* name;
    std::size_t bytes;
    bool spills;
};

class OutputRowStoreBudgets : public ::testing::TestWithParam<Budget>
{
protected:
    TempDir m_dir{"dorvex-rows"};
};

// Appends, inserts and cell changes as a run and the list's other writers make them, against
// a plain model: in memory, and with almost every block in the temporary file.
TEST_P(OutputRowStoreBudgets, KeepsEveryCellThroughEdits)
{
    OutputRowStore store;
    store.SetSpillDirectory(m_dir.Path());
    store.SetBudget(GetParam().bytes);
    Rows model;
    std::mt19937 random(7);
    const auto text = [&] {
        return kTexts[random() % kTexts.size()];
    };
    for (int r = 0; r < 5000; ++r) {
        // A result row: the first cell, then the others (some empty, as a NULL shows).
        const std::u16string first = r % 3 ? u"row " + Utf8ToWide(std::to_string(r)) : text();
        store.InsertRow(store.RowCount(), first);
        model.push_back({first});
        for (int c = 1; c < 4; ++c) {
            const std::u16string cell = r % 5 == 0 ? u"" : r % 1000 == 1 ? kVeryLong : text();
            store.SetCell(r, c, cell);
            model.back().push_back(cell);
        }
    }
    ASSERT_EQ(Contents(store), model);

    // Edits anywhere: a row inserted at the top and in the middle, cells replaced by longer,
    // shorter and wider text, a cell set beyond the row's cells.
    const std::vector<std::pair<int, std::u16string>> inserts = {
        {0, u"... Previous Data not displayed"}, {2500, u"middle \u20ac"}, {4000, u""}};
    for (const auto& [at, first] : inserts) {
        store.InsertRow(at, first);
        model.insert(model.begin() + at, {first});
    }
    const std::vector<std::tuple<int, int, std::u16string>> sets = {
        {1, 0, u"shorter"},       {1, 2, std::u16string(5000, u'y')},
        {2501, 3, u"\U0001F600"}, {2500, 6, u"far"},
        {4000, 1, u"second"},     {4999, 0, u""}};
    for (const auto& [row, column, cell] : sets) {
        store.SetCell(row, column, cell);
        auto& cells = model[static_cast<std::size_t>(row)];
        if (cells.size() <= static_cast<std::size_t>(column))
            cells.resize(static_cast<std::size_t>(column) + 1);
        cells[static_cast<std::size_t>(column)] = cell;
    }
    EXPECT_EQ(Contents(store), model);
    EXPECT_EQ(store.Cell(2500, 5).Size(), 0u); // the gap before "far"
    EXPECT_EQ(store.Cell(99999, 0).Size(), 0u);
    EXPECT_EQ(store.Cell(0, 99).Size(), 0u);
    EXPECT_EQ(store.SpillError(), u"");
    EXPECT_EQ(store.SpilledBlocks() > 0, GetParam().spills);

    store.Clear();
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_EQ(store.SpilledBlocks(), 0);
    store.InsertRow(0, u"again");
    EXPECT_EQ(store.Cell(0, 0).ToString(), u"again");
}

INSTANTIATE_TEST_SUITE_P(, OutputRowStoreBudgets,
                         ::testing::Values(Budget{"InMemory", SIZE_MAX, false}, Budget{"Spilled", 1, true}),
                         [](const ::testing::TestParamInfo<Budget>& budget) { return budget.param.name; });

// A block in the file is read back when a cell of it is read, and a few stay read.
TEST(OutputRowStore, ReadsSpilledBlocksBackInAnyOrder)
{
    TempDir dir("dorvex-rows");
    OutputRowStore store;
    store.SetSpillDirectory(dir.Path());
    store.SetBudget(1);
    const int rows = OutputRowStore::kBlockRows * 12;
    for (int r = 0; r < rows; ++r) {
        store.InsertRow(r, Utf8ToWide(std::to_string(r)));
        store.SetCell(r, 1, r % 2 ? u"\u00e9" : u"\u0416");
    }
    EXPECT_EQ(store.SpilledBlocks(), 11);
    for (const int r : {rows - 1, 0, 5000, 1, 12000, 3, rows / 2, 0}) {
        EXPECT_EQ(store.Cell(r, 0).ToString(), Utf8ToWide(std::to_string(r)));
        EXPECT_EQ(store.Cell(r, 1).ToString(), r % 2 ? u"\u00e9" : u"\u0416");
    }
}

// A charge for each row (the view's own data) counts against the budget: the oldest blocks
// move to the file until the memory and the charge fit, all but the block being filled once
// the charge alone is beyond the budget.
TEST(OutputRowStore, CountsTheRowChargeAgainstTheBudget)
{
    TempDir dir("dorvex-rows");
    const int blocks = 8;
    const int rows = OutputRowStore::kBlockRows * blocks;
    OutputRowStore store;
    store.SetSpillDirectory(dir.Path());
    for (int r = 0; r < rows; ++r)
        store.InsertRow(r, u"row " + Utf8ToWide(std::to_string(r)) + u" of some length");
    const Rows expected = Contents(store);
    const std::size_t budget = store.MemoryBytes() + 1024;
    store.SetBudget(budget);
    ASSERT_EQ(store.SpilledBlocks(), 0);

    struct Case
    {
        std::size_t charge;
        int leastSpilled;
        int mostSpilled;
    };
    const std::size_t half = budget / 2 / static_cast<std::size_t>(rows);
    for (const Case& c : {Case{half, 1, blocks - 2},
                          Case{budget / static_cast<std::size_t>(rows) + 1, blocks - 1, blocks - 1}}) {
        store.SetRowCharge(c.charge);
        EXPECT_EQ(store.ChargedBytes(), store.MemoryBytes() + static_cast<std::size_t>(rows) * c.charge);
        EXPECT_GE(store.SpilledBlocks(), c.leastSpilled) << c.charge;
        EXPECT_LE(store.SpilledBlocks(), c.mostSpilled) << c.charge;
        if (c.mostSpilled < blocks - 1) {
            EXPECT_LE(store.ChargedBytes(), budget);
        }
    }
    EXPECT_EQ(Contents(store), expected);
    EXPECT_EQ(store.SpillError(), u"");
}

// The temporary file cannot be created: nothing is lost, the rows stay in memory and the
// failure is told.
TEST(OutputRowStore, AFailingTempDirectoryKeepsTheRowsInMemory)
{
    TempDir dir("dorvex-rows");
    OutputRowStore store;
    store.SetSpillDirectory(dir / "missing");
    store.SetBudget(1);
    for (int r = 0; r < 3 * OutputRowStore::kBlockRows; ++r)
        store.InsertRow(r, u"r" + Utf8ToWide(std::to_string(r)));
    EXPECT_EQ(store.SpilledBlocks(), 0);
    EXPECT_NE(store.SpillError().find(u"Cannot create a temporary file in " +
                                      Utf8ToWide((dir / "missing").string())),
              std::u16string::npos);
    EXPECT_EQ(store.Cell(0, 0).ToString(), u"r0");
    EXPECT_EQ(store.Cell(3 * OutputRowStore::kBlockRows - 1, 0).ToString(), u"r3071");
    // A new result starts without the failure.
    store.Clear();
    EXPECT_EQ(store.SpillError(), u"");
}

} // namespace
