/*
 * Keeps output rows in blocks. Appended rows fill the last block until it reaches kBlockRows rows
 * or kBlockUnits units; then SealLast keeps a copy of it and hands its roomy buffers to the next
 * block. Each Block holds one text buffer with cumulative cell and row end offsets. Each Slot
 * holds a block's first row and, once spilled, where its bytes lie in the scratch file. KeepBudget
 * spills sealed blocks, oldest first, while the charged bytes exceed the budget. Reads of a
 * spilled block go through a small most-recently-used cache, and a change brings the block back
 * into memory. A failed file create or write stops further spilling.
 */
#include "app/workspace/OutputRowStore.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/PageAllocator.h"

#include <algorithm>
#include <utility>

namespace Zentrova {
namespace {

// Empty text fits. One unit of U+0100 or above makes the caller widen the whole block.
bool FitsNarrow(std::u16string_view text) noexcept
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

// Describes count elements as one I/O piece of count * sizeof(T) bytes. The const_cast lets one
// helper serve both writes from const blocks and reads into fresh buffers.
template <typename T> iovec Piece(T* data, std::size_t count) noexcept
{
    return {const_cast<void*>(static_cast<const void*>(data)), count * sizeof(T)};
}

// A block's buffers take pages of their own: a block moved to the file gives its memory back
// at once and whole, where the heap would keep pieces of pages between other data.
template <typename T> using PageVector = std::vector<T, Platform::PageAllocator<T>>;
template <typename C>
using PageString = std::basic_string<C, std::char_traits<C>, Platform::PageAllocator<C>>;

// The memory a buffer takes: none while a short string is kept in place.
template <typename C> std::size_t BufferBytes(const PageString<C>& text) noexcept
{
    // The +1 is the terminating null the string keeps past its capacity. A char string of capacity
    // 15 gives 16 bytes and counts as 0; one of capacity 31 gives 32 and counts as PageBytes of
    // 32.
    const std::size_t bytes = (text.capacity() + 1) * sizeof(C);
    return bytes > 16 ? Platform::PageBytes(bytes) : 0;
}

template <typename T> std::size_t BufferBytes(const PageVector<T>& items) noexcept
{
    return Platform::PageBytes(items.capacity() * sizeof(T));
}

} // namespace

// Layout example: rows {"ab","c"} and {"xyz"} give text "abcxyz", ends [2,3,6] and rowEnds [2,3].
// Cell 1 of row 0 runs from ends[0]=2 to ends[1]=3. Both arrays are cumulative, so every change
// shifts the entries after it.
struct OutputRowStore::Block
{
    PageString<char> narrow; // while !isWide: one byte per unit
    // Used while isWide. Widen and Reuse empty the other buffer, so only one of the two holds
    // text.
    PageString<char16_t> wide;
    bool isWide = false;
    PageVector<std::uint32_t> ends;    // per cell: the end of its text
    PageVector<std::uint32_t> rowEnds; // per row: the end of its cells in ends

    int Rows() const noexcept { return static_cast<int>(rowEnds.size()); }
    std::size_t Units() const noexcept { return isWide ? wide.size() : narrow.size(); }
    std::size_t Bytes() const noexcept
    {
        return sizeof(Block) + BufferBytes(narrow) + BufferBytes(wide) + BufferBytes(ends) +
               BufferBytes(rowEnds);
    }
    // Cell 0 starts at 0; every other cell starts where the one before it ends, even across rows.
    std::uint32_t CellBegin(std::size_t cell) const noexcept { return cell == 0 ? 0 : ends[cell - 1]; }
    std::uint32_t RowBegin(int row) const noexcept
    {
        return row == 0 ? 0 : rowEnds[static_cast<std::size_t>(row - 1)];
    }

    // Copies each byte to a UTF-16 unit by zero extension (byte 0xE9 becomes U+00E9) and frees the
    // narrow buffer. The offsets in ends stay valid because one unit stays one unit. Only Reuse
    // makes a block narrow again.
    void Widen()
    {
        wide.resize(narrow.size());
        std::transform(narrow.begin(), narrow.end(), wide.begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
        PageString<char>().swap(narrow);
        isWide = true;
    }

    void ReplaceText(std::size_t at, std::size_t count, std::u16string_view text)
    {
        // The check comes before either replace, so a block never mixes widths: one unit above
        // U+00FF first widens all earlier text.
        if (!isWide && !FitsNarrow(text))
            Widen();
        if (isWide) {
            wide.replace(at, count, text.data(), text.size());
            return;
        }
        // Makes room with zero bytes, then writes each unit's low byte over them; FitsNarrow has
        // ensured that no unit loses bits.
        narrow.replace(at, count, text.size(), '\0');
        std::transform(text.begin(), text.end(), narrow.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t c) { return static_cast<char>(static_cast<unsigned char>(c)); });
    }

    // Moves the ends from the index on by delta.
    void ShiftEnds(std::size_t from, std::ptrdiff_t delta) noexcept
    {
        for (auto it = ends.begin() + static_cast<std::ptrdiff_t>(from); it != ends.end(); ++it)
            *it = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(*it) + delta);
    }

    // Inserts a row of one cell. In the layout example, inserting "q" at row 1 gives cell = 2 and
    // at = 3. The text becomes "abcqxyz", ends [2,3,4,7] after the shift, and rowEnds [2,3,4] once
    // the later rows' counts rise by one.
    void InsertRow(int row, std::u16string_view text)
    {
        const std::uint32_t cell = RowBegin(row);
        const std::uint32_t at = CellBegin(cell);
        ReplaceText(at, 0, text);
        ends.insert(ends.begin() + cell, static_cast<std::uint32_t>(at + text.size()));
        ShiftEnds(cell + 1, static_cast<std::ptrdiff_t>(text.size()));
        rowEnds.insert(rowEnds.begin() + row, cell + 1);
        for (auto it = rowEnds.begin() + row + 1; it != rowEnds.end(); ++it)
            ++*it;
    }

    void SetCell(int row, int column, std::u16string_view text)
    {
        // first and end bound the row's entries in ends, so end - first is its cell count.
        const std::uint32_t first = RowBegin(row);
        const std::uint32_t end = rowEnds[static_cast<std::size_t>(row)];
        const auto size = static_cast<std::ptrdiff_t>(text.size());
        // For an existing cell, its text is replaced and its own end and all later ends move by
        // the change in length, so ends[cell] becomes begin + size.
        if (static_cast<std::uint32_t>(column) < end - first) {
            const std::size_t cell = first + static_cast<std::uint32_t>(column);
            const std::uint32_t begin = CellBegin(cell);
            const std::uint32_t old = ends[cell] - begin;
            ReplaceText(begin, old, text);
            ShiftEnds(cell, size - static_cast<std::ptrdiff_t>(old));
            return;
        }
        // Cells the row lacks become empty; the new cell follows them.
        const std::size_t missing = static_cast<std::size_t>(column) - (end - first);
        // Example: a row with 2 cells gets column 3 set to "zz", so missing = 1. Two ends go in at
        // the row's end: the first equals at (an empty cell), the last is at + 2. Later ends then
        // move by 2, and rowEnds from this row on grow by 2.
        const std::uint32_t at = CellBegin(end);
        ReplaceText(at, 0, text);
        const auto where = ends.insert(ends.begin() + end, missing + 1, at);
        where[static_cast<std::ptrdiff_t>(missing)] = static_cast<std::uint32_t>(at + text.size());
        ShiftEnds(end + missing + 1, size);
        for (auto it = rowEnds.begin() + row; it != rowEnds.end(); ++it)
            *it += static_cast<std::uint32_t>(missing + 1);
    }

    int CellCount(int row) const noexcept
    {
        return static_cast<int>(rowEnds[static_cast<std::size_t>(row)] - RowBegin(row));
    }

    // The result views the block's buffer, so it stays valid only while the block is neither
    // changed nor freed.
    CellText Cell(int row, int column) const noexcept
    {
        if (column >= CellCount(row))
            return {};
        const std::size_t cell = RowBegin(row) + static_cast<std::uint32_t>(column);
        const std::size_t begin = CellBegin(cell);
        const std::size_t count = ends[cell] - begin;
        CellText text;
        text.isWide = isWide;
        if (isWide)
            text.wide = std::u16string_view(wide).substr(begin, count);
        else
            text.narrow = std::string_view(narrow).substr(begin, count);
        return text;
    }

    // Empties the block for new rows like the last ones, keeping what room it has.
    void Reuse(bool wideText, std::size_t units, std::size_t cells)
    {
        // Sizes come from the last block. For example, 64000 units reserve 68000, so a block of
        // similar rows, or one up to a sixteenth larger, needs no reallocation.
        isWide = wideText;
        if (isWide) {
            PageString<char>().swap(narrow);
            wide.clear();
            wide.reserve(units + units / 16);
        } else {
            PageString<char16_t>().swap(wide);
            narrow.clear();
            narrow.reserve(units + units / 16);
        }
        ends.clear();
        ends.reserve(cells + cells / 16);
        rowEnds.clear();
        rowEnds.reserve(static_cast<std::size_t>(kBlockRows));
    }
};

struct OutputRowStore::Slot
{
    std::unique_ptr<Block> block; // null while in the file
    int firstRow = 0;
    int rows = 0;
    std::size_t bytes = 0; // memory counted for the block while it is held
    // In the file: where it is and what to read back.
    std::uint64_t offset = 0;
    std::size_t fileBytes = 0;
    std::size_t cells = 0;
    std::size_t units = 0;
    bool isWide = false;
};

// Narrow text is widened unit by unit with zero extension, as in Widen, so a narrow cell reads
// back as the UTF-16 it was stored from.
void OutputRowStore::CellText::AppendTo(std::u16string& out) const
{
    if (isWide) {
        out.append(wide);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + narrow.size());
    std::transform(narrow.begin(), narrow.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
}

// The temporary file itself is created only on the first spill.
OutputRowStore::OutputRowStore() : m_spillDirectory(Platform::ScratchFile::DefaultDirectory()) {}

OutputRowStore::~OutputRowStore() = default;
OutputRowStore::OutputRowStore(OutputRowStore&&) noexcept = default;
OutputRowStore& OutputRowStore::operator=(OutputRowStore&&) noexcept = default;

void OutputRowStore::SetBudget(std::size_t bytes)
{
    m_budget = bytes;
    // Checked at once, so a lower budget spills now rather than when the next block starts.
    KeepBudget();
}

void OutputRowStore::SetRowCharge(std::size_t bytesPerRow)
{
    m_rowCharge = bytesPerRow;
    KeepBudget();
}

// Tries the block of the last lookup and then the one after it, so rows read in order need no
// search. Otherwise upper_bound finds the first block starting after the row, and the result steps
// back one. With firstRow 0, 1024 and 2048, row 1500 gives index 2, so block 1. Expects 0 <= row <
// RowCount.
int OutputRowStore::BlockOf(int row) const
{
    const auto holds = [&](int block) {
        const Slot& slot = m_slots[static_cast<std::size_t>(block)];
        return row >= slot.firstRow && row < slot.firstRow + slot.rows;
    };
    const int count = static_cast<int>(m_slots.size());
    if (m_lastBlock < count && holds(m_lastBlock))
        return m_lastBlock;
    if (m_lastBlock + 1 < count && holds(m_lastBlock + 1))
        return ++m_lastBlock;
    const auto next = std::upper_bound(m_slots.begin(), m_slots.end(), row,
                                       [](int r, const Slot& slot) { return r < slot.firstRow; });
    m_lastBlock = static_cast<int>(next - m_slots.begin()) - 1;
    return m_lastBlock;
}

int OutputRowStore::CellCount(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    const int block = BlockOf(row);
    const Block* held = Readable(block);
    // A spilled block that can't be read back gives 0 cells, and the error goes to SpillError.
    return held ? held->CellCount(row - m_slots[static_cast<std::size_t>(block)].firstRow) : 0;
}

OutputRowStore::CellText OutputRowStore::Cell(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0)
        return {};
    const int block = BlockOf(row);
    const Block* held = Readable(block);
    return held ? held->Cell(row - m_slots[static_cast<std::size_t>(block)].firstRow, column) : CellText{};
}

void OutputRowStore::InsertRow(int index, std::u16string_view text)
{
    // An index outside the range is clamped: -5 inserts first, and any index beyond RowCount
    // appends.
    index = std::clamp(index, 0, m_rowCount);
    // A row inserted before the end goes into the block holding that index, which may then exceed
    // kBlockRows. No block is split; the later blocks' first rows move by one.
    if (index < m_rowCount) {
        const int block = BlockOf(index);
        Slot& slot = m_slots[static_cast<std::size_t>(block)];
        Writable(block).InsertRow(index - slot.firstRow, text);
        AddRows(block, 1);
        Recount(block);
        KeepBudget();
        return;
    }
    // A row that passes the unit limit still goes in whole; only the next row starts a new block.
    if (m_slots.empty() || m_slots.back().rows >= kBlockRows ||
        m_slots.back().block->Units() >= kBlockUnits) {
        // Reuse clears the returned buffers and reserves room in them for the new block.
        std::unique_ptr<Block> spare = SealLast();
        Slot slot;
        slot.block = spare ? std::move(spare) : std::make_unique<Block>();
        slot.firstRow = m_rowCount;
        if (!m_slots.empty()) {
            // Room for a block like the last one, so that it seldom grows.
            const Slot& last = m_slots.back();
            if (last.block)
                slot.block->Reuse(last.block->isWide, last.block->Units(), last.block->ends.size());
            else
                slot.block->Reuse(last.isWide, last.units, last.cells);
        }
        m_slots.push_back(std::move(slot));
        // Appends check the budget only when a block starts; rows added to the last block wait for
        // the next check.
        KeepBudget();
    }
    const int block = static_cast<int>(m_slots.size()) - 1;
    Slot& slot = m_slots.back();
    // Appended rows go at the block's end, which is slot.rows in the block's own numbering.
    slot.block->InsertRow(slot.rows, text);
    ++slot.rows;
    ++m_rowCount;
    Recount(block);
}

void OutputRowStore::SetCell(int row, int column, std::u16string_view text)
{
    // A negative column or a missing row is ignored; a column beyond the row's cells pads the row
    // with empty cells.
    if (row < 0 || row >= m_rowCount || column < 0)
        return;
    const int block = BlockOf(row);
    Writable(block).SetCell(row - m_slots[static_cast<std::size_t>(block)].firstRow, column, text);
    Recount(block);
    // The last block is never spilled, so only a change to an earlier block can call for spilling,
    // perhaps one just read back into memory.
    if (block + 1 < static_cast<int>(m_slots.size()))
        KeepBudget();
}

void OutputRowStore::Clear()
{
    // Also closes the file and lifts m_spillBroken, so the next spill tries the file anew.
    m_slots.clear();
    m_rowCount = 0;
    m_residentBytes = 0;
    m_spilledBytes = 0;
    m_resident.clear();
    m_cache.clear();
    m_file.Close();
    m_fileEnd = 0;
    m_spillBroken = false;
    m_spillError.clear();
    m_lastBlock = 0;
}

std::size_t OutputRowStore::MemoryBytes() const noexcept
{
    // Counts resident blocks, the cache's read-back copies and the slot array's capacity; bytes in
    // the file are not memory.
    std::size_t bytes = m_residentBytes + m_slots.capacity() * sizeof(Slot);
    for (const auto& [block, held] : m_cache)
        bytes += held->Bytes();
    return bytes;
}

std::size_t OutputRowStore::ChargedBytes() const noexcept
{
    return MemoryBytes() + static_cast<std::size_t>(m_rowCount) * m_rowCharge;
}

std::size_t OutputRowStore::StoredBytes() const noexcept
{
    // Cached copies are left out here, because their data is already counted in m_spilledBytes.
    return m_residentBytes + m_spilledBytes + m_slots.capacity() * sizeof(Slot);
}

int OutputRowStore::SpilledBlocks() const noexcept
{
    return static_cast<int>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return !s.block; }));
}

// Only the block's own count and the later blocks' first rows change; earlier blocks keep their
// rows.
void OutputRowStore::AddRows(int fromBlock, int delta)
{
    m_slots[static_cast<std::size_t>(fromBlock)].rows += delta;
    for (auto it = m_slots.begin() + fromBlock + 1; it != m_slots.end(); ++it)
        it->firstRow += delta;
    m_rowCount += delta;
}

// slot.bytes must hold what was last added to m_residentBytes for this block, so swapping it for
// the new size keeps the sum right. Needs the block in memory.
void OutputRowStore::Recount(int block)
{
    Slot& slot = m_slots[static_cast<std::size_t>(block)];
    const std::size_t bytes = slot.block->Bytes();
    m_residentBytes = m_residentBytes - slot.bytes + bytes;
    slot.bytes = bytes;
}

// Resident blocks are read in place. A spilled one is looked up in the cache and moved to the
// front when found. Otherwise it is read from the file and put at the front, dropping the least
// recently used block beyond kCachedBlocks. Dropping frees that block, which is why a CellText
// lasts only until another cell is read.
const OutputRowStore::Block* OutputRowStore::Readable(int block) const
{
    const Slot& slot = m_slots[static_cast<std::size_t>(block)];
    if (slot.block)
        return slot.block.get();
    const auto cached =
        std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return e.first == block; });
    if (cached != m_cache.end()) {
        m_cache.splice(m_cache.begin(), m_cache, cached);
        return m_cache.front().second.get();
    }
    auto read = ReadBack(slot);
    if (!read)
        return nullptr;
    m_cache.emplace_front(block, std::move(read));
    if (m_cache.size() > kCachedBlocks)
        m_cache.pop_back();
    return m_cache.front().second.get();
}

// Brings a spilled block back into memory for a change, taken from the cache or read from the
// file. Its file bytes stop counting as spilled. Unless it is the last block, it rejoins
// m_resident, so KeepBudget can spill it again at the file's end.
OutputRowStore::Block& OutputRowStore::Writable(int block)
{
    Slot& slot = m_slots[static_cast<std::size_t>(block)];
    if (slot.block)
        return *slot.block;
    const auto cached =
        std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return e.first == block; });
    if (cached != m_cache.end()) {
        slot.block = std::move(cached->second);
        m_cache.erase(cached);
    } else {
        slot.block = ReadBack(slot);
    }
    if (!slot.block) {
        // Unreadable: its rows stay, without cells.
        slot.block = std::make_unique<Block>();
        slot.block->rowEnds.assign(static_cast<std::size_t>(slot.rows), 0);
    }
    m_spilledBytes -= slot.fileBytes;
    slot.fileBytes = 0;
    // Zeroed first because the block was not in m_residentBytes while spilled; Recount then adds
    // its full size.
    slot.bytes = 0;
    Recount(block);
    if (block + 1 < static_cast<int>(m_slots.size()))
        m_resident.insert(block);
    return *slot.block;
}

// Sizes every buffer from the slot's recorded counts. It then reads rowEnds, ends and the text at
// the slot's offset, in the order Spill wrote them.
std::unique_ptr<OutputRowStore::Block> OutputRowStore::ReadBack(const Slot& slot) const
{
    auto block = std::make_unique<Block>();
    block->rowEnds.resize(static_cast<std::size_t>(slot.rows));
    block->ends.resize(slot.cells);
    block->isWide = slot.isWide;
    iovec pieces[3] = {Piece(block->rowEnds.data(), block->rowEnds.size()),
                       Piece(block->ends.data(), block->ends.size()),
                       {}};
    if (slot.isWide) {
        block->wide.resize(slot.units);
        pieces[2] = Piece(block->wide.data(), slot.units);
    } else {
        block->narrow.resize(slot.units);
        pieces[2] = Piece(block->narrow.data(), slot.units);
    }
    // The file object keeps its last error; reading does not change what is stored.
    auto& file = const_cast<Platform::ScratchFile&>(m_file);
    if (!file.Read(slot.offset, pieces)) {
        SetError(file.Error());
        return nullptr;
    }
    return block;
}

std::unique_ptr<OutputRowStore::Block> OutputRowStore::SealLast()
{
    if (m_slots.empty())
        return nullptr;
    const int last = static_cast<int>(m_slots.size()) - 1;
    Slot& slot = m_slots.back();
    if (!slot.block)
        return nullptr;
    // The block keeps a copy at its exact size; its buffers, with room to spare, go to the
    // next block (freeing them would leave holes the next, larger ones do not fit).
    std::unique_ptr<Block> filled = std::exchange(slot.block, std::make_unique<Block>(*slot.block));
    Recount(last);
    // Sealed, the block is no longer being filled and may be spilled.
    m_resident.insert(last);
    return filled;
}

void OutputRowStore::KeepBudget()
{
    // Spills the lowest-numbered resident block first, which holds the oldest rows. It stops when
    // the charge fits, when no block is left, when the file has failed, or when only the block
    // being filled remains.
    while (!m_spillBroken && ChargedBytes() > m_budget && !m_resident.empty()) {
        const int block = *m_resident.begin();
        if (block + 1 >= static_cast<int>(m_slots.size()))
            break; // the block being filled stays
        if (!Spill(block))
            break;
    }
}

bool OutputRowStore::Spill(int block)
{
    // The file is created on the first spill; if creating it fails, spilling stops until Clear.
    if (!m_file.IsOpen() && !m_file.Create(m_spillDirectory)) {
        SetError(m_file.Error());
        m_spillBroken = true;
        return false;
    }
    Slot& slot = m_slots[static_cast<std::size_t>(block)];
    const Block& held = *slot.block;
    // One gathered write of rowEnds, ends and the text, with only the text's used units and not
    // its capacity.
    const iovec pieces[3] = {Piece(held.rowEnds.data(), held.rowEnds.size()),
                             Piece(held.ends.data(), held.ends.size()),
                             held.isWide ? Piece(held.wide.data(), held.wide.size())
                                         : Piece(held.narrow.data(), held.narrow.size())};
    if (!m_file.Write(m_fileEnd, pieces)) {
        // The block stays in memory, and so do all from now on.
        SetError(m_file.Error());
        m_spillBroken = true;
        return false;
    }
    slot.offset = m_fileEnd;
    slot.cells = held.ends.size();
    slot.units = held.Units();
    slot.isWide = held.isWide;
    // Example: 1024 rows, 3000 cells and 60000 narrow units take 4096 + 12000 + 60000 = 76096
    // bytes, and the next block is written right after them.
    slot.fileBytes = pieces[0].iov_len + pieces[1].iov_len + pieces[2].iov_len;
    m_fileEnd += slot.fileBytes;
    m_spilledBytes += slot.fileBytes;
    m_residentBytes -= slot.bytes;
    slot.bytes = 0;
    // Freeing the block returns its pages; later reads go through the cache in Readable.
    slot.block.reset();
    m_resident.erase(block);
    return true;
}

void OutputRowStore::SetError(const std::string& error) const
{
    // Only the first error is kept; later ones leave it as it was.
    if (m_spillError.empty())
        m_spillError = Utf8ToWideLenient(error);
}

} // namespace Zentrova
