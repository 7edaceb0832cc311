#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The records of the requests and responses on a per-thread bridge channel. Each record is
// written by its Write and read back by its Read, field by field in wire order.
namespace Zentrova::Bridge {

// Request kinds of the per-thread channels.
enum class Kind : std::uint32_t
{
    ErrorA = 0,
    ErrorW = 1,
    GetInfoA = 2,
    GetInfoW = 3,
    FreeEnv = 4,
    FreeConnect = 5,
    AllocEnv = 6,
    AllocConnect = 7,
    ConnectW = 8,
    Disconnect = 9,
    FreeStmt = 10,
    DataSourcesW = 12,
    AllocStmt = 13,
    BindCol = 14,
    RowCount = 15,
    MoreResults = 16,
    ColumnsA = 17,
    ColumnsW = 18,
    Cancel = 19,
    NumResultCols = 20,
    DescribeParam = 21,
    PrepareW = 22,
    ColAttributesW = 23,
    DescribeColA = 24,
    DescribeColW = 25,
    TablesW = 26,
    GetDiagRecA = 27,
    GetDiagRecW = 28,
    GetDiagFieldA = 29,
    GetDiagFieldW = 30,
    SetConnectOptionW = 31,
    SetStmtAttrW = 32,
    ExecDirectA = 33,
    ExecDirectW = 34,
    BindParameter = 35,
    EndTran = 36,
    GetConnectAttrW = 37,
    SetConnectAttrW = 38,
    FetchBlock = 39,
    // Reads (a part of) one column of the server's current row.
    GetData = 40,
    // An execution (kind 33 or 34) that carries with its response the answers to the calls that
    // read its result's description (DescribedExecutionRequest).
    DescribedExecution = 41,
};

using NarrowUnits = std::vector<std::uint8_t>;
using WideUnits = std::vector<char16_t>;

// A text argument as it travels: null pointer or an unusable length gives an empty vector;
// SQL_NTS (-3) the text up to its NUL; n >= 0 the first n units. Present texts end in one NUL.
NarrowUnits NarrowTextArgument(const unsigned char* text, std::int64_t length);
WideUnits WideTextArgument(const char16_t* text, std::int64_t length);

void WriteUnits(BufferView& view, const NarrowUnits& units);
void WriteUnits(BufferView& view, const WideUnits& units);
template <typename Units> Units ReadUnits(BufferView& view);

// Column or parameter number, the buffer length saturated to int32, and the C type.
struct BindingInfo
{
    std::uint16_t number = 0;
    std::int32_t bufferLength = 0;
    std::int16_t cType = 0;

    static BindingInfo Make(std::uint16_t number, std::int64_t bufferLength, std::int16_t cType);
    void Write(BufferView& view) const;
    static BindingInfo Read(BufferView& view);
    bool operator==(const BindingInfo&) const = default;
};

// A typed ODBC value; the fields a type does not use travel empty.
struct VariantValue
{
    enum Type : std::uint32_t
    {
        Int16 = 0,
        Int32 = 1,
        UInt32 = 2,
        Bytes = 3,
        Text = 4,
    };
    std::uint32_t type = Int16;
    std::int64_t integer = 0;
    std::vector<std::uint8_t> bytes;
    std::u16string text;

    void Write(BufferView& view) const;
    static VariantValue Read(BufferView& view);
};

// Requests (the record after the kind).

// Kinds 4, 5, 7, 9, 13, 15, 16, 19, 20 and 39.
struct HandleRequest
{
    std::int32_t handle = 0;
    void Write(BufferView& view) const;
    static HandleRequest Read(BufferView& view);
};

// Kinds 0 and 1: each handle absent when the caller's is 0.
struct ErrorRequest
{
    std::optional<std::int32_t> env;
    std::optional<std::int32_t> dbc;
    std::optional<std::int32_t> stmt;
    std::int16_t messageBufferLength = 0;
    void Write(BufferView& view) const;
    static ErrorRequest Read(BufferView& view);
};

// Kinds 2, 3, 24 and 25: handle, a uint16 (information type or column) and a buffer length.
struct HandleItemLengthRequest
{
    std::int32_t handle = 0;
    std::uint16_t item = 0;
    std::int16_t bufferLength = 0;
    void Write(BufferView& view) const;
    static HandleItemLengthRequest Read(BufferView& view);
};

// Kind 8.
struct ConnectRequest
{
    std::int32_t dbc = 0;
    WideUnits dsn;
    WideUnits user;
    WideUnits authentication;
    void Write(BufferView& view) const;
    static ConnectRequest Read(BufferView& view);
};

// Kinds 10 and 21: handle and option or parameter number.
struct HandleNumberRequest
{
    std::int32_t handle = 0;
    std::uint16_t number = 0;
    void Write(BufferView& view) const;
    static HandleNumberRequest Read(BufferView& view);
};

// Kinds 12 and 23: handle and three 16-bit fields.
struct HandleThreeFieldsRequest
{
    std::int32_t handle = 0;
    std::uint16_t first = 0;
    std::int16_t second = 0;
    std::int16_t third = 0;
    void Write(BufferView& view) const;
    static HandleThreeFieldsRequest Read(BufferView& view);
};

// Kind 14.
struct BindColRequest
{
    std::int32_t stmt = 0;
    std::uint16_t column = 0;
    std::int16_t cType = 0;
    BindingInfo binding;
    void Write(BufferView& view) const;
    static BindColRequest Read(BufferView& view);
};

// Kinds 17 (narrow), 18 and 26 (wide): statement and four texts.
template <typename Units> struct CatalogRequest
{
    std::int32_t stmt = 0;
    std::array<Units, 4> texts;
    void Write(BufferView& view) const;
    static CatalogRequest Read(BufferView& view);
};

// Kind 22.
struct PrepareRequest
{
    std::int32_t stmt = 0;
    WideUnits text;
    void Write(BufferView& view) const;
    static PrepareRequest Read(BufferView& view);
};

// Kinds 27 and 28.
struct DiagRecRequest
{
    std::int16_t handleType = 0;
    std::int32_t handle = 0;
    std::int16_t record = 0;
    std::int16_t messageBufferLength = 0;
    void Write(BufferView& view) const;
    static DiagRecRequest Read(BufferView& view);
};

// Kinds 29 and 30.
struct DiagFieldRequest
{
    std::int16_t handleType = 0;
    std::int32_t handle = 0;
    std::int16_t record = 0;
    std::int16_t identifier = 0;
    std::int16_t bufferLength = 0;
    void Write(BufferView& view) const;
    static DiagFieldRequest Read(BufferView& view);
};

// Kind 31.
struct SetConnectOptionRequest
{
    std::int32_t dbc = 0;
    std::uint16_t option = 0;
    VariantValue value;
    void Write(BufferView& view) const;
    static SetConnectOptionRequest Read(BufferView& view);
};

// Kinds 32 and 38.
struct SetAttributeRequest
{
    std::int32_t handle = 0;
    std::int32_t attribute = 0;
    VariantValue value;
    std::int32_t stringLength = 0;
    void Write(BufferView& view) const;
    static SetAttributeRequest Read(BufferView& view);
};

// Kinds 33 (narrow) and 34 (wide): statement and text; the bound-buffer list of the input
// parameters follows (ZnOdbcTypes.h).
template <typename Units> struct ExecDirectRequestHead
{
    std::int32_t stmt = 0;
    Units text;
    void Write(BufferView& view) const;
    static ExecDirectRequestHead Read(BufferView& view);
};

// Kind 35.
struct BindParameterRequest
{
    std::int32_t stmt = 0;
    std::uint16_t parameter = 0;
    std::int16_t ioType = 0;
    std::int16_t cType = 0;
    std::int16_t sqlType = 0;
    std::uint64_t columnSize = 0;
    std::int16_t decimalDigits = 0;
    BindingInfo binding;
    void Write(BufferView& view) const;
    static BindParameterRequest Read(BufferView& view);
};

// Kind 36.
struct EndTranRequest
{
    std::int16_t handleType = 0;
    std::int32_t handle = 0;
    std::int16_t completionType = 0;
    void Write(BufferView& view) const;
    static EndTranRequest Read(BufferView& view);
};

// Kind 37.
struct GetConnectAttrRequest
{
    std::int32_t dbc = 0;
    std::int32_t attribute = 0;
    std::int32_t bufferLength = 0;
    void Write(BufferView& view) const;
    static GetConnectAttrRequest Read(BufferView& view);
};

// Kind 40: the buffer length is the caller's, cut to what one response can carry.
struct GetDataRequest
{
    std::int32_t stmt = 0;
    std::uint16_t column = 0;
    std::int16_t cType = 0;
    std::int32_t bufferLength = 0;
    void Write(BufferView& view) const;
    static GetDataRequest Read(BufferView& view);
};

// Kind 41: what to describe of the result, then the execution's own request (its kind, 33 or
// 34, and that kind's record) up to the end. When the execution returns SQL_SUCCESS the server
// then answers, in this order, kind 15 and kind 20 for the statement, and for each column up to
// the given number kind 25 with the given name length and kind 23 with the given descriptor
// type and buffer length, each where its bit is set; it stops at the first call that does not
// return SQL_SUCCESS, whose answer is not sent (the client asks again and gets it with its
// diagnostics). The response is the execution's own; only when there are answers they follow
// it: a uint32 count, then for each the request it answers (kind and record, as a byte vector)
// and its response record (a byte vector).
struct DescribedExecutionRequest
{
    static constexpr std::uint8_t kNames = 1;
    static constexpr std::uint8_t kAttributes = 2;

    std::uint16_t columns = 0;
    std::uint8_t what = 0;
    std::int16_t nameLength = 0;
    std::uint16_t attribute = 0;
    std::int16_t attributeLength = 0;
    void Write(BufferView& view) const;
    static DescribedExecutionRequest Read(BufferView& view);
    bool operator==(const DescribedExecutionRequest&) const = default;
};

// A request payload as it travels (the kind, then the record) and a record alone, as bytes.
template <typename Record> std::vector<std::uint8_t> RecordBytes(const Record& record);
template <typename Record> std::vector<std::uint8_t> RequestBytes(Kind kind, const Record& record)
{
    struct KindAndRecord
    {
        Kind kind;
        const Record& record;
        void Write(BufferView& view) const
        {
            view.Write(static_cast<std::uint32_t>(kind));
            record.Write(view);
        }
    };
    return RecordBytes(KindAndRecord{kind, record});
}

// The bytes a record writer puts into a buffer as large as they need.
std::vector<std::uint8_t> WrittenBytes(const std::function<void(BufferView&)>& write);
template <typename Record> std::vector<std::uint8_t> RecordBytes(const Record& record)
{
    return WrittenBytes([&](BufferView& view) { record.Write(view); });
}

// The most bytes of a value one kind 40 response carries on a channel of the size: what the
// frame, the return code, the indicator and the byte count leave.
constexpr std::uint32_t GetDataRoom(std::uint32_t channelSize)
{
    constexpr std::uint32_t overhead = 8 + 2 + 8 + 4;
    return channelSize > overhead ? channelSize - overhead : 0;
}

// The return code of a row block's part of a row whose data is more than one response
// carries: the row's other values follow in the next block, under the row's own code.
constexpr std::int16_t kRowGoesOn = 0x7F00;

// Responses. Each begins with the return code as its 16-bit pattern, except the row block. A
// request the server refuses before the call (a handle it does not know) may be answered with
// the return code alone, whatever its kind; the client takes such a code, and any answer it
// cannot read is an ODBC error of the call, never the program's end.

// Kinds 4, 5, 8, 9, 10, 14, 16 to 19, 22, 26, 31, 32, 35, 36 and 38.
struct ReturnCodeResponse
{
    std::int16_t rc = 0;
    void Write(BufferView& view) const;
    static ReturnCodeResponse Read(BufferView& view);
};

// Kinds 6, 7 and 13.
struct NewHandleResponse
{
    std::int16_t rc = 0;
    std::int32_t handle = 0;
    void Write(BufferView& view) const;
    static NewHandleResponse Read(BufferView& view);
};

// Kinds 0 and 27 (narrow), 1 and 28 (wide): SQLSTATE of six units without a count.
template <typename Units> struct ErrorResponse
{
    std::int16_t rc = 0;
    std::array<typename Units::value_type, 6> sqlState{};
    std::int32_t nativeError = 0;
    Units message;
    std::int16_t messageLength = 0;
    void Write(BufferView& view) const;
    static ErrorResponse Read(BufferView& view);
};

// Kinds 2, 3, 29, 30 (int16 length) and 37 (int32 length).
template <typename Length> struct VariantResponse
{
    std::int16_t rc = 0;
    VariantValue value;
    Length length = 0;
    void Write(BufferView& view) const;
    static VariantResponse Read(BufferView& view);
};

// Kind 12.
struct DataSourceResponse
{
    std::int16_t rc = 0;
    WideUnits name;
    std::int16_t nameLength = 0;
    WideUnits description;
    std::int16_t descriptionLength = 0;
    void Write(BufferView& view) const;
    static DataSourceResponse Read(BufferView& view);
};

// Kind 15.
struct RowCountResponse
{
    std::int16_t rc = 0;
    std::int64_t rowCount = 0;
    void Write(BufferView& view) const;
    static RowCountResponse Read(BufferView& view);
};

// Kind 20.
struct ColumnCountResponse
{
    std::int16_t rc = 0;
    std::int16_t count = 0;
    void Write(BufferView& view) const;
    static ColumnCountResponse Read(BufferView& view);
};

// Kind 21.
struct DescribeParamResponse
{
    std::int16_t rc = 0;
    std::int16_t sqlType = 0;
    std::uint64_t size = 0;
    std::int16_t decimalDigits = 0;
    std::int16_t nullable = 0;
    void Write(BufferView& view) const;
    static DescribeParamResponse Read(BufferView& view);
};

// Kind 23.
struct ColAttributeResponse
{
    std::int16_t rc = 0;
    WideUnits text;
    std::int16_t length = 0;
    std::int64_t numeric = 0;
    void Write(BufferView& view) const;
    static ColAttributeResponse Read(BufferView& view);
};

// Kinds 24 (narrow) and 25 (wide).
template <typename Units> struct DescribeColResponse
{
    std::int16_t rc = 0;
    Units name;
    std::int16_t nameLength = 0;
    std::int16_t sqlType = 0;
    std::uint64_t columnSize = 0;
    std::int16_t decimalDigits = 0;
    std::int16_t nullable = 0;
    void Write(BufferView& view) const;
    static DescribeColResponse Read(BufferView& view);
};

// Kind 40: the length/indicator and the bytes the driver wrote into the buffer.
struct GetDataResponse
{
    std::int16_t rc = 0;
    std::int64_t indicator = 0;
    std::vector<std::uint8_t> data;
    void Write(BufferView& view) const;
    static GetDataResponse Read(BufferView& view);
};

} // namespace Zentrova::Bridge
