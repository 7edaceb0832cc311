#pragma once

#include "platform/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// The rows of an output list, stored compactly: blocks of rows, each holding the text of all
// its cells in one buffer (one byte per unit while every unit is below U+0100, else UTF-16)
// and the end of each cell. Beyond a memory budget the oldest blocks move to an unnamed
// temporary file and are read back, a few at a time, when their cells are read.
class OutputRowStore
{
public:
    // For the rows and the view's own data per row together.
    static constexpr std::size_t kDefaultBudget = std::size_t{128} << 20;
    static constexpr int kBlockRows = 1024;
    // A block takes no more rows once its text holds this many units.
    static constexpr std::size_t kBlockUnits = std::size_t{128} << 10;
    // Blocks read back from the file and kept for the next reads.
    static constexpr std::size_t kCachedBlocks = 4;

    // A cell's text as stored. Valid until the store changes or another cell is read.
    struct CellText
    {
        std::string_view narrow; // units U+0000..U+00FF, one byte each
        std::u16string_view wide;
        bool isWide = false;

        std::size_t Size() const noexcept { return isWide ? wide.size() : narrow.size(); }
        void AppendTo(std::u16string& out) const;
        std::u16string ToString() const
        {
            std::u16string text;
            AppendTo(text);
            return text;
        }
    };

    OutputRowStore();
    ~OutputRowStore();
    OutputRowStore(OutputRowStore&&) noexcept;
    OutputRowStore& operator=(OutputRowStore&&) noexcept;

    // The memory the rows and their charge (see SetRowCharge) may take before the oldest
    // blocks move to the file. The block being filled and the blocks read back are counted
    // but stay, so once the charge alone nears the budget, memory grows beyond it.
    void SetBudget(std::size_t bytes);
    std::size_t Budget() const noexcept { return m_budget; }
    // Bytes kept elsewhere for each row (a view's own data per row), counted against the budget.
    void SetRowCharge(std::size_t bytesPerRow);
    std::size_t RowCharge() const noexcept { return m_rowCharge; }
    // Where the temporary file is created (the temp directory by default).
    void SetSpillDirectory(std::filesystem::path directory) { m_spillDirectory = std::move(directory); }

    int RowCount() const noexcept { return m_rowCount; }
    // How many cells the row holds (0 for a row that does not exist).
    int CellCount(int row) const;
    // Empty when the row or the cell does not exist.
    CellText Cell(int row, int column) const;

    // Inserts a row of one cell at the index (0..RowCount()).
    void InsertRow(int index, std::u16string_view text);
    // Sets a cell of an existing row; cells before it that the row lacks become empty.
    void SetCell(int row, int column, std::u16string_view text);
    void Clear();

    // Bytes of memory the rows take now, and their size in memory and file together.
    std::size_t MemoryBytes() const noexcept;
    std::size_t StoredBytes() const noexcept;
    // What counts against the budget: the memory and the charge for every row.
    std::size_t ChargedBytes() const noexcept;
    int SpilledBlocks() const noexcept;
    // Empty unless the temporary file could not be created, written or read. From a failed
    // write on, blocks stay in memory (nothing moves to the file any more).
    const std::u16string& SpillError() const noexcept { return m_spillError; }

private:
    struct Block;
    struct Slot;

    int BlockOf(int row) const;
    const Block* Readable(int block) const;
    Block& Writable(int block);
    std::unique_ptr<Block> ReadBack(const Slot& slot) const;
    void AddRows(int fromBlock, int delta);
    // Moves the last block's text into buffers of its size; returns its old buffers.
    std::unique_ptr<Block> SealLast();
    void KeepBudget();
    bool Spill(int block);
    void SetError(const std::string& error) const;
    // Counts the block's memory anew after a change.
    void Recount(int block);

    std::vector<Slot> m_slots;
    int m_rowCount = 0;
    std::size_t m_budget = kDefaultBudget;
    std::size_t m_rowCharge = 0;
    std::filesystem::path m_spillDirectory;
    // Bytes of the blocks in memory (the cached ones aside).
    std::size_t m_residentBytes = 0;
    std::size_t m_spilledBytes = 0;
    // Blocks in memory, but the last, oldest first.
    std::set<int> m_resident;
    Platform::ScratchFile m_file;
    std::uint64_t m_fileEnd = 0;
    bool m_spillBroken = false;
    mutable std::u16string m_spillError;
    mutable int m_lastBlock = 0; // where the last row was found
    // Blocks read back, most recently used first.
    mutable std::list<std::pair<int, std::unique_ptr<Block>>> m_cache;
};

} // namespace Zentrova
