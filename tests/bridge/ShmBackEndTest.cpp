/*
 * Exercises the shared-memory ODBC back end against scripted in-process fake servers, with a few
 * tests against the dispatcher and the real 64-bit test server. Each test queues answers on the
 * script, calls the back end's ODBC-style methods, and checks three things: the exact request
 * bytes recorded, the values written to the caller's buffers, and the diagnostics the back end
 * produces itself. Row and Answers build the wire forms of fetch blocks, of an execution's
 * parameter list and of the answers that follow an execution's response. DescribedStatement runs
 * an execution with such answers and reports whether later describing calls still reached the
 * server. Together the tests cover text copying, typed values, parameters, block fetching, the
 * statement table, and server failure and restart.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "tests/bridge/ScriptedBridge.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace Zentrova;
using namespace Zentrova::Bridge;
using namespace Dorvex::Test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The texts the back end reports when a response breaks one of its read preconditions. Tests
// compare them against what Unreadable extracts from the diagnostic.
const std::string kLine75 = "Precondition failed at OdbcClientLib\\ZnOdbcShmBackEnd:75";
const std::string kLine88 = "Precondition failed at OdbcClientLib\\ZnOdbcShmBackEnd:88";
const std::string kLine111 = "Precondition failed at OdbcClientLib\\ZnOdbcShmBackEnd:111";
const std::string kLine120 = "Precondition failed at OdbcClientLib\\ZnOdbcShmBackEnd:120";
const std::string kLine667 = "Precondition failed at OdbcClientLib\\ZnOdbcShmBackEnd:667";

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the value's in-memory bytes. The golden bytes throughout assume a little-endian host,
// where this is also the wire order.
template <typename T> Bytes Le(T value)
{
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// One value in a row or parameter list: its column or parameter number, its indicator and its data
// bytes.
struct Entry
{
    std::uint16_t number;
    std::int32_t indicator;
    Bytes data;
};

// A row of a block, or the list of an execution's response after its return code.
Bytes Row(std::int16_t rc, std::vector<Entry> entries)
{
    // A row is a 2-byte return code and a 4-byte entry count, then each entry as a 2-byte number,
    // 4-byte indicator, 4-byte data length and the data. For example, Row(0, {}) is six bytes.
    Bytes row = Cat({Le(rc), Le(static_cast<std::uint32_t>(entries.size()))});
    for (const auto& e : entries)
        row =
            Cat({row, Le(e.number), Le(e.indicator), Le(static_cast<std::uint32_t>(e.data.size())), e.data});
    return row;
}

VariantValue Variant(std::uint32_t type, std::int64_t integer = 0, std::u16string text = {}, Bytes bytes = {})
{
    VariantValue value;
    value.type = type;
    value.integer = integer;
    value.text = std::move(text);
    value.bytes = std::move(bytes);
    return value;
}

// The back end's own diagnostic on a handle: state and text.
std::pair<std::u16string, std::u16string> Diagnostic(ZnOdbcShmBackEnd& backEnd, SQLSMALLINT kind,
                                                     ZnOdbcHandle handle)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR message[512] = {};
    const auto code = backEnd.GetDiagRecW(kind, handle, 1, state, nullptr, message, 512, nullptr);
    // When the back end has no record, the result is an empty pair, so a comparison with an
    // expected state fails visibly.
    if (!SqlSucceeded(code))
        return {};
    return {AsChar16(state), AsChar16(message)};
}

// Why the back end refused a response it could not take (SQL_ERROR, HY000): the text after
// its opening.
std::string Unreadable(ZnOdbcShmBackEnd& backEnd, SQLSMALLINT kind, ZnOdbcHandle handle)
{
    const auto [state, message] = Diagnostic(backEnd, kind, handle);
    const std::string opening = "The bridge server's response could not be read: ";
    const auto text = WideToUtf8(message);
    // Any other state or text comes back with a "no refusal" prefix, so a failing expectation
    // shows what the diagnostic actually was.
    if (state != u"HY000" || !text.starts_with(opening))
        return "no refusal: " + WideToUtf8(state) + " " + text;
    return text.substr(opening.size());
}

// The processes this one has started and not yet reaped.
std::size_t ChildCount()
{
    // Reads the children file of the task whose id equals the pid, that is, the main thread. Each
    // whitespace-separated entry is one child pid.
    std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    std::size_t count = 0;
    std::string pid;
    while (children >> pid)
        ++count;
    return count;
}

TEST(ShmBackEnd, GoldenRequestsOfEachKindGroup)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;

    // The environment is answered with server number 5. The request itself is just kind 6 in 4
    // bytes.
    script.Answer(Wire(NewHandleResponse{0, 5}));
    ZnOdbcHandle env{};
    EXPECT_EQ(bridge->AllocEnv(&env), SQL_SUCCESS);
    EXPECT_EQ(env.value, 5u);
    EXPECT_EQ(script.LastRequest(), (Bytes{6, 0, 0, 0}));

    EXPECT_EQ(bridge->FreeEnv(env), SQL_SUCCESS);
    // FreeEnv sends kind 4 followed by handle 5 in 4 bytes. No answer is scripted, so the
    // handler's default return code 0 gives success.
    EXPECT_EQ(script.LastRequest(), (Bytes{4, 0, 0, 0, 5, 0, 0, 0}));

    // The ODBC 2 error call sends only the handles that are not 0.
    script.Answer(Wire(ErrorResponse<WideUnits>{100, {}, 0, {}, 0}));
    EXPECT_EQ(bridge->ErrorW({}, {}, {7}, nullptr, nullptr, nullptr, 512, nullptr), SQL_NO_DATA);
    // Kind 1, then each handle as a presence byte, followed by its 4-byte number only when
    // present. The absent environment and connection are single zero bytes; the statement is 1
    // then 7. The buffer length 512 (0x0200) ends the request in 16 bits.
    EXPECT_EQ(script.LastRequest(), (Bytes{1, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 2}));
    script.Answer(Wire(ErrorResponse<NarrowUnits>{100, {}, 0, {}, 0}));
    bridge->ErrorA({}, {}, {}, nullptr, nullptr, nullptr, 0, nullptr);
    // All three handles absent and a length of 0: 4 + 1 + 1 + 1 + 2 = 9 bytes.
    EXPECT_EQ(script.LastRequest(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Texts: present ones end in one NUL, a null one is an empty vector.
    EXPECT_EQ(bridge->ConnectW({9}, AsSqlWChar(u"A"), AsSqlWChar(u""), nullptr), SQL_SUCCESS);
    // Kind 8 and connection 9, then each text as a 4-byte unit count and its 2-byte units. "A"
    // with its NUL is 2 units, the empty text is 1 unit (its NUL), and the null text is a zero
    // count.
    EXPECT_EQ(script.LastRequest(),
              Cat({{8, 0, 0, 0, 9, 0, 0, 0}, {2, 0, 0, 0, 'A', 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0}}));

    const auto stmt = bridge.Statement(3);
    // Allocating a statement sends kind 13 with connection 1.
    EXPECT_EQ(script.LastRequest(), (Bytes{13, 0, 0, 0, 1, 0, 0, 0}));
    SQLWCHAR column[100];
    SQLLEN indicator = 0;
    EXPECT_EQ(bridge->BindCol(stmt, 2, SQL_C_WCHAR, column, 200, &indicator), SQL_SUCCESS);
    // Kind 14, statement 3, column 2 in 16 bits and C type -8 as 0xFFF8. Then the binding record:
    // column 2 again, buffer length 200 as int32, and the C type again.
    EXPECT_EQ(script.LastRequest(),
              (Bytes{14, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0xF8, 0xFF, 2, 0, 200, 0, 0, 0, 0xF8, 0xFF}));

    // A buffer length beyond int32 saturates in the binding record.
    SQLCHAR big[1];
    EXPECT_EQ(bridge->BindParameter(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, big,
                                    3000000000, &indicator),
              SQL_SUCCESS);
    // Only the buffer length saturates to 2147483647. The 64-bit column size 10 travels whole.
    EXPECT_EQ(script.LastRequest(), Cat({{35, 0, 0, 0, 3, 0, 0, 0, 1, 0, 4, 0, 1, 0, 12, 0},
                                         Le<std::uint64_t>(10),
                                         {0, 0},
                                         {1, 0},
                                         Le<std::int32_t>(2147483647),
                                         {1, 0}}));

    // Catalogue texts with their own lengths; a cut length still ends in a NUL.
    SQLCHAR table[] = "orders";
    // The table is passed with length 3, so "ord" plus a NUL travels as four bytes. The null
    // catalogue, schema and column arguments travel as zero counts, whatever length accompanies
    // them.
    EXPECT_EQ(bridge->ColumnsA(stmt, nullptr, 0, nullptr, SQL_NTS, table, 3, nullptr, -7), SQL_SUCCESS);
    EXPECT_EQ(script.LastRequest(), Cat({{17, 0, 0, 0, 3, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         {4, 0, 0, 0, 'o', 'r', 'd', 0},
                                         {0, 0, 0, 0}}));

    // A diagnostic field comes as a variant with a 16-bit length. The Int32 value 1 lands in the
    // caller's SQLINTEGER.
    script.Answer(Wire(VariantResponse<std::int16_t>{0, Variant(VariantValue::Int32, 1), 4}));
    SQLINTEGER number = 0;
    EXPECT_EQ(bridge->GetDiagFieldW(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, &number, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(number, 1);
    // Kind 30, handle type 3 in 16 bits, statement 3, record 0 in 16 bits, field identifier 2, and
    // the buffer length 0 in 16 bits.
    EXPECT_EQ(script.LastRequest(), (Bytes{30, 0, 0, 0, 3, 0, 3, 0, 0, 0, 0, 0, 2, 0, 0, 0}));

    EXPECT_EQ(bridge->EndTran(SQL_HANDLE_DBC, {1}, SQL_ROLLBACK), SQL_SUCCESS);
    // Kind 36, handle type 2 in 16 bits, connection 1, and completion type 1 in 16 bits.
    EXPECT_EQ(script.LastRequest(), (Bytes{36, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 0}));

    EXPECT_EQ(
        bridge->SetConnectAttrW({1}, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(1), SQL_IS_UINTEGER),
        SQL_SUCCESS);
    // Kind 38, connection 1 and attribute 102. Then the pointer's value travels as an integer
    // variant: its type code, the 8-byte value 1, and two empty fields. The string-length argument
    // comes last as an int32.
    EXPECT_EQ(script.LastRequest(), Cat({{38, 0, 0, 0, 1, 0, 0, 0, 102, 0, 0, 0},
                                         {2, 0, 0, 0},
                                         Le<std::int64_t>(1),
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         Le<std::int32_t>(SQL_IS_UINTEGER)}));
}

TEST(ShmBackEnd, HandlesAreServerNumbersSignExtended)
{
    ScriptedBridge bridge;
    const auto stmt = bridge.Statement(-1);
    // Server number -1 is sign-extended to all 64 bits of the handle, and goes back to the server
    // as 0xFFFFFFFF.
    EXPECT_EQ(stmt.value, 0xFFFFFFFFFFFFFFFFu);
    bridge.script->Answer(Wire(RowCountResponse{0, 12}));
    SQLLEN rows = 0;
    EXPECT_EQ(bridge->RowCount(stmt, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(bridge.script->LastRequest(), (Bytes{15, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    const auto sent = bridge.script->RequestCount();
    // A handle value above INT32_MAX cannot be a server number. The back end throws before
    // sending, so the request count stays unchanged.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { bridge->RowCount({2147483648u}, nullptr); }),
              "2147483648 is out of range: > 2147483647");
    EXPECT_EQ(bridge.script->RequestCount(), sent);
}

TEST(ShmBackEnd, FixedAnswersStartNoServer)
{
    ScriptedBridge bridge;
    SQLSMALLINT count = 9;
    // None of these calls reaches a server. The driver list is empty, the data source setup
    // returns 0, there is no installer error, and NumParams fails and leaves its output at 9.
    EXPECT_EQ(bridge->DriversW({1}, SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
    EXPECT_EQ(bridge->ConfigDataSourceW(nullptr, ODBC_ADD_DSN, nullptr, nullptr), 0);
    EXPECT_EQ(bridge->InstallerErrorW(1, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
    EXPECT_EQ(bridge->NumParams({1}, &count), SQL_ERROR);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(bridge->GetArchitecture(), Architecture::Bits32);
    // The maximum row size is the channel size minus 14 bytes of fixed overhead and 10 per column.
    // That gives 65536 - 14 for no columns and 65536 - 44 for three (14 + 3 × 10).
    EXPECT_EQ(bridge->GetMaxRowSize(0), ScriptedBridge::kChannelSize - 14);
    EXPECT_EQ(bridge->GetMaxRowSize(3), ScriptedBridge::kChannelSize - 44);
    EXPECT_EQ(bridge.servers->Count(), 0u);

    // This back end is built without its own channel size. Its row limit comes from 0x1000000
    // bytes, not from the fake factory's 1024.
    ZnOdbcShmBackEnd full(Architecture::Bits32, std::make_unique<FakeShmServerFactory>(bridge.servers, 1024));
    EXPECT_EQ(full.GetMaxRowSize(0), 0x1000000u - 14);
    // With 65535 columns, the per-column overhead is 655350 bytes on top of the fixed 14.
    EXPECT_EQ(full.GetMaxRowSize(65535), 0x1000000u - 14 - 655350);
    // Asking for row sizes starts no server, even on the second back end.
    EXPECT_EQ(bridge.servers->Count(), 0u);
}

TEST(ShmBackEnd, TextsAreCopiedAsTheyCameOrRefused)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);
    // Nine characters and their NUL: ten units in all.
    const WideUnits ten(u"ninechars", u"ninechars" + 10);

    // Exactly the buffer: copied whole, nothing added after it; the lengths are the server's.
    script.Answer(Wire(DescribeColResponse<WideUnits>{0, ten, 9, SQL_WVARCHAR, 40, 0, SQL_NULLABLE}));
    SQLWCHAR name[12];
    std::fill(std::begin(name), std::end(name), SQLWCHAR{0xAAAA});
    SQLSMALLINT nameLength = 0, type = 0, digits = -1, nullable = -1;
    SQLULEN size = 0;
    // A 10-unit buffer takes the nine characters and the NUL exactly. The 0xAAAA filler at index
    // 10 shows nothing was written past the buffer.
    EXPECT_EQ(bridge->DescribeColW(stmt, 1, name, 10, &nameLength, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(std::u16string(AsChar16(name)), u"ninechars");
    EXPECT_EQ(name[10], 0xAAAA);
    // The reported length is the server's 9, not one measured locally.
    EXPECT_EQ(nameLength, 9);
    EXPECT_EQ(type, SQL_WVARCHAR);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(digits, 0);
    EXPECT_EQ(nullable, SQL_NULLABLE);

    // One unit more than the buffer breaks the contract, after the server acted: an ODBC error.
    auto eleven = ten;
    eleven.insert(eleven.begin(), u'x');
    script.Answer(Wire(DescribeColResponse<WideUnits>{0, eleven, 10, 0, 0, 0, 0}));
    // Eleven units cannot fit a 10-unit buffer. The back end gives SQL_ERROR even though the
    // server already answered, and writes nothing.
    EXPECT_EQ(bridge->DescribeColW(stmt, 1, name, 10, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(Unreadable(*bridge, SQL_HANDLE_STMT, stmt), kLine75);
    script.Answer(Wire(DescribeColResponse<NarrowUnits>{0, {'a', 'b', 0}, 2, 0, 0, 0, 0}));
    SQLCHAR narrow[2];
    // The narrow form applies the same rule: "ab" with its NUL is three bytes, which cannot fit
    // two.
    EXPECT_EQ(bridge->DescribeColA(stmt, 1, narrow, 2, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(Unreadable(*bridge, SQL_HANDLE_STMT, stmt), kLine88);

    // A list answered with SQL_NO_DATA writes nothing.
    script.Answer(Wire(DataSourceResponse{SQL_NO_DATA, {u'x', 0}, 1, {u'y', 0}, 1}));
    SQLWCHAR dsn[4] = {7, 7, 7, 7};
    SQLSMALLINT dsnLength = -9;
    EXPECT_EQ(bridge->DataSourcesW({1}, SQL_FETCH_FIRST, dsn, 4, &dsnLength, nullptr, 4, nullptr),
              SQL_NO_DATA);
    // The SQL_NO_DATA answer leaves both the buffer and the length at their old values, 7 and -9.
    EXPECT_EQ(dsn[0], 7);
    EXPECT_EQ(dsnLength, -9);
    script.Answer(Wire(DataSourceResponse{0, {u'x', 0}, 1, {u'y', u'z', 0}, 2}));
    SQLWCHAR description[4] = {};
    SQLSMALLINT descriptionLength = 0;
    EXPECT_EQ(
        bridge->DataSourcesW({1}, SQL_FETCH_NEXT, dsn, 4, &dsnLength, description, 4, &descriptionLength),
        SQL_SUCCESS);
    EXPECT_EQ(std::u16string(AsChar16(dsn)), u"x");
    EXPECT_EQ(std::u16string(AsChar16(description)), u"yz");
    EXPECT_EQ(dsnLength, 1);
    EXPECT_EQ(descriptionLength, 2);

    // Column attributes: the byte length halves into code units; a negative one fails before sending.
    script.Answer(Wire(ColAttributeResponse{0, {u'i', u'd', 0}, 4, 17}));
    SQLWCHAR label[3];
    SQLSMALLINT labelLength = 0;
    SQLLEN numeric = 0;
    // A buffer length of 6 bytes allows three units, so "id" and its NUL fit. The reported length
    // is the server's byte count, 4.
    EXPECT_EQ(bridge->ColAttributesW(stmt, 1, SQL_DESC_LABEL, label, 6, &labelLength, &numeric), SQL_SUCCESS);
    EXPECT_EQ(std::u16string(AsChar16(label)), u"id");
    EXPECT_EQ(labelLength, 4);
    EXPECT_EQ(numeric, 17);
    script.Answer(Wire(ColAttributeResponse{0, {}, 0, 5}));
    // With a null buffer and an empty text, only the length and the numeric attribute are stored.
    EXPECT_EQ(bridge->ColAttributesW(stmt, 1, SQL_DESC_TYPE, nullptr, 0, &labelLength, &numeric),
              SQL_SUCCESS);
    EXPECT_EQ(labelLength, 0);
    EXPECT_EQ(numeric, 5);
    const auto sent = script.RequestCount();
    EXPECT_THAT(ThrownText<std::runtime_error>(
                    [&] { bridge->ColAttributesW(stmt, 1, SQL_DESC_LABEL, nullptr, -1, nullptr, nullptr); }),
                HasSubstr(" is out of range: > 32767"));
    // The negative buffer length is refused before any request goes out, as the unchanged count
    // shows.
    EXPECT_EQ(script.RequestCount(), sent);

    // The diagnostic records: all six SQLSTATE units, the native error, the message as it came.
    ErrorResponse<WideUnits> error{0, {u'4', u'2', u'S', u'0', u'2', 0}, 208, {u'n', u'o', 0}, 2};
    script.Answer(Wire(error));
    SQLWCHAR state[6] = {};
    SQLWCHAR message[3] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT messageLength = 0;
    EXPECT_EQ(bridge->GetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, message, 3, &messageLength),
              SQL_SUCCESS);
    EXPECT_EQ(std::u16string(AsChar16(state)), u"42S02");
    EXPECT_EQ(native, 208);
    EXPECT_EQ(std::u16string(AsChar16(message)), u"no");
    EXPECT_EQ(messageLength, 2);
    // Kind 28, handle type 3 in 16 bits, statement 3, record 1 in 16 bits, and the message buffer
    // length 3 in 16 bits.
    EXPECT_EQ(script.LastRequest(), (Bytes{28, 0, 0, 0, 3, 0, 3, 0, 0, 0, 1, 0, 3, 0}));
    script.Answer(
        Wire(ErrorResponse<NarrowUnits>{0, {'0', '1', '0', '0', '4', 0}, 0, {'c', 'u', 't', 0}, 9}));
    SQLCHAR narrowState[6] = {};
    SQLCHAR narrowMessage[4] = {};
    EXPECT_EQ(bridge->ErrorA({}, {}, stmt, narrowState, nullptr, narrowMessage, 4, &messageLength),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(narrowState), "01004");
    EXPECT_STREQ(reinterpret_cast<char*>(narrowMessage), "cut");
    EXPECT_EQ(messageLength, 9);
}

TEST(ShmBackEnd, ValuesByType)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    struct Case
    {
        const char* name;
        VariantValue value;
        SQLUSMALLINT item;
        SQLSMALLINT bufferLength;
        Bytes stored;
    };
    // Each case gives the variant the server sends, the item whose kind decides the width allowed,
    // the buffer length, and the bytes expected in the buffer. A 16-bit value up to 65535 is
    // accepted and stored as its bit pattern.
    const Case cases[] = {
        {"int16", Variant(VariantValue::Int16, -2), SQL_TXN_CAPABLE, 0, {0xFE, 0xFF}},
        {"an unsigned 16-bit value above 32767",
         Variant(VariantValue::Int16, 65535),
         SQL_TXN_CAPABLE,
         0,
         {0xFF, 0xFF}},
        {"int32", Variant(VariantValue::Int32, -5), SQL_GETDATA_EXTENSIONS, 0, {0xFB, 0xFF, 0xFF, 0xFF}},
        {"uint32",
         Variant(VariantValue::UInt32, 4294967295),
         SQL_GETDATA_EXTENSIONS,
         0,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"bytes", Variant(VariantValue::Bytes, 0, {}, {1, 2, 3}), SQL_DBMS_NAME, 3, {1, 2, 3}},
        {"text of 6 units in 12 bytes",
         Variant(VariantValue::Text, 0, u"Dorvex"),
         SQL_DBMS_NAME,
         12,
         {'D', 0, 'o', 0, 'r', 0, 'v', 0, 'e', 0, 'x', 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.Answer(Wire(VariantResponse<std::int16_t>{0, c.value, 33}));
        // The buffer is filled with 0xEE, so the byte right after the stored value proves that
        // nothing more was written.
        Bytes buffer(16, 0xEE);
        SQLSMALLINT length = 0;
        EXPECT_EQ(bridge->GetInfoW({1}, c.item, buffer.data(), c.bufferLength, &length), SQL_SUCCESS);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.stored.size()), c.stored);
        EXPECT_EQ(buffer[c.stored.size()], 0xEE);
        // The length given to the caller is whatever the server reported (33), not the size
        // actually stored.
        EXPECT_EQ(length, 33);
    }

    struct Failure
    {
        const char* name;
        VariantValue value;
        SQLUSMALLINT item;
        SQLSMALLINT bufferLength;
        std::string text;
    };
    // Each failure must leave the zeroed buffer untouched and produce the stated text as the
    // refusal's reason.
    const Failure failures[] = {
        {"text longer than the buffer", Variant(VariantValue::Text, 0, u"Dorvex"), SQL_DBMS_NAME, 10,
         kLine111},
        {"bytes with a negative length", Variant(VariantValue::Bytes, 0, {}, {1}), SQL_DBMS_NAME, -1,
         kLine120},
        {"int16 below range", Variant(VariantValue::Int16, -32769), SQL_TXN_CAPABLE, 0,
         "-32769 is out of range: < -32768"},
        {"uint32 below range", Variant(VariantValue::UInt32, -1), SQL_GETDATA_EXTENSIONS, 0,
         "-1 is out of range: < 0"},
        {"an unknown type", Variant(7), SQL_DBMS_NAME, 0, "SetVariantOutParam: unexepcted value type: 7"},
        {"an integer longer than a buffer whose length is given", Variant(VariantValue::UInt32, 1),
         SQL_GETDATA_EXTENSIONS, 2, "SetVariantOutParam: a value of 4 bytes does not fit a buffer of 2"},
        // A buffer length of 0 tells nothing: the item's own kind keeps an integer out.
        {"an integer for an item of text", Variant(VariantValue::Int16, 1), SQL_DBMS_NAME, 0,
         "SetVariantOutParam: a value of 2 bytes does not fit an item of text"},
        {"a 32-bit integer for a 16-bit item", Variant(VariantValue::UInt32, 1), SQL_TXN_CAPABLE, 0,
         "SetVariantOutParam: a value of 4 bytes does not fit an item of 2 bytes"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        script.Answer(Wire(VariantResponse<std::int16_t>{0, f.value, 0}));
        Bytes buffer(16);
        // The narrow entry point applies the same value rules as the wide one.
        EXPECT_EQ(bridge->GetInfoA({1}, f.item, buffer.data(), f.bufferLength, nullptr), SQL_ERROR);
        EXPECT_EQ(Unreadable(*bridge, SQL_HANDLE_DBC, {1}), f.text);
        EXPECT_EQ(buffer, Bytes(16)) << "nothing written";
    }

    // A failed call writes nothing; a null value pointer is not tested and the length is written.
    script.Answer(Wire(VariantResponse<std::int32_t>{SQL_ERROR, Variant(VariantValue::UInt32, 1), 4}));
    SQLUINTEGER value = 9;
    SQLINTEGER length = -3;
    EXPECT_EQ(bridge->GetConnectAttrW({1}, SQL_ATTR_AUTOCOMMIT, &value, 0, &length), SQL_ERROR);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(length, -3);
    // With a null value pointer the variant's range is not checked: -1 as UInt32 is accepted, and
    // only the length is written.
    script.Answer(Wire(VariantResponse<std::int32_t>{0, Variant(VariantValue::UInt32, -1), 4}));
    EXPECT_EQ(bridge->GetConnectAttrW({1}, SQL_ATTR_AUTOCOMMIT, nullptr, 0, &length), SQL_SUCCESS);
    EXPECT_EQ(length, 4);
    // Kind 37, connection 1, attribute 102, and the buffer length 0 as an int32.
    EXPECT_EQ(script.LastRequest(), Cat({{37, 0, 0, 0, 1, 0, 0, 0, 102, 0, 0, 0}, Le<std::int32_t>(0)}));
}

TEST(ShmBackEnd, SettersRefuseWhatTheBridgeDoesNotCarryWithAnOdbcError)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);
    // Taken before the refused calls, to prove below that none of them sent a request.
    const auto sent = script.RequestCount();
    struct Case
    {
        const char* name;
        std::function<SQLRETURN()> call;
        ZnOdbcHandle handle;
        std::u16string message;
    };
    const Case cases[] = {
        {"connect option",
         [&] { return bridge->SetConnectOptionW({1}, 104, 1); },
         {1},
         u"SQLSetConnectOption: unsupported option: 104"},
        {"statement attribute", [&] { return bridge->SetStmtAttrW(stmt, 0, nullptr, 0); }, stmt,
         u"SQLSetStmtAttr: unsupported attribute: 0"},
        {"connection attribute",
         [&] { return bridge->SetConnectAttrW({1}, 0, nullptr, 0); },
         {1},
         u"SQLSetConnectAttr: unsupported attribute: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), SQL_ERROR);
        // Each refusal is the back end's own HY092 record, whose text names the call and the
        // option or attribute number.
        EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_DBC, c.handle),
                  std::make_pair(std::u16string(u"HY092"), c.message));
    }
    EXPECT_EQ(script.RequestCount(), sent);

    EXPECT_EQ(bridge->SetConnectOptionW({1}, SQL_LOGIN_TIMEOUT, 30), SQL_SUCCESS);
    // The login timeout is carried: kind 31, connection 1, option 103 in 16 bits, then the value
    // 30 as an integer variant with two empty fields.
    EXPECT_EQ(script.LastRequest(), Cat({{31, 0, 0, 0, 1, 0, 0, 0, 103, 0},
                                         {2, 0, 0, 0},
                                         Le<std::int64_t>(30),
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0}}));
    // The next request of the handle clears the back end's own diagnostic.
    script.Answer(Wire(ErrorResponse<WideUnits>{SQL_NO_DATA, {}, 0, {}, 0}));
    // Diagnostic returns an empty pair on SQL_NO_DATA. The empty state therefore shows the back
    // end's own HY092 record is gone and the server's answer was used.
    EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_DBC, {1}).first, u"");
}

TEST(ShmBackEnd, ParameterListOfAnExecution)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);

    char16_t wide[10] = u"abc";
    SQLLEN wideIndicator = SQL_NTS;
    char narrow[4] = {'a', 'b', 'c', 'd'};
    SQLLEN narrowIndicator = SQL_NTS;
    SQLINTEGER number = 42;
    SQLLEN numberIndicator = 0;
    SQLLEN nullIndicator = SQL_NULL_DATA;
    SQLINTEGER out = 0;
    SQLLEN outIndicator = 0;
    // Wide text bound with an SQL_NTS indicator: its length is measured when the statement is
    // executed.
    ASSERT_EQ(bridge->BindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 9, 0, wide, 20,
                                    &wideIndicator),
              SQL_SUCCESS);
    ASSERT_EQ(bridge->BindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 9, 0, narrow, 4,
                                    &narrowIndicator),
              SQL_SUCCESS);
    // A fixed-length type bound with buffer length 0 and length 0 travels with its real size.
    ASSERT_EQ(bridge->BindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &number, 0,
                                    &numberIndicator),
              SQL_SUCCESS);
    const auto bound = script.LastRequest();
    // The binding record ends the request: parameter 3, buffer length 4 rather than the 0 that was
    // passed, and C type 4.
    EXPECT_EQ(Bytes(bound.end() - 8, bound.end()), (Bytes{3, 0, 4, 0, 0, 0, 4, 0}));
    ASSERT_EQ(bridge->BindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 9, 0, nullptr, 0,
                                    &nullIndicator),
              SQL_SUCCESS);
    ASSERT_EQ(bridge->BindParameter(stmt, 5, SQL_PARAM_OUTPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &out, 4,
                                    &outIndicator),
              SQL_SUCCESS);

    // The output parameter is not sent; its value comes back.
    script.Answer(Row(0, {{5, 4, Le<std::int32_t>(77)}}));
    // The execution's response is a row whose entries carry the output parameters' values and
    // indicators.
    EXPECT_EQ(bridge->ExecDirectW(stmt, const_cast<SQLWCHAR*>(AsSqlWChar(u"call p(?,?,?,?,?)")), SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(outIndicator, 4);
    // The execution's own request follows what to describe of its result.
    const auto request = script.LastRequest();
    const auto text = WideTextArgument(u"call p(?,?,?,?,?)", SQL_NTS);
    // The request begins with a described-execution kind and record, followed by the ExecDirectW
    // kind and its head: statement and text.
    const Bytes head = Cat(
        {Le(static_cast<std::uint32_t>(Kind::DescribedExecution)), Wire(DescribedExecutionRequest{1024}),
         Le(static_cast<std::uint32_t>(Kind::ExecDirectW)), Wire(ExecDirectRequestHead<WideUnits>{3, text})});
    ASSERT_GT(request.size(), head.size());
    EXPECT_EQ(Bytes(request.begin(), request.begin() + head.size()), head);
    const Bytes list(request.begin() + head.size(), request.end());
    // Four entries, because the output parameter 5 is left out. The wide text has indicator 6
    // (three units in bytes) but carries 8 data bytes, including its NUL. The narrow buffer has no
    // NUL in its four bytes, so all four go. The integer goes with its real size 4. The null
    // parameter has indicator -1 and no data.
    EXPECT_EQ(list, Cat({Le<std::uint32_t>(4),
                         Le<std::uint16_t>(1),
                         Le<std::int32_t>(6),
                         Le<std::uint32_t>(8),
                         {'a', 0, 'b', 0, 'c', 0, 0, 0},
                         Le<std::uint16_t>(2),
                         Le<std::int32_t>(4),
                         Le<std::uint32_t>(4),
                         {'a', 'b', 'c', 'd'},
                         Le<std::uint16_t>(3),
                         Le<std::int32_t>(4),
                         Le<std::uint32_t>(4),
                         Le<std::int32_t>(42),
                         Le<std::uint16_t>(4),
                         Le<std::int32_t>(-1),
                         Le<std::uint32_t>(0)}));

    // Inputs the bridge cannot carry fail with an ODBC error and send nothing.
    struct Case
    {
        const char* name;
        SQLSMALLINT cType;
        SQLLEN indicator;
        const char16_t* state;
        std::u16string message;
    };
    const Case cases[] = {
        {"data at execution", SQL_C_CHAR, SQL_DATA_AT_EXEC, u"HYC00",
         u"SQLBindParameter: SQL_DATA_AT_EXEC not supported"},
        {"data at execution with a length", SQL_C_CHAR, SQL_LEN_DATA_AT_EXEC(5), u"HYC00",
         u"SQLBindParameter: SQL_DATA_AT_EXEC not supported"},
        {"a negative length", SQL_C_CHAR, -4, u"HY090", u"SQLBindParameter: unsupported length: -4"},
        {"SQL_NTS of binary data", SQL_C_BINARY, SQL_NTS, u"HY090",
         u"Unsupported data type (-2) for SQL_NTS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SQLLEN indicator = c.indicator;
        char data[4] = "xy";
        ASSERT_EQ(
            bridge->BindParameter(stmt, 1, SQL_PARAM_INPUT, c.cType, SQL_VARCHAR, 3, 0, data, 4, &indicator),
            SQL_SUCCESS);
        const auto sent = script.RequestCount();
        EXPECT_EQ(bridge->ExecDirectA(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("x")), SQL_NTS),
                  SQL_ERROR);
        EXPECT_EQ(script.RequestCount(), sent);
        EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_STMT, stmt),
                  std::make_pair(std::u16string(c.state), c.message));
    }
    const auto sent = script.RequestCount();
    // An input-output parameter with a null indicator pointer is refused when bound, and nothing
    // is sent.
    EXPECT_EQ(bridge->BindParameter(stmt, 1, SQL_PARAM_INPUT_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, narrow, 4,
                                    nullptr),
              SQL_ERROR);
    EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_STMT, stmt),
              std::make_pair(std::u16string(u"HY105"),
                             std::u16string(u"Unsupported parameter type for SQLBindParameter: 2")));
    EXPECT_EQ(script.RequestCount(), sent);
}

TEST(ShmBackEnd, ABlockOfRowsIsFetchedWithOneRequestAndReadRowByRow)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);
    SQLINTEGER id = 0;
    SQLLEN idIndicator = 0;
    char name[8] = {};
    SQLLEN nameIndicator = 0;
    // A fixed-length column bound with buffer length 0 is bound with its real size.
    ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_LONG, &id, 0, &idIndicator), SQL_SUCCESS);
    // The column is bound with buffer length 0, but the binding record carries 4, the size of
    // SQL_C_LONG.
    EXPECT_EQ(script.LastRequest(), (Bytes{14, 0, 0, 0, 3, 0, 0, 0, 1, 0, 4, 0, 1, 0, 4, 0, 0, 0, 4, 0}));
    ASSERT_EQ(bridge->BindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameIndicator), SQL_SUCCESS);

    // One answer carries a whole block of three rows. The final SQL_NO_DATA row ends the result.
    script.Answer(
        Cat({Row(0, {{1, 4, Le<std::int32_t>(10)}, {2, 3, {'a', 'b', 'c', 0}}}),
             Row(1, {{1, 4, Le<std::int32_t>(20)}, {2, SQL_NULL_DATA, {}}}), Row(SQL_NO_DATA, {})}));
    const auto before = script.RequestCount();
    EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);
    // A fetch request is kind 39 followed by the statement.
    EXPECT_EQ(script.LastRequest(), (Bytes{39, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(id, 10);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(nameIndicator, 3);
    // The second row's code 1 becomes the fetch's result. Its null indicator is stored while the
    // name buffer keeps "abc".
    EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(id, 20);
    EXPECT_EQ(nameIndicator, SQL_NULL_DATA);
    EXPECT_EQ(bridge->Fetch(stmt), SQL_NO_DATA);
    // Three fetches cost one request: the later rows come from the block kept locally.
    EXPECT_EQ(script.RequestCount(), before + 1);
    // The block is used up: the next fetch asks the server again.
    script.Answer(Row(SQL_NO_DATA, {}));
    EXPECT_EQ(bridge->Fetch(stmt), SQL_NO_DATA);
    EXPECT_EQ(script.RequestCount(), before + 2);

    // A row with more data than one response carries comes in parts, each ending its block and
    // the last under the row's own code: one fetch reads them all.
    script.Answer(Row(kRowGoesOn, {{1, 4, Le<std::int32_t>(40)}}));
    script.Answer(Row(kRowGoesOn, {}));
    script.Answer(Row(1, {{2, 2, {'x', 'y', 0}}}));
    EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS_WITH_INFO);
    // One fetch that reads three parts: the two earlier requests plus three more make before + 5.
    EXPECT_EQ(script.RequestCount(), before + 5);
    EXPECT_EQ(id, 40);
    EXPECT_STREQ(name, "xy");
    EXPECT_EQ(nameIndicator, 2);

    // A failed row followed by more bytes breaks the contract, after its values were stored: an
    // ODBC error, and the rest of the block goes.
    script.Answer(Cat({Row(SQL_ERROR, {{1, 4, Le<std::int32_t>(30)}}), Row(0, {})}));
    // The failed row's value 30 is stored before the trailing bytes are refused. Then the rest of
    // the block is dropped, so the next fetch asks the server again.
    EXPECT_EQ(bridge->Fetch(stmt), SQL_ERROR);
    EXPECT_EQ(Unreadable(*bridge, SQL_HANDLE_STMT, stmt), kLine667);
    EXPECT_EQ(id, 30);
    script.Answer(Row(SQL_NO_DATA, {}));
    EXPECT_EQ(bridge->Fetch(stmt), SQL_NO_DATA);
    // A part that does not end its block breaks the contract too.
    script.Answer(Cat({Row(kRowGoesOn, {}), Row(0, {})}));
    // Here the contract breaks because a continuing part is followed by more bytes in the same
    // block.
    EXPECT_EQ(bridge->Fetch(stmt), SQL_ERROR);
    EXPECT_EQ(Unreadable(*bridge, SQL_HANDLE_STMT, stmt), kLine667);
}

TEST(ShmBackEnd, TheBlockIsEmptiedByEveryCallThatEndsItsResult)
{
    struct Case
    {
        const char* name;
        std::function<SQLRETURN(ZnOdbcShmBackEnd&, ZnOdbcHandle)> call;
    };
    const Case cases[] = {
        {"SQL_CLOSE",
         [](auto& b, auto s) {
             return b.FreeStmt(s, SQL_CLOSE);
         }},
        {"MoreResults",
         [](auto& b, auto s) {
             return b.MoreResults(s);
         }},
        {"ExecDirect",
         [](auto& b, auto s) {
             return b.ExecDirectW(s, const_cast<SQLWCHAR*>(AsSqlWChar(u"select 2")), SQL_NTS);
         }},
        {"Prepare",
         [](auto& b, auto s) {
             return b.PrepareW(s, const_cast<SQLWCHAR*>(AsSqlWChar(u"select 2")), SQL_NTS);
         }},
        {"Cancel",
         [](auto& b, auto s) {
             return b.Cancel(s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBridge bridge;
        auto& script = *bridge.script;
        const auto stmt = bridge.Statement(3);
        SQLINTEGER id = 0;
        ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_LONG, &id, 4, nullptr), SQL_SUCCESS);
        // A block of two rows. After the first fetch, one row is still kept locally.
        script.Answer(Cat({Row(0, {{1, 4, Le<std::int32_t>(1)}}), Row(0, {{1, 4, Le<std::int32_t>(2)}})}));
        ASSERT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);
        // An execution is answered by a row, so ExecDirect needs its own scripted answer. The
        // other calls take the default return code 0.
        if (c.name == std::string("ExecDirect"))
            script.Answer(Row(0, {}));
        EXPECT_EQ(c.call(*bridge, stmt), SQL_SUCCESS);
        script.Answer(Cat({Row(0, {{1, 4, Le<std::int32_t>(7)}})}));
        const auto before = script.RequestCount();
        EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);
        // Had the leftover row survived the call, this fetch would have returned 2 without sending
        // anything. A new request and the value 7 show that the block was emptied.
        EXPECT_EQ(script.RequestCount(), before + 1);
        EXPECT_EQ(id, 7);
    }
}

// The answers that follow an execution's response: each request (kind and record) and its
// response record.
Bytes Answers(std::initializer_list<std::pair<Bytes, Bytes>> answers)
{
    // A 4-byte answer count, then each pair as the 4-byte length and bytes of the request it
    // answers, followed by the 4-byte length and bytes of the response.
    Bytes all = Le(static_cast<std::uint32_t>(answers.size()));
    for (const auto& [asked, answer] : answers)
        all = Cat({all, Le(static_cast<std::uint32_t>(asked.size())), asked,
                   Le(static_cast<std::uint32_t>(answer.size())), answer});
    return all;
}

// A statement executed with the answers of a one-column result: its row count, its column
// count, the column's name for a 64-character buffer and its display size.
struct DescribedStatement
{
    // The default answers are exactly the requests Describe makes later: row count, column count,
    // the name of column 1 for a 64-unit buffer, and its display size.
    explicit DescribedStatement(ScriptedBridge& b, std::int16_t rc = SQL_SUCCESS, Bytes answers = {})
        : bridge(b), stmt(b.Statement(3))
    {
        if (answers.empty())
            answers = Answers(
                {{Asked(Kind::RowCount, HandleRequest{3}), Wire(RowCountResponse{0, -1})},
                 {Asked(Kind::NumResultCols, HandleRequest{3}), Wire(ColumnCountResponse{0, 1})},
                 {Asked(Kind::DescribeColW, HandleItemLengthRequest{3, 1, 64}),
                  Wire(DescribeColResponse<WideUnits>{0, {u'v', 0}, 1, SQL_INTEGER, 10, 0, 1})},
                 {Asked(Kind::ColAttributesW, HandleThreeFieldsRequest{3, 1, SQL_COLUMN_DISPLAY_SIZE, 0}),
                  Wire(ColAttributeResponse{0, {}, 0, 11})}});
        // The execution's response is a row with the given code and no output entries, followed by
        // the answers.
        b.script->Answer(Cat({Row(rc, {}), answers}));
        EXPECT_EQ(b->ExecDirectW(stmt, const_cast<SQLWCHAR*>(AsSqlWChar(u"select 1 as v")), SQL_NTS), rc);
    }
    template <typename Record> static Bytes Asked(Kind kind, const Record& record)
    {
        return RequestBytes(kind, record);
    }
    // The calls a result's reader makes before its rows; true when they went out as requests.
    bool Describe()
    {
        const auto before = bridge.script->RequestCount();
        SQLLEN count = 0, display = 0;
        SQLSMALLINT columns = 0, nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLWCHAR name[64] = {};
        // Whatever is not answered by the execution is answered by the server alike.
        bridge.script->Answer(Wire(RowCountResponse{0, -1}));
        bridge.script->Answer(Wire(ColumnCountResponse{0, 1}));
        bridge.script->Answer(Wire(ColumnCountResponse{0, 1}));
        bridge.script->Answer(Wire(DescribeColResponse<WideUnits>{0, {u'v', 0}, 1, SQL_INTEGER, 10, 0, 1}));
        bridge.script->Answer(Wire(ColAttributeResponse{0, {}, 0, 11}));
        EXPECT_EQ(bridge->RowCount(stmt, &count), SQL_SUCCESS);
        EXPECT_EQ(bridge->NumResultCols(stmt, &columns), SQL_SUCCESS);
        EXPECT_EQ(bridge->NumResultCols(stmt, &columns), SQL_SUCCESS);
        EXPECT_EQ(bridge->DescribeColW(stmt, 1, name, 64, &nameLength, &type, &size, &digits, &nullable),
                  SQL_SUCCESS);
        EXPECT_EQ(bridge->ColAttributesW(stmt, 1, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display),
                  SQL_SUCCESS);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(columns, 1);
        EXPECT_EQ(std::u16string(AsChar16(name)), u"v");
        EXPECT_EQ(nameLength, 1);
        EXPECT_EQ(type, SQL_INTEGER);
        EXPECT_EQ(size, 10u);
        EXPECT_EQ(display, 11);
        // True when any of the five calls reached the server.
        const bool sent = bridge.script->RequestCount() != before;
        std::lock_guard lock(bridge.script->mutex);
        bridge.script->answers.clear();
        return sent;
    }

    ScriptedBridge& bridge;
    ZnOdbcHandle stmt;
};

TEST(ShmBackEnd, AnExecutionAsksForWhatTheProgramAskedOfTheLastResultsColumns)
{
    ScriptedBridge bridge;
    {
        DescribedStatement first(bridge);
        const auto request = bridge.script->LastRequest();
        // The record right after the first kind. The first execution carries only 1024, because
        // nothing had been described before it.
        EXPECT_EQ(Bytes(request.begin() + 4, request.begin() + 13), Wire(DescribedExecutionRequest{1024}));
        first.Describe();
    }
    DescribedStatement second(bridge);
    const auto request = bridge.script->LastRequest();
    EXPECT_EQ(Bytes(request.begin() + 4, request.begin() + 13),
              Wire(DescribedExecutionRequest{1024, 3, 64, SQL_COLUMN_DISPLAY_SIZE, 0}));
}

TEST(ShmBackEnd, TheAnswersOfAnExecutionServeTheCallsThatReadItsResult)
{
    {
        // A result's reader: executing, describing, binding, fetching, unbinding and asking for
        // more results are five requests, not ten.
        ScriptedBridge bridge;
        DescribedStatement statement(bridge);
        const auto stmt = statement.stmt;
        const auto before = bridge.script->RequestCount();
        // False: every describing call was served by the answers that came with the execution.
        EXPECT_FALSE(statement.Describe());
        SQLINTEGER value = 0;
        ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_LONG, &value, 4, nullptr), SQL_SUCCESS);
        bridge.script->Answer(Cat({Row(0, {{1, 4, Le<std::int32_t>(1)}}), Row(SQL_NO_DATA, {})}));
        EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(bridge->Fetch(stmt), SQL_NO_DATA);
        EXPECT_EQ(bridge->FreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
        bridge.script->Answer(Wire(ReturnCodeResponse{SQL_NO_DATA}));
        EXPECT_EQ(bridge->MoreResults(stmt), SQL_NO_DATA);
        // Four requests after the execution: bind, one fetch for the two-row block, unbind, and
        // MoreResults.
        EXPECT_EQ(bridge.script->RequestCount(), before + 4);
    }
    // Calls that may change what the answers say, or that fail, leave the next reading to the
    // server; binding and unbinding leave them.
    struct Case
    {
        const char* name;
        std::function<void(ScriptedBridge&, ZnOdbcHandle)> call;
        bool kept;
    };
    const auto answer = [](ScriptedBridge& b, std::int16_t rc) {
        b.script->Answer(Wire(ReturnCodeResponse{rc}));
    };
    // A column bound, the server answering with the return code.
    const auto bindAnswered = [&](std::int16_t rc) {
        return [&, rc](ScriptedBridge& b, ZnOdbcHandle s) {
            // Static, so the bound address stays valid after the lambda returns and while later
            // fetches may still store into it.
            static SQLINTEGER v;
            answer(b, rc);
            b->BindCol(s, 1, SQL_C_LONG, &v, 4, nullptr);
        };
    };
    // kept says whether the execution's answers still serve Describe after the call. false means
    // Describe must reach the server.
    const Case cases[] = {
        {"a bound column", bindAnswered(SQL_SUCCESS), true},
        {"SQL_UNBIND",
         [&](auto& b, auto s) {
             answer(b, 0);
             b->FreeStmt(s, SQL_UNBIND);
         },
         true},
        {"a diagnostic",
         [&](auto& b, auto s) {
             b.script->Answer(Wire(ErrorResponse<WideUnits>{SQL_NO_DATA, {}, 0, {}, 0}));
             SQLWCHAR st[6];
             b->GetDiagRecW(SQL_HANDLE_STMT, s, 1, st, nullptr, nullptr, 0, nullptr);
         },
         true},
        {"a column bound with information", bindAnswered(SQL_SUCCESS_WITH_INFO), false},
        {"a failed name",
         [&](auto& b, auto s) {
             b.script->Answer(Wire(DescribeColResponse<WideUnits>{SQL_ERROR, {}, 0, 0, 0, 0, 0}));
             SQLWCHAR n[8];
             b->DescribeColW(s, 1, n, 8, nullptr, nullptr, nullptr, nullptr, nullptr);
         },
         false},
        {"SQL_CLOSE",
         [&](auto& b, auto s) {
             answer(b, 0);
             b->FreeStmt(s, SQL_CLOSE);
         },
         false},
        {"MoreResults",
         [&](auto& b, auto s) {
             answer(b, SQL_NO_DATA);
             b->MoreResults(s);
         },
         false},
        {"Cancel",
         [&](auto& b, auto s) {
             answer(b, 0);
             b->Cancel(s);
         },
         false},
        {"a fetch",
         [&](auto& b, auto s) {
             b.script->Answer(Row(SQL_NO_DATA, {}));
             b->Fetch(s);
         },
         false},
        {"Prepare",
         [&](auto& b, auto s) {
             answer(b, 0);
             b->PrepareW(s, const_cast<SQLWCHAR*>(AsSqlWChar(u"x")), SQL_NTS);
         },
         false},
        {"a catalogue",
         [&](auto& b, auto s) {
             answer(b, 0);
             b->TablesW(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
         },
         false},
        {"the transaction's end",
         [&](auto& b, auto) {
             answer(b, 0);
             b->EndTran(SQL_HANDLE_DBC, {1}, SQL_COMMIT);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBridge bridge;
        DescribedStatement statement(bridge);
        c.call(bridge, statement.stmt);
        // Describe reaches the server exactly when the call dropped the kept answers.
        EXPECT_EQ(statement.Describe(), !c.kept);
    }
    // Answers that came with anything but SQL_SUCCESS, or that are cut short, are not kept; the
    // execution's own response stands.
    const auto rowCount = DescribedStatement::Asked(Kind::RowCount, HandleRequest{3});
    const std::pair<const char*, std::function<void(ScriptedBridge&)>> executions[] = {
        {"with information",
         [](ScriptedBridge& b) {
             // An execution answered with SQL_SUCCESS_WITH_INFO keeps none of its answers.
             DescribedStatement s(b, SQL_SUCCESS_WITH_INFO);
             EXPECT_TRUE(s.Describe());
         }},
        {"an answer with information",
         [&](ScriptedBridge& b) {
             // A single answer whose own code is 1 is not kept, so the row count goes to the
             // server.
             DescribedStatement s(b, SQL_SUCCESS, Answers({{rowCount, Wire(RowCountResponse{1, -1})}}));
             EXPECT_TRUE(s.Describe());
         }},
        {"cut short",
         [&](ScriptedBridge& b) {
             DescribedStatement s(b, SQL_SUCCESS,
                                  Cat({Le<std::uint32_t>(2), Le<std::uint32_t>(4), rowCount}));
             EXPECT_TRUE(s.Describe());
         }},
    };
    for (const auto& [name, run] : executions) {
        SCOPED_TRACE(name);
        ScriptedBridge bridge;
        run(bridge);
    }
}

TEST(ShmBackEnd, ColumnBindingEdges)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);

    // An indicator-only binding stores the indicator and nothing else.
    SQLLEN indicator = 0;
    ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_CHAR, nullptr, 50, &indicator), SQL_SUCCESS);
    // The null buffer travels as buffer length 0 in the binding record, not the 50 that was
    // passed.
    EXPECT_EQ(script.LastRequest(), (Bytes{14, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0}));
    // The entry has indicator 12 and no data bytes. Only the indicator is stored.
    script.Answer(Row(0, {{1, 12, {}}}));
    EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(indicator, 12);
    // Both null unbinds the column.
    ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
    script.Answer(Row(0, {}));
    // With the column unbound, a row without entries is accepted.
    EXPECT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);

    // Bindings whose lengths add up to more than one response carries are taken: rows travel
    // with their actual data, in parts when needed. A single buffer longer than that cannot
    // travel and is refused, and nothing is sent.
    std::vector<char> half(ScriptedBridge::kChannelSize / 2);
    ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_CHAR, half.data(), half.size(), nullptr), SQL_SUCCESS);
    ASSERT_EQ(bridge->BindCol(stmt, 2, SQL_C_CHAR, half.data(), half.size(), nullptr), SQL_SUCCESS);
    ASSERT_EQ(bridge->BindCol(stmt, 3, SQL_C_CHAR, half.data(), half.size(), nullptr), SQL_SUCCESS);
    const auto sent = script.RequestCount();
    std::vector<char> whole(ScriptedBridge::kChannelSize);
    // A single buffer of the whole channel exceeds the one-column row limit of 65536 - 24, so it
    // is refused without a request.
    EXPECT_EQ(bridge->BindCol(stmt, 4, SQL_C_CHAR, whole.data(), whole.size(), nullptr), SQL_ERROR);
    EXPECT_EQ(script.RequestCount(), sent);
    const auto [state, message] = Diagnostic(*bridge, SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(state, u"HY090");
    EXPECT_THAT(WideToUtf8(message), HasSubstr("larger than one bridge response can carry"));
    // A buffer exactly at GetMaxRowSize(1), which is 65512 bytes, is accepted.
    EXPECT_EQ(bridge->BindCol(stmt, 4, SQL_C_CHAR, whole.data(), *bridge->GetMaxRowSize(1), nullptr),
              SQL_SUCCESS);

    // A negative buffer length is a broken contract and sends nothing.
    EXPECT_EQ(ThrownText<std::runtime_error>(
                  [&] { bridge->BindCol(stmt, 3, SQL_C_CHAR, half.data(), -1, nullptr); }),
              "-1 is out of range: < 0");
}

TEST(ShmBackEnd, TheStatementTable)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto a = bridge.Statement(3, 1);
    const auto b = bridge.Statement(4, 2);
    char text[4] = "old";
    ASSERT_EQ(bridge->BindParameter(a, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, text, 4, nullptr),
              SQL_SUCCESS);

    // A number handed out again is a fresh statement: the old parameter is not sent.
    EXPECT_EQ(bridge.Statement(3, 2).value, 3u);
    script.Answer(Row(0, {}));
    EXPECT_EQ(bridge->ExecDirectA(a, reinterpret_cast<SQLCHAR*>(text), 3), SQL_SUCCESS);
    const auto request = script.LastRequest();
    // The executed request ends with a parameter count of 0.
    EXPECT_EQ(Bytes(request.end() - 4, request.end()), Le<std::uint32_t>(0));

    // A failed disconnect removes nothing; a successful one the connection's statements only.
    script.Answer(Wire(ReturnCodeResponse{SQL_ERROR}));
    // The failed disconnect keeps connection 2's statements: b still fetches normally.
    EXPECT_EQ(bridge->Disconnect({2}), SQL_ERROR);
    script.Answer(Row(SQL_NO_DATA, {}));
    EXPECT_EQ(bridge->Fetch(b), SQL_NO_DATA);
    // Both a and b are removed, because number 3 now belongs to connection 2 as well.
    EXPECT_EQ(bridge->Disconnect({2}), SQL_SUCCESS);
    EXPECT_EQ(bridge->Fetch(a), SQL_INVALID_HANDLE);
    EXPECT_EQ(bridge->Fetch(b), SQL_INVALID_HANDLE);

    // SQL_INVALID_HANDLE for any option removes the entry; SQL_DROP removes it on success.
    const auto c = bridge.Statement(5);
    script.Answer(Wire(ReturnCodeResponse{SQL_INVALID_HANDLE}));
    // A server answer of SQL_INVALID_HANDLE removes the entry even for SQL_UNBIND.
    EXPECT_EQ(bridge->FreeStmt(c, SQL_UNBIND), SQL_INVALID_HANDLE);
    EXPECT_EQ(bridge->Fetch(c), SQL_INVALID_HANDLE);
    const auto d = bridge.Statement(6);
    // No answer is scripted, so the default code 0 lets SQL_DROP succeed and remove the entry.
    EXPECT_EQ(bridge->FreeStmt(d, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(bridge->Fetch(d), SQL_INVALID_HANDLE);
    // A failed allocation adds nothing.
    script.Answer(Wire(NewHandleResponse{SQL_ERROR, 0}));
    ZnOdbcHandle none{};
    // The failed allocation leaves the caller's handle at 0, which is not in the table.
    EXPECT_EQ(bridge->AllocStmt({1}, &none), SQL_ERROR);
    EXPECT_EQ(bridge->Fetch(none), SQL_INVALID_HANDLE);
}

TEST(ShmBackEnd, ADeadServerIsAnOdbcErrorAndARestartClearsTheStatementTable)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);
    SQLINTEGER id = 0;
    ASSERT_EQ(bridge->BindCol(stmt, 1, SQL_C_LONG, &id, 4, nullptr), SQL_SUCCESS);

    // The server's thread ends without answering.
    script.Die();
    EXPECT_EQ(bridge->RowCount(stmt, nullptr), SQL_ERROR);
    auto [state, message] = Diagnostic(*bridge, SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(state, u"08S01");
    EXPECT_THAT(WideToUtf8(message),
                HasSubstr("The bridge server for 32-bit data sources cannot be reached"));

    // The server itself ends: the next request finds it gone and starts another.
    bridge.servers->Latest()->Kill();
    EXPECT_EQ(bridge->RowCount(stmt, nullptr), SQL_ERROR);
    // Two servers have now been created: the killed one and its replacement.
    EXPECT_EQ(bridge.servers->Count(), 2u);
    // The new server's handles are not the old one's: the statement's state is gone, and the
    // statement is never asked of the new server. Its requests fail with the end's reason, which
    // stays its diagnostic; once that is taken, its diagnostic calls find nothing.
    EXPECT_EQ(bridge->Fetch(stmt), SQL_INVALID_HANDLE);
    const auto sent = script.RequestCount();
    // The request fails without reaching the new server, as the count check below shows. The 08S01
    // record stays attached to the statement.
    EXPECT_EQ(bridge->RowCount(stmt, nullptr), SQL_ERROR);
    EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_STMT, stmt).first, u"08S01");
    SQLWCHAR taken[200] = {};
    EXPECT_EQ(bridge->ErrorW({}, {}, stmt, nullptr, nullptr, taken, 200, nullptr), SQL_SUCCESS);
    EXPECT_THAT(WideToUtf8(AsChar16(taken)), HasSubstr("cannot be reached"));
    // The ODBC 2 call hands the record out once; the second call finds nothing.
    EXPECT_EQ(bridge->ErrorW({}, {}, stmt, nullptr, nullptr, taken, 200, nullptr), SQL_NO_DATA);
    EXPECT_EQ(bridge->FreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    // Dropping the old statement is handled locally as well.
    EXPECT_EQ(script.RequestCount(), sent);
    // The new server's numbers are above every number the old one gave out.
    const auto fresh = bridge.Statement(5, 4);

    // A server answering with its error text.
    script.serverError = "driver crashed";
    // The scripted error replaces the response and becomes an HY000 record that carries its text.
    EXPECT_EQ(bridge->NumResultCols(fresh, nullptr), SQL_ERROR);
    EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_STMT, fresh),
              std::make_pair(std::u16string(u"HY000"),
                             std::u16string(u"The bridge server failed: driver crashed")));

    // A malformed response is an ODBC error too.
    script.Answer({0, 0});
    EXPECT_EQ(bridge->RowCount(fresh, nullptr), SQL_ERROR);
    EXPECT_EQ(Unreadable(*bridge, SQL_HANDLE_STMT, fresh), kRead149);

    // Dropping a statement whose server thread has gone succeeds: it went with the thread.
    script.Die();
    // The drop reaches a dying thread, and still succeeds and removes the statement.
    EXPECT_EQ(bridge->FreeStmt(fresh, SQL_DROP), SQL_SUCCESS);
    SQLWCHAR after[8] = {};
    script.Answer(Wire(ErrorResponse<WideUnits>{SQL_NO_DATA, {}, 0, {}, 0}));
    // The next diagnostic call gets the scripted SQL_NO_DATA, so no record was left behind by the
    // drop.
    EXPECT_EQ(bridge->GetDiagRecW(SQL_HANDLE_STMT, fresh, 1, nullptr, nullptr, after, 8, nullptr),
              SQL_NO_DATA);
}

// Whatever a server answers, the call gives an ODBC result: a bare failure code (what a server
// answers for a handle it does not know) is that code; a record cut short, or one of another
// kind, is read as far as it goes or refused with an ODBC error.
TEST(ShmBackEnd, EveryAnswerIsAnOdbcResult)
{
    ScriptedBridge bridge;
    auto& script = *bridge.script;
    const auto stmt = bridge.Statement(3);
    const ZnOdbcHandle dbc{1};
    SQLWCHAR text[64] = {};
    SQLSMALLINT length = 0, small = 0;
    SQLINTEGER native = 0;
    SQLLEN count = 0;
    SQLULEN size = 0;
    ZnOdbcHandle handle{};
    SQLWCHAR sql[] = {'s', 0};
    struct Call
    {
        const char* name;
        SQLSMALLINT ownerKind;
        ZnOdbcHandle owner;
        std::function<SQLRETURN()> call;
    };
    // Each call names the handle that receives its diagnostics, so refusals are read from the
    // right handle.
    const Call calls[] = {
        {"ErrorW", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->ErrorW({}, {}, stmt, text, &native, text + 8, 50, &length);
         }},
        {"GetDiagRecW", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->GetDiagRecW(SQL_HANDLE_STMT, stmt, 1, text, &native, text + 8, 50, &length);
         }},
        {"GetDiagFieldW", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->GetDiagFieldW(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_MESSAGE_TEXT, text, 100,
                                          &length);
         }},
        {"AllocStmt", SQL_HANDLE_DBC, dbc,
         [&] {
             return bridge->AllocStmt(dbc, &handle);
         }},
        {"DescribeColW", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->DescribeColW(stmt, 1, text, 64, &length, &small, &size, &small, &small);
         }},
        {"DescribeParam", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->DescribeParam(stmt, 1, &small, &size, &small, &small);
         }},
        {"ColAttributesW", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->ColAttributesW(stmt, 1, SQL_DESC_LABEL, text, 128, &length, &count);
         }},
        {"GetInfoW", SQL_HANDLE_DBC, dbc,
         [&] {
             return bridge->GetInfoW(dbc, SQL_DBMS_NAME, text, 128, &length);
         }},
        {"RowCount", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->RowCount(stmt, &count);
         }},
        {"NumResultCols", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->NumResultCols(stmt, &small);
         }},
        {"ExecDirectW", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->ExecDirectW(stmt, sql, SQL_NTS);
         }},
        {"GetData", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->GetData(stmt, 1, SQL_C_WCHAR, text, 128, &count);
         }},
        {"Fetch", SQL_HANDLE_STMT, stmt,
         [&] {
             return bridge->Fetch(stmt);
         }},
    };
    // Responses of other kinds than the calls expect, among them a long bytes value, a long text,
    // a row, and a lone 0xFF byte. Each must be read as far as it goes or refused, and never
    // thrown out of the call.
    const Bytes others[] = {
        Wire(NewHandleResponse{0, 7}),
        Wire(ErrorResponse<WideUnits>{0, {u'4', u'2', u'0', u'0', u'0', 0}, 1, {u'x', 0}, 1}),
        Wire(DescribeColResponse<NarrowUnits>{0, {'n', 0}, 1, SQL_INTEGER, 4, 0, 0}),
        Wire(VariantResponse<std::int16_t>{0, Variant(VariantValue::Bytes, 0, {}, Bytes(300, 'b')), 300}),
        Wire(DataSourceResponse{0, WideUnits(100, u'd'), 99, {0}, 0}),
        Wire(RowCountResponse{1, -1}),
        Row(0, {{1, 4, Le<std::int32_t>(5)}}),
        Bytes{0xFF},
    };
    // A request that answers with its code alone and leaves the statement's block: the
    // diagnostic of the call before goes with it.
    const auto clear = [&] {
        return bridge->SetStmtAttrW(stmt, SQL_ATTR_METADATA_ID, nullptr, 0);
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        // Reading a value needs the last row of a block.
        script.Answer(Row(0, {}));
        ASSERT_EQ(bridge->Fetch(stmt), SQL_SUCCESS);

        script.Answer(Wire(ReturnCodeResponse{SQL_INVALID_HANDLE}));
        // A bare failure code is returned as the call's result, with nothing else read.
        EXPECT_EQ(c.call(), SQL_INVALID_HANDLE);
        script.Answer(Wire(ReturnCodeResponse{SQL_NO_DATA}));
        EXPECT_EQ(c.call(), SQL_NO_DATA);
        // A success with nothing after its code.
        script.Answer(Wire(ReturnCodeResponse{SQL_SUCCESS}));
        // A success code with nothing after it cannot be read, so the call fails with the read
        // precondition text.
        EXPECT_EQ(c.call(), SQL_ERROR);
        EXPECT_EQ(Unreadable(*bridge, c.ownerKind, c.owner), kRead149);
        for (const auto& other : others) {
            // Clearing before each answer removes the previous diagnostic and the statement's
            // block. Otherwise one answer's leftovers would shape the next.
            ASSERT_EQ(clear(), SQL_SUCCESS);
            script.Answer(other);
            EXPECT_NO_THROW(c.call());
        }
        // Every queued answer was consumed, so each call did send exactly one request per answer.
        EXPECT_EQ(script.AnswersLeft(), 0u) << "every answer was asked for";
    }
}

TEST(ShmBackEnd, AServerThatCannotStartLeavesHandlesThatFailReadably)
{
    ScriptedBridge bridge;
    // The fake factory fails every start with this text until it is cleared.
    bridge.servers->failure = "CreateProcess failed: 2";
    ZnOdbcHandle env{};
    ZnOdbcHandle dbc{};
    // Allocation does not need a started server: it succeeds with information, and the start
    // failure is recorded.
    EXPECT_EQ(bridge->AllocEnv(&env), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(bridge->AllocConnect(env, &dbc), SQL_SUCCESS_WITH_INFO);
    // The connect then fails with 08S01, and the factory's text follows the unreachable-server
    // message.
    EXPECT_EQ(bridge->ConnectW(dbc, AsSqlWChar(u"Old"), nullptr, nullptr), SQL_ERROR);
    const auto expected = std::make_pair(
        std::u16string(u"08S01"), std::u16string(u"The bridge server for 32-bit data sources cannot be "
                                                 u"reached: CreateProcess failed: 2"));
    EXPECT_EQ(Diagnostic(*bridge, SQL_HANDLE_DBC, dbc), expected);
    SQLWCHAR name[8];
    // Listing data sources on the environment fails as well.
    EXPECT_EQ(bridge->DataSourcesW(env, SQL_FETCH_FIRST, name, 8, nullptr, name, 8, nullptr), SQL_ERROR);
    // The ODBC 2 call hands the record out once.
    SQLWCHAR message[200] = {};
    EXPECT_EQ(bridge->ErrorW({}, dbc, {}, nullptr, nullptr, message, 200, nullptr), SQL_SUCCESS);
    EXPECT_EQ(bridge->ErrorW({}, dbc, {}, nullptr, nullptr, message, 200, nullptr), SQL_NO_DATA);
    // Freeing handles from a server that never started still succeeds.
    EXPECT_EQ(bridge->FreeConnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(bridge->FreeEnv(env), SQL_SUCCESS);

    // Once the server can start, the back end uses it.
    bridge.servers->failure.clear();
    bridge.script->Answer(Wire(NewHandleResponse{0, 1}));
    EXPECT_EQ(bridge->AllocEnv(&env), SQL_SUCCESS);
    EXPECT_EQ(env.value, 1u);
}

TEST(ShmBackEnd, TheDispatcherServes32BitDataSourcesThroughIt)
{
    auto dispatcher = ZnOdbcDispatcher::CreateDefault();
    // The 32-bit back end found by the dispatcher is a shared-memory one.
    EXPECT_NE(dynamic_cast<ZnOdbcShmBackEnd*>(&dispatcher.FindBackEnd(Architecture::Bits32)), nullptr);
    EXPECT_EQ(dispatcher.GetNativeArchitecture(), Architecture::Bits64);
    // Beside this test lies only the 64-bit server: a 32-bit list is empty and a connect fails readably.
    EXPECT_TRUE(dispatcher.GetDataSources(Architecture::Bits32).empty());
    ZnOdbcDispatcher::Identifier env = 0, dbc = 0;
    dispatcher.AllocEnv(&env);
    dispatcher.AllocConnect(env, &dbc);
    EXPECT_EQ(
        dispatcher.Connect(dbc, AsSqlWChar(u"Any"), AsSqlWChar(u""), AsSqlWChar(u""), Architecture::Bits32),
        SQL_ERROR);
    SQLWCHAR message[200] = {};
    ASSERT_EQ(dispatcher.GetDiagRecW(SQL_HANDLE_DBC, dbc, 1, nullptr, nullptr, message, 200, nullptr),
              SQL_SUCCESS);
    // The connect failure's message is the fixed not-installed text for 32 bits.
    EXPECT_EQ(std::u16string(AsChar16(message)), ZnOdbcShmBackEnd::NotInstalledMessage(Architecture::Bits32));
    dispatcher.FreeConnect(dbc);
    dispatcher.FreeEnv(env);
}

TEST(ShmBackEnd, ConstructingStartsNoProcessAndTheRealServerIsReached)
{
    {
        // The 64-bit test server (an echo) lies beside this test.
        ZnOdbcShmBackEnd backEnd(Architecture::Bits64);
        EXPECT_TRUE(backEnd.IsServerAvailable());
        // Constructing the back end and checking availability start no child process.
        EXPECT_EQ(ChildCount(), 0u);
        // The echo answers the kind 4 request with the environment number's low half as return code.
        EXPECT_EQ(backEnd.FreeEnv({0x00070000}), 0);
        // That first request started exactly one server process.
        EXPECT_EQ(ChildCount(), 1u);
    }
    // Destroying the back end ends its server.
    EXPECT_EQ(ChildCount(), 0u);
}

} // namespace
