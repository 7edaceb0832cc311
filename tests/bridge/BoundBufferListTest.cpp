/*
 * Checks the wire form of a list of bound buffers. WriteBoundBuffers puts a 32-bit entry count,
 * then for each entry a 16-bit number, a 32-bit indicator, a 32-bit byte count and that many data
 * bytes. ReadBoundBuffers copies each entry into the binding that its number selects. The writer
 * tests derive the byte count from the C type, the indicator and the buffer length, and check the
 * range failures. The reader tests check storing by number, optional indicators, failures that
 * leave earlier entries filled, and never writing past a binding's buffer length.
 */
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"
#include "tests/bridge/WireBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// The byte count and data the writer sends for one entry.
struct Sent
{
    std::uint32_t byteCount;
    Bytes data;
};

// Writes one entry numbered 3 from buffer and parses its bytes back. The count must be 1, the
// number 3 and the indicator unchanged. Everything after the byte count is returned as the data,
// so a caller can check it is exactly the buffer's first byteCount bytes.
Sent SendOne(std::int16_t cType, std::int64_t indicator, const Bytes& buffer)
{
    const BoundBufferEntry entry{3, cType, buffer.data(), buffer.size(), indicator};
    const auto bytes = Written([&](BufferView& v) { WriteBoundBuffers(v, {&entry, 1}); }, 4096);
    BufferView view(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(view.Read<std::uint32_t>(), 1u);
    EXPECT_EQ(view.Read<std::uint16_t>(), 3u);
    EXPECT_EQ(view.Read<std::int32_t>(), indicator);
    Sent sent{view.Read<std::uint32_t>(), {}};
    sent.data = view.ReadRest();
    return sent;
}

// Fills with 1, 2, 3 and so on, wrapping past 255, so for the sizes used here no data byte is zero
// and a cut at the wrong place shows in the compared bytes.
Bytes Filled(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

TEST(BoundBufferList, WriterTable)
{
    struct Case
    {
        const char* what;
        std::int16_t cType;
        std::int64_t indicator;
        std::size_t bufferLength;
        std::uint32_t byteCount;
    };
    // Wide text with indicator 10 sends 10 + 2 terminator bytes = 12, narrow text 5 + 1 = 6, and
    // empty narrow text 0 + 1 = 1. Indicators of 99 + 2 or 100 + 1 are cut to the 100-byte buffer.
    // A plain integer sends the smaller of indicator and buffer, so 50 against 8 gives 8. Null
    // data and the default parameter send nothing, and no-total sends all 37 bytes.
    const std::vector<Case> cases = {
        {"wide text with its terminator", kSqlCWChar, 10, 100, 12},
        {"wide text cut at the buffer", kSqlCWChar, 99, 100, 100},
        {"narrow text with its terminator", kSqlCChar, 5, 100, 6},
        {"narrow text cut at the buffer", kSqlCChar, 100, 100, 100},
        {"4-byte integer", 4, 4, 4, 4},
        {"integer indicator beyond the buffer", 4, 50, 8, 8},
        {"null data", kSqlCWChar, kSqlNullData, 100, 0},
        {"default parameter", 1, kSqlDefaultParam, 100, 0},
        {"no total sends the whole buffer", 4, kSqlNoTotal, 37, 37},
        {"empty text", kSqlCChar, 0, 100, 1},
    };
    for (const auto& c : cases) {
        const auto buffer = Filled(c.bufferLength);
        const auto sent = SendOne(c.cType, c.indicator, buffer);
        EXPECT_EQ(sent.byteCount, c.byteCount) << c.what;
        // The data must be the buffer's leading bytes and nothing after them.
        EXPECT_EQ(sent.data, Bytes(buffer.begin(), buffer.begin() + c.byteCount)) << c.what;
    }
}

TEST(BoundBufferList, WriterGoldenBytesAndFailures)
{
    // An empty list is only the 32-bit count of zero.
    EXPECT_EQ(Written([](BufferView& v) { WriteBoundBuffers(v, {}); }), (Bytes{0, 0, 0, 0}));

    const std::int32_t value = 0x0A0B0C0D;
    const BoundBufferEntry entries[] = {{1, 4, &value, 4, 4}, {2, 1, nullptr, 0, kSqlNullData}};
    // Entry 1 is number 1 0, indicator 4, byte count 4, then the integer's little-endian bytes.
    // Entry 2 is number 2 0, the null indicator as four 0xFF bytes, and a byte count of 0 with no
    // data: 4 + 14 + 10 = 28 bytes in all.
    EXPECT_EQ(Written([&](BufferView& v) { WriteBoundBuffers(v, entries); }),
              (Bytes{2,    0,    0,    0,    1, 0, 4,    0,    0,    0,    4, 0, 0, 0,
                     0x0D, 0x0C, 0x0B, 0x0A, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    const Bytes buffer(8);
    // -3 is none of the special indicators, so it fails the check for values below zero.
    const BoundBufferEntry negative{0, 4, buffer.data(), 8, -3};
    EXPECT_EQ(ThrownText<std::runtime_error>([&] {
                  Written([&](BufferView& v) { WriteBoundBuffers(v, {&negative, 1}); });
              }),
              "-3 is out of range: < 0");
    // Indicators are 64-bit in an entry but 32-bit on the wire, so one past the int32 range on
    // either side fails.
    const BoundBufferEntry huge{0, 4, buffer.data(), 8, 2147483648};
    EXPECT_EQ(ThrownText<std::runtime_error>([&] {
                  Written([&](BufferView& v) { WriteBoundBuffers(v, {&huge, 1}); });
              }),
              "2147483648 is out of range: > 2147483647");
    const BoundBufferEntry tiny{0, 4, buffer.data(), 8, -2147483649};
    EXPECT_EQ(ThrownText<std::runtime_error>([&] {
                  Written([&](BufferView& v) { WriteBoundBuffers(v, {&tiny, 1}); });
              }),
              "-2147483649 is out of range: < -2147483648");

    // The entry before a failing field stays written.
    const BoundBufferEntry two[] = {{1, 4, &value, 4, 4}, {2, 4, &value, 4, 4}};
    // 24 bytes hold the count, the first 14-byte entry and the second entry's number and
    // indicator. The failing write is therefore the second byte count, with no room left, and
    // everything before it has been written.
    Bytes room(4 + 14 + 6, 0xCC);
    BufferView view(room.data(), room.size());
    EXPECT_EQ(ThrownText<BufferViewOverflowException>([&] { WriteBoundBuffers(view, two); }),
              "attempted to write 4 bytes to a buffer with room for only 0");
    EXPECT_EQ(view.Remaining(), 0u);
}

TEST(BoundBufferList, ReaderStoresByNumber)
{
    // Entries 2 (text), 0 (null) and 1 (integer).
    const char text[] = "abc";
    const std::int32_t number = 77;
    const BoundBufferEntry entries[] = {{2, kSqlCChar, text, sizeof text, 3},
                                        {0, kSqlCChar, nullptr, 0, kSqlNullData},
                                        {1, 4, &number, 4, 4}};
    auto wire = Written([&](BufferView& v) { WriteBoundBuffers(v, entries); });

    char textOut[8] = {};
    std::int32_t numberOut = 0;
    char nullOut[4] = {'z', 'z', 'z', 'z'};
    std::int64_t indicators[3] = {99, 99, 99};
    // The bindings are listed by entry number, not in the order the entries were sent.
    const BoundBufferBinding bindings[] = {{nullOut, &indicators[0], kSqlCChar, sizeof nullOut},
                                           {&numberOut, &indicators[1], 4, 4},
                                           {textOut, &indicators[2], kSqlCChar, sizeof textOut}};
    BufferView view(wire.data(), wire.size());
    ReadBoundBuffers(view, bindings);
    EXPECT_EQ(view.Remaining(), 0u);
    // The text entry's byte count is 4, "abc" plus its terminator as sizeof text gives, which fits
    // in textOut's 8 bytes.
    EXPECT_STREQ(textOut, "abc");
    EXPECT_EQ(numberOut, 77);
    // The null entry leaves the binding's buffer as it was and only sets the indicator to -1.
    EXPECT_EQ(std::string(nullOut, 4), "zzzz");
    EXPECT_EQ(indicators[0], -1);
    EXPECT_EQ(indicators[1], 4);
    EXPECT_EQ(indicators[2], 3);

    // An indicator pointer is optional.
    const BoundBufferBinding noIndicator[] = {
        {nullOut, nullptr, 1, 4}, {&numberOut, nullptr, 4, 4}, {textOut, nullptr, 1, 8}};
    BufferView again(wire.data(), wire.size());
    // With null indicator pointers the reader has nowhere to store indicators, and the same stream
    // must still read without throwing.
    EXPECT_NO_THROW(ReadBoundBuffers(again, noIndicator));
}

TEST(BoundBufferList, ReaderFailures)
{
    // Entry number 5 with three bindings: the three header fields are consumed first.
    Bytes wire{1, 0, 0, 0, 5, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    std::int32_t out[3] = {};
    const BoundBufferBinding three[] = {
        {&out[0], nullptr, 4, 4}, {&out[1], nullptr, 4, 4}, {&out[2], nullptr, 4, 4}};
    BufferView view(wire.data(), wire.size());
    // Number 5 has no binding among three, so the read throws after the 10 header bytes, leaving
    // the 4 data bytes unread.
    EXPECT_EQ(ThrownText<std::out_of_range>([&] { ReadBoundBuffers(view, three); }),
              "invalid vector subscript");
    EXPECT_EQ(view.Remaining(), 4u);

    // A null entry still needs the binding's buffer; its indicator is stored first.
    Bytes nullEntry{1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    std::int64_t indicator = 0;
    const BoundBufferBinding noBuffer[] = {{nullptr, &indicator, 4, 0}};
    BufferView nullView(nullEntry.data(), nullEntry.size());
    // The binding has no buffer and a length of 0. That fails a precondition even though a null
    // entry copies no data, and the indicator has already been set to -1 by then.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { ReadBoundBuffers(nullView, noBuffer); }),
              "Precondition failed at OdbcBridgeCommonLib\\ZnOdbcTypes:77");
    EXPECT_EQ(indicator, -1);

    // A short header and short data fail with line 149.
    Bytes shortHeader{1, 0, 0, 0, 0, 0, 4, 0};
    BufferView headerView(shortHeader.data(), shortHeader.size());
    // The short header ends two bytes into the indicator. The short data below has a byte count of
    // 4 but only 2 data bytes.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { ReadBoundBuffers(headerView, three); }), kRead149);
    Bytes shortData{1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 2};
    BufferView dataView(shortData.data(), shortData.size());
    EXPECT_EQ(ThrownText<std::logic_error>([&] { ReadBoundBuffers(dataView, three); }), kRead149);

    // The entries before a failing one are filled.
    Bytes firstGood{2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 7, 0, 4, 0, 0, 0, 4, 0, 0, 0};
    BufferView partial(firstGood.data(), firstGood.size());
    // Entry 1 fills out[1] with 9 before entry 7, which has no binding, throws.
    EXPECT_THROW(ReadBoundBuffers(partial, three), std::out_of_range);
    EXPECT_EQ(out[1], 9);
}

TEST(BoundBufferList, ReaderNeverWritesPastTheBoundBuffer)
{
    // A peer that sends more than the client bound: the data is cut, the canary stays.
    constexpr std::uint8_t kCanary = 0xA5;
    Bytes wire{1,   0,   0,   0,   0,   0,   10,  0,   0,   0,   10, 0, 0, 0,
               't', 'o', 'o', ' ', 'l', 'o', 'n', 'g', '!', '!', 1,  0, 0, 0};
    Bytes memory(4 + 16, kCanary);
    std::int64_t indicator = 0;
    // Only 4 bytes are bound though the entry carries 10, so the copy stops at 4 with no
    // terminator added. The indicator still reports the full 10.
    const BoundBufferBinding binding{memory.data(), &indicator, kSqlCChar, 4};
    BufferView view(wire.data(), wire.size());
    ReadBoundBuffers(view, {&binding, 1});
    EXPECT_EQ(std::string(memory.begin(), memory.begin() + 4), "too ");
    for (std::size_t i = 4; i < memory.size(); ++i)
        EXPECT_EQ(memory[i], kCanary) << "byte " << i;
    EXPECT_EQ(indicator, 10);
    // The rest of the entry was skipped, so the stream stays in step.
    EXPECT_EQ(view.Read<std::uint32_t>(), 1u);
}

} // namespace
