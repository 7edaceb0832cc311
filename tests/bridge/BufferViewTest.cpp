/*
 * Checks BufferView, a cursor over a byte range that writes and reads little-endian integers, and
 * the free functions that frame values on it. Strings, code units and byte vectors are a 32-bit
 * count followed by their units, fixed arrays have no count, and optional 32-bit integers are a
 * presence byte followed by the value. The tests pin the golden bytes and read back what was
 * written. They also check that an overflow or a short read fails without writing or consuming the
 * value that did not fit, while earlier values stay in place. Further tests cover the extender
 * that makes the range fit as writes reach it, Take, LimitTo and ReadRest, variant indexes, and
 * NarrowCast's range messages.
 */
#include "OdbcBridgeCommonLib/BufferView.h"
#include "OdbcBridgeCommonLib/NarrowCast.h"
#include "tests/bridge/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

TEST(BufferView, GoldenBytesOfEveryValueKind)
{
    struct Case
    {
        const char* kind;
        std::function<void(BufferView&)> write;
        Bytes bytes;
    };
    // Every integer is little-endian: -2 as int16 is FE FF, and 0x1234 is 34 12. Wide strings
    // count code units, not bytes, so "AB" is a count of 2 and then four bytes with no terminator.
    // The euro sign is one unit, AC 20.
    const std::vector<Case> cases = {
        {"int16", [](BufferView& v) { v.Write<std::int16_t>(-2); }, {0xFE, 0xFF}},
        {"uint16", [](BufferView& v) { v.Write<std::uint16_t>(0x1234); }, {0x34, 0x12}},
        {"int32", [](BufferView& v) { v.Write<std::int32_t>(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint32", [](BufferView& v) { v.Write<std::uint32_t>(0x01020304); }, {4, 3, 2, 1}},
        {"int64",
         [](BufferView& v) { v.Write<std::int64_t>(-5); },
         {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint64",
         [](BufferView& v) { v.Write<std::uint64_t>(0x0102030405060708); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"empty wide string", [](BufferView& v) { WriteWideString(v, u""); }, {0, 0, 0, 0}},
        {"wide string AB", [](BufferView& v) { WriteWideString(v, u"AB"); }, {2, 0, 0, 0, 0x41, 0, 0x42, 0}},
        {"code units", [](BufferView& v) { WriteCodeUnits(v, u"\u20AC"); }, {1, 0, 0, 0, 0xAC, 0x20}},
        {"byte vector",
         [](BufferView& v) {
             WriteByteVector(v, Bytes{9, 8, 7});
         },
         {3, 0, 0, 0, 9, 8, 7}},
        {"narrow text", [](BufferView& v) { WriteNarrowText(v, "ab"); }, {2, 0, 0, 0, 'a', 'b'}},
        {"narrow state",
         [](BufferView& v) {
             // Fixed arrays are written as their elements only, with no count; the trailing zero
             // is the array's own element.
             WriteFixedArray(v, std::array<char, 6>{'H', 'Y', '0', '0', '0', 0});
         },
         {'H', 'Y', '0', '0', '0', 0}},
        {"wide state",
         [](BufferView& v) {
             WriteFixedArray(v, std::array<char16_t, 6>{u'0', u'1', u'0', u'0', u'4', 0});
         },
         {'0', 0, '1', 0, '0', 0, '0', 0, '4', 0, 0, 0}},
        {"absent optional", [](BufferView& v) { WriteOptionalInt32(v, std::nullopt); }, {0}},
        {"present optional", [](BufferView& v) { WriteOptionalInt32(v, 5); }, {1, 5, 0, 0, 0}},
        {"record",
         [](BufferView& v) {
             // A record's values are written one after another, with no framing around the record
             // itself.
             v.Write<std::uint32_t>(7);
             v.Write<std::int16_t>(1);
             WriteWideString(v, u"x");
         },
         {7, 0, 0, 0, 1, 0, 1, 0, 0, 0, 'x', 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.write), c.bytes) << c.kind;
}

TEST(BufferView, ReadsWhatWasWritten)
{
    Bytes buffer(128);
    BufferView writer(buffer.data(), buffer.size());
    writer.Write<std::int16_t>(-7);
    writer.Write<std::uint64_t>(std::numeric_limits<std::uint64_t>::max());
    WriteWideString(writer, u"h\u00E9");
    WriteCodeUnits(writer, u"ok");
    WriteByteVector(writer, Bytes{1, 2});
    WriteNarrowText(writer, "server said no");
    WriteOptionalInt32(writer, std::nullopt);
    WriteOptionalInt32(writer, -9);
    writer.Write<std::uint32_t>(1);
    writer.Write<std::int32_t>(44);
    WriteFixedArray(writer, std::array<char16_t, 6>{u'4', u'2', u'S', u'0', u'2', 0});

    // The reader covers only what was written: the buffer's size less what the writer has left.
    BufferView reader(buffer.data(), buffer.size() - writer.Remaining());
    EXPECT_EQ(reader.Read<std::int16_t>(), -7);
    // The 64-bit maximum shows that no high byte is lost in the round trip, and the next line does
    // the same for a non-ASCII code unit.
    EXPECT_EQ(reader.Read<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(ReadWideString(reader), u"h\u00E9");
    EXPECT_EQ(ReadCodeUnits(reader), (std::vector<char16_t>{u'o', u'k'}));
    EXPECT_EQ(ReadByteVector(reader), (Bytes{1, 2}));
    EXPECT_EQ(ReadNarrowText(reader), "server said no");
    EXPECT_EQ(ReadOptionalInt32(reader), std::nullopt);
    EXPECT_EQ(ReadOptionalInt32(reader), -9);
    // The plain 32-bit 1 written above reads back as a variant index, checked against the count of
    // alternatives given, here 2.
    EXPECT_EQ(ReadVariantIndex(reader, 2), 1u);
    EXPECT_EQ(reader.Read<std::int32_t>(), 44);
    EXPECT_EQ((ReadFixedArray<char16_t, 6>(reader)),
              (std::array<char16_t, 6>{u'4', u'2', u'S', u'0', u'2', 0}));
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(BufferView, OverflowNamesTheOneValueAndWritesNothingOfIt)
{
    Bytes buffer(3, 0xCC);
    // The 4-byte write into 3 bytes throws before any byte is written, so the 0xCC filler and the
    // remaining room stay as they were.
    BufferView three(buffer.data(), 3);
    EXPECT_EQ(ThrownText<BufferViewOverflowException>([&] { three.Write<std::uint32_t>(1); }),
              "attempted to write 4 bytes to a buffer with room for only 3");
    EXPECT_EQ(three.Remaining(), 3u);
    EXPECT_EQ(buffer, (Bytes{0xCC, 0xCC, 0xCC}));

    // The count of a non-empty string fits, its data does not: the count stays written.
    Bytes four(4, 0xCC);
    BufferView view(four.data(), 4);
    // For "abc" the 4-byte count fits exactly, and then 6 bytes of data meet no room. Only the
    // count is left in the buffer, so a failed string leaves part of its value behind.
    EXPECT_EQ(ThrownText<BufferViewOverflowException>([&] { WriteWideString(view, u"abc"); }),
              "attempted to write 6 bytes to a buffer with room for only 0");
    EXPECT_EQ(four, (Bytes{3, 0, 0, 0}));

    Bytes one(1);
    BufferView presence(one.data(), 1);
    // Likewise, the presence byte for 5 takes the one byte and the value then finds none.
    EXPECT_EQ(ThrownText<BufferViewOverflowException>([&] { WriteOptionalInt32(presence, 5); }),
              "attempted to write 4 bytes to a buffer with room for only 0");
    BufferView empty;
    // A default view has no room at all, so even an absent optional's single byte overflows, while
    // a zero-length write from null does not throw.
    EXPECT_EQ(ThrownText<BufferViewOverflowException>([&] { WriteOptionalInt32(empty, std::nullopt); }),
              "attempted to write 1 bytes to a buffer with room for only 0");
    EXPECT_NO_THROW(empty.WriteBytes(nullptr, 0));
}

// A view whose range is made fit to be written as writes reach it: each write past the fit part
// asks the extender first, and a write it cannot make fit writes nothing.
TEST(BufferView, WritesPastTheFitPartAskTheExtender)
{
    struct Extender : BufferViewExtender
    {
        std::uint64_t Extend(std::uint64_t end) override
        {
            asked.push_back(end);
            if (end > limit)
                throw std::runtime_error("no room");
            return std::max<std::uint64_t>(end, 6);
        }
        std::vector<std::uint64_t> asked;
        std::uint64_t limit = 8;
    } extender;
    Bytes buffer(12, 0xCC);
    // The range is 12 bytes, of which the first 2 are fit. The first write ends at 2 and needs
    // nothing. The second ends at 4, so the extender is asked for 4 and answers 6. The third ends
    // at 6 and fits. The fourth would end at 10, past the limit of 8, so the extender throws and
    // bytes 6 to 11 keep their filler.
    BufferView view(buffer.data(), buffer.size(), 2, extender);
    view.Write<std::uint16_t>(1);
    EXPECT_TRUE(extender.asked.empty());
    view.Write<std::uint16_t>(2);
    view.Write<std::uint16_t>(3);
    EXPECT_EQ(extender.asked, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { view.Write<std::uint32_t>(4); }), "no room");
    EXPECT_EQ(Bytes(buffer.begin() + 6, buffer.end()), Bytes(6, 0xCC));
    // After the refused write 6 of the 12 bytes remain, and the 8-byte write below fails against
    // those 6, not against the fit end.
    EXPECT_EQ(view.Remaining(), 6u);
    // Its room is the range's, whatever is fit: an overflow names it.
    EXPECT_EQ(ThrownText<BufferViewOverflowException>([&] { view.Write<std::uint64_t>(5); }),
              "attempted to write 8 bytes to a buffer with room for only 6");
}

TEST(BufferView, ShortReadsFailWithLine149AndConsumeNothing)
{
    // Byte 0x2A, then a count of 5 with only 'a' behind it.
    Bytes buffer{0x2A, 5, 0, 0, 0, 'a'};
    BufferView one(buffer.data(), 1);
    // A short read throws and leaves the cursor where it was, so the same byte can still be read
    // afterwards.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { one.Read<std::uint16_t>(); }), kRead149);
    EXPECT_EQ(one.Remaining(), 1u);
    EXPECT_EQ(one.Read<std::uint8_t>(), 0x2A);
    // Zero-length reads into null succeed even on an empty view, but taking one byte from it
    // fails.
    EXPECT_NO_THROW(one.ReadBytes(nullptr, 0));
    BufferView none;
    EXPECT_NO_THROW(none.ReadBytes(nullptr, 0));
    EXPECT_EQ(ThrownText<std::logic_error>([&] { none.Take(1); }), kRead149);

    // A count of 5 with one byte of data behind it.
    BufferView counted(buffer.data() + 1, 5);
    // Failing on the data still leaves all 5 bytes remaining, so the count is not consumed either.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { ReadNarrowText(counted); }), kRead149);
    EXPECT_EQ(counted.Remaining(), 5u);
    BufferView shortCount(buffer.data() + 1, 3);
    // Three bytes cannot hold the 4-byte count itself.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { ReadWideString(shortCount); }), kRead149);
    Bytes zero{0, 0, 0, 0};
    BufferView emptyText(zero.data(), zero.size());
    // A zero count reads as the empty string and consumes the 4 bytes.
    EXPECT_EQ(ReadWideString(emptyText), u"");
    EXPECT_EQ(emptyText.Remaining(), 0u);
}

TEST(BufferView, TakeLimitAndRest)
{
    Bytes buffer{1, 2, 3, 4, 5};
    BufferView view(buffer.data(), buffer.size());
    // Take returns a span into the buffer itself, with no copy, and advances the cursor by its
    // size while the base stays put.
    const auto taken = view.Take(2);
    EXPECT_EQ(taken.data(), buffer.data());
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(view.Cursor(), buffer.data() + 2);
    EXPECT_EQ(view.Base(), buffer.data());

    // Limiting to exactly what remains is allowed; limiting to more, 4 of 3, fails.
    EXPECT_NO_THROW(view.LimitTo(view.Remaining()));
    EXPECT_EQ(view.Remaining(), 3u);
    EXPECT_EQ(ThrownText<std::logic_error>([&] { view.LimitTo(4); }), kLimit182);
    // After limiting to 2, ReadRest takes {3, 4} and leaves the fifth byte out of reach, and a
    // second ReadRest gives nothing.
    view.LimitTo(2);
    EXPECT_EQ(view.ReadRest(), (Bytes{3, 4}));
    EXPECT_EQ(view.Remaining(), 0u);
    EXPECT_TRUE(view.ReadRest().empty());

    BufferView source(buffer.data(), 5);
    // A moved-from view is left with no room.
    BufferView moved(std::move(source));
    EXPECT_EQ(moved.Remaining(), 5u);
    EXPECT_EQ(source.Remaining(), 0u);
    BufferView defaulted;
    EXPECT_EQ(defaulted.Base(), nullptr);
    EXPECT_EQ(defaulted.Remaining(), 0u);
}

TEST(BufferView, VariantIndexOutOfRange)
{
    Bytes two{2, 0, 0, 0};
    BufferView view(two.data(), two.size());
    // Valid indexes run from 0 to size - 1, so 2 fails for a variant of size 2.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { ReadVariantIndex(view, 2); }),
              "Invalid index 2 for variant of size 2");
}

TEST(NarrowCast, RangeFailuresOfEveryInstance)
{
    struct Case
    {
        std::function<void()> cast;
        std::string text;
    };
    // Each case sits one past a bound of the target type: above the maximum for large sources, and
    // below the minimum for negative ones, including any negative value into an unsigned type.
    const std::vector<Case> failures = {
        {[] { NarrowCast<std::uint16_t>(std::uint64_t{65536}); }, "65536 is out of range: > 65535"},
        {[] { NarrowCast<std::int16_t>(std::uint64_t{70000}); }, "70000 is out of range: > 32767"},
        {[] { NarrowCast<std::uint32_t>(std::uint64_t{4294967296}); },
         "4294967296 is out of range: > 4294967295"},
        {[] { NarrowCast<std::int64_t>(std::uint64_t{9223372036854775808u}); },
         "9223372036854775808 is out of range: > 9223372036854775807"},
        {[] { NarrowCast<std::int16_t>(std::int64_t{-32769}); }, "-32769 is out of range: < -32768"},
        {[] { NarrowCast<std::int16_t>(std::int64_t{32768}); }, "32768 is out of range: > 32767"},
        {[] { NarrowCast<std::int32_t>(std::int64_t{-2147483649}); },
         "-2147483649 is out of range: < -2147483648"},
        {[] { NarrowCast<std::int32_t>(std::int64_t{2147483648}); },
         "2147483648 is out of range: > 2147483647"},
        {[] { NarrowCast<std::uint32_t>(std::int64_t{-1}); }, "-1 is out of range: < 0"},
        {[] { NarrowCast<std::uint32_t>(std::int64_t{4294967296}); },
         "4294967296 is out of range: > 4294967295"},
        {[] { NarrowCast<std::uint64_t>(std::int32_t{-3}); }, "-3 is out of range: < 0"},
        {[] { NarrowCast<std::uint16_t>(std::int16_t{-1}); }, "-1 is out of range: < 0"},
    };
    for (const auto& c : failures)
        EXPECT_EQ(ThrownText<std::runtime_error>(c.cast), c.text);

    // The bounds themselves convert unchanged.
    EXPECT_EQ(NarrowCast<std::uint32_t>(std::uint64_t{4294967295}), 4294967295u);
    EXPECT_EQ(NarrowCast<std::int16_t>(std::int64_t{-32768}), -32768);
    EXPECT_EQ(NarrowCast<std::int32_t>(std::int64_t{-1}), -1);
    EXPECT_EQ(NarrowCast<std::uint64_t>(std::int32_t{0}), 0u);
    EXPECT_EQ(NarrowCast<std::int64_t>(std::uint64_t{9223372036854775807}), 9223372036854775807);
}

} // namespace
