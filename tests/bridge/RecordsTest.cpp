/*
 * Checks the bridge's request and response records against their wire form. Every record is
 * written, read back and written again, and must give the same bytes with nothing left unread. A
 * few records are pinned to exact golden bytes. The helpers that turn ODBC text arguments into
 * unit vectors are checked for their length conventions. A response too short for its fields must
 * fail with the read precondition. WireOf writes into a 1024-byte space, which limits how large
 * the records used here can be.
 */
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "tests/bridge/WireBytes.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using namespace Zentrova::Bridge;
using namespace Dorvex::Test;

namespace {

template <typename Record> Bytes WireOf(const Record& record)
{
    return Written([&](BufferView& view) { record.Write(view); }, 1024);
}

// A record read back from its bytes writes the same bytes and consumes all of them.
template <typename Record> void ExpectRoundTrip(const Record& record)
{
    auto bytes = WireOf(record);
    BufferView view(bytes.data(), bytes.size());
    // The reader advances the view. A remaining count of 0 proves it consumed exactly what the
    // writer produced. Writing the result again compares every field without needing operator== on
    // the records.
    const auto read = Record::Read(view);
    EXPECT_EQ(view.Remaining(), 0u);
    EXPECT_EQ(WireOf(read), bytes);
}

VariantValue Text(std::u16string text)
{
    // Builds a text variant. Its integer and bytes fields keep their defaults, which the round
    // trip must carry as empty.
    VariantValue value;
    value.type = VariantValue::Text;
    value.text = std::move(text);
    return value;
}

TEST(BridgeRecords, EveryRecordReadsBackWhatItWrote)
{
    ExpectRoundTrip(HandleRequest{-2});
    // The nullopt handles exercise the absent form of optional fields next to present ones.
    ExpectRoundTrip(ErrorRequest{std::nullopt, 4, std::nullopt, 512});
    ExpectRoundTrip(HandleItemLengthRequest{1, 65535, -1});
    // Three text forms that must stay distinct on the wire: one unit plus NUL, an empty vector,
    // and a vector holding only the NUL.
    ExpectRoundTrip(ConnectRequest{1, {u'A', 0}, {}, {0}});
    ExpectRoundTrip(HandleNumberRequest{3, 2});
    ExpectRoundTrip(HandleThreeFieldsRequest{3, 2, 1024, 1024});
    ExpectRoundTrip(BindColRequest{3, 2, -8, BindingInfo::Make(2, 200, -8)});
    ExpectRoundTrip(CatalogRequest<NarrowUnits>{3, {NarrowUnits{'a', 0}, {}, {}, {0}}});
    ExpectRoundTrip(CatalogRequest<WideUnits>{3, {WideUnits{u'a', 0}, {}, {}, {0}}});
    ExpectRoundTrip(PrepareRequest{3, {u's', 0}});
    ExpectRoundTrip(DiagRecRequest{3, 7, 1, 256});
    ExpectRoundTrip(DiagFieldRequest{3, 7, 0, 2, 4});
    ExpectRoundTrip(SetConnectOptionRequest{1, 103, Text(u"x")});
    ExpectRoundTrip(SetAttributeRequest{1, 102, Text(u""), -5});
    ExpectRoundTrip(ExecDirectRequestHead<NarrowUnits>{3, {'s', 0}});
    ExpectRoundTrip(ExecDirectRequestHead<WideUnits>{3, {u's', 0}});
    // A column size of 2^40 checks that the 64-bit size field is not cut to 32 bits.
    ExpectRoundTrip(BindParameterRequest{3, 1, 4, 1, 12, 1ull << 40, 2, BindingInfo::Make(1, 10, 1)});
    ExpectRoundTrip(EndTranRequest{2, 1, 1});
    ExpectRoundTrip(GetConnectAttrRequest{1, 102, 4});
    ExpectRoundTrip(ReturnCodeResponse{-2});
    ExpectRoundTrip(NewHandleResponse{-1, -1});
    ExpectRoundTrip(ErrorResponse<NarrowUnits>{0, {'H', 'Y', '0', '0', '0', 0}, 5, {'m', 0}, 1});
    ExpectRoundTrip(ErrorResponse<WideUnits>{1, {u'0', u'1', u'0', u'0', u'4', 0}, -5, {}, 0});
    ExpectRoundTrip(VariantResponse<std::int16_t>{0, Text(u"abc"), 6});
    ExpectRoundTrip(VariantResponse<std::int32_t>{0, Text(u""), 70000});
    ExpectRoundTrip(DataSourceResponse{0, {u'a', 0}, 1, {u'b', 0}, 1});
    ExpectRoundTrip(RowCountResponse{0, -1});
    ExpectRoundTrip(ColumnCountResponse{0, 3});
    ExpectRoundTrip(DescribeParamResponse{0, 4, 10, 0, 1});
    ExpectRoundTrip(ColAttributeResponse{0, {u'i', 0}, 2, 9});
    ExpectRoundTrip(DescribeColResponse<NarrowUnits>{0, {'n', 0}, 1, 12, 40, 0, 1});
    ExpectRoundTrip(DescribeColResponse<WideUnits>{0, {u'n', 0}, 1, -9, 40, 0, 1});
}

TEST(BridgeRecords, GoldenBytes)
{
    // The return code travels as its 16-bit pattern.
    EXPECT_EQ(WireOf(ReturnCodeResponse{-1}), (Bytes{0xFF, 0xFF}));
    // -2 in 16-bit two's complement is 0xFFFE, written low byte first.
    EXPECT_EQ(WireOf(ReturnCodeResponse{-2}), (Bytes{0xFE, 0xFF}));
    // All four variant fields are present; the unused ones empty.
    VariantValue value;
    value.type = VariantValue::UInt32;
    value.integer = 7;
    // Expected layout: the type code in 4 bytes, the 8-byte integer 7, then a 4-byte zero count
    // for each of the two empty fields.
    EXPECT_EQ(WireOf(value), (Bytes{2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The SQLSTATE has no count in front.
    EXPECT_EQ(WireOf(ErrorResponse<NarrowUnits>{0, {'0', '8', '0', '0', '1', 0}, 1, {}, 0}),
              (Bytes{0, 0, '0', '8', '0', '0', '1', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Buffer lengths beyond int32 saturate.
    EXPECT_EQ(BindingInfo::Make(1, 3000000000, 1).bufferLength, 2147483647);
    // 3000000000 is above INT32_MAX, so it clamps to 2147483647. -3000000000 clamps to INT32_MIN,
    // which is spelled -2147483647 - 1 because 2147483648 alone does not fit an int.
    EXPECT_EQ(BindingInfo::Make(1, -3000000000, 1).bufferLength, -2147483647 - 1);
}

TEST(BridgeRecords, TextArguments)
{
    const char16_t abc[] = u"abc";
    // A null pointer gives the empty vector whatever length is passed.
    EXPECT_EQ(WideTextArgument(nullptr, -3), WideUnits{});
    // -3 is SQL_NTS: the text is taken up to its NUL, and a NUL is appended.
    EXPECT_EQ(WideTextArgument(abc, -3), (WideUnits{u'a', u'b', u'c', 0}));
    // An explicit length of 2 cuts the text to two units and still appends a NUL.
    EXPECT_EQ(WideTextArgument(abc, 2), (WideUnits{u'a', u'b', 0}));
    // A zero length gives a vector holding only the NUL, which differs from the null pointer's
    // empty vector.
    EXPECT_EQ(WideTextArgument(abc, 0), (WideUnits{0}));
    // A length of -1 gives the empty vector, the same as a null pointer.
    EXPECT_EQ(WideTextArgument(abc, -1), WideUnits{});
    const unsigned char narrow[] = "xy";
    // The narrow helper follows the same SQL_NTS and explicit-length rules, with one byte per
    // unit.
    EXPECT_EQ(NarrowTextArgument(narrow, -3), (NarrowUnits{'x', 'y', 0}));
    EXPECT_EQ(NarrowTextArgument(narrow, 1), (NarrowUnits{'x', 0}));
}

// A short response fails at the first field that does not fit.
TEST(BridgeRecords, AShortResponseFailsWithTheReadPrecondition)
{
    // Two bytes hold only the return code, so reading fails at the handle number that follows it.
    Bytes two{0, 0};
    BufferView view(two.data(), two.size());
    EXPECT_EQ(ThrownText<std::logic_error>([&] { NewHandleResponse::Read(view); }), kRead149);
}

} // namespace
