/*
 * Turns each bridge request and response record into bytes on a BufferView and back. Small Put and
 * Get overloads cover every field type, PutAll and GetAll apply them to a field list in order, and
 * two macros expand one field list into both a record's Write and its Read, so the two directions
 * keep the same wire order. Text arguments from ODBC callers become NUL-ended unit vectors before
 * they travel. WrittenBytes grows a scratch buffer until a writer fits. The templated records get
 * their Write and Read only through the explicit instantiations at the end.
 */
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"

#include <algorithm>
#include <concepts>
#include <limits>

namespace Zentrova::Bridge {

// Narrow text travels as a plain byte vector and wide text as a vector of code units; the record
// macros reach both through these specializations.
template <> NarrowUnits ReadUnits<NarrowUnits>(BufferView& view)
{
    return ReadByteVector(view);
}

template <> WideUnits ReadUnits<WideUnits>(BufferView& view)
{
    return ReadCodeUnits(view);
}

namespace {

constexpr std::int64_t kSqlNts = -3;

// Shared by NarrowTextArgument and WideTextArgument. A null pointer gives an empty vector, but a
// present empty text gives one NUL, so the receiver can tell the two apart. Example: "ab" with
// SQL_NTS gives {'a','b',0}; with length 1 it gives {'a',0}.
template <typename Units, typename Char> Units TextArgument(const Char* text, std::int64_t length)
{
    if (!text)
        return {};
    std::size_t count = 0;
    if (length == kSqlNts) {
        while (text[count] != 0)
            ++count;
    } else if (length >= 0) {
        // An explicit length is taken as given: NULs inside the first length units are copied, not
        // searched for.
        count = static_cast<std::size_t>(length);
    } else {
        // Negative lengths other than SQL_NTS give the same empty vector as a null pointer.
        return {};
    }
    Units units(text, text + count);
    units.push_back(0);
    return units;
}

// Integers go to the view in their own width, so changing a field's declared type changes the wire
// format.
template <std::integral Integer> void Put(BufferView& view, Integer value)
{
    view.Write(value);
}

template <std::integral Integer> void Get(BufferView& view, Integer& value)
{
    value = view.Read<Integer>();
}

void Get(BufferView& view, NarrowUnits& units)
{
    units = ReadUnits<NarrowUnits>(view);
}

void Get(BufferView& view, WideUnits& units)
{
    units = ReadUnits<WideUnits>(view);
}

void Put(BufferView& view, const NarrowUnits& units)
{
    WriteUnits(view, units);
}

void Put(BufferView& view, const WideUnits& units)
{
    WriteUnits(view, units);
}

void Put(BufferView& view, const BindingInfo& info)
{
    info.Write(view);
}

void Get(BufferView& view, BindingInfo& info)
{
    info = BindingInfo::Read(view);
}

void Put(BufferView& view, const VariantValue& value)
{
    value.Write(view);
}

void Get(BufferView& view, VariantValue& value)
{
    value = VariantValue::Read(view);
}

void Put(BufferView& view, const std::optional<std::int32_t>& value)
{
    WriteOptionalInt32(view, value);
}

void Get(BufferView& view, std::optional<std::int32_t>& value)
{
    value = ReadOptionalInt32(view);
}

template <typename Char, std::size_t N> void Put(BufferView& view, const std::array<Char, N>& array)
{
    WriteFixedArray(view, array);
}

template <typename Char, std::size_t N> void Get(BufferView& view, std::array<Char, N>& array)
{
    array = ReadFixedArray<Char, N>(view);
}

// Each field's Put overload must be declared above this template: argument-dependent lookup from
// integer and std types never reaches this unnamed namespace, so only declarations visible here
// are found. The comma fold runs the calls left to right, which makes the argument order the wire
// order.
template <typename... Fields> void PutAll(BufferView& view, const Fields&... fields)
{
    (Put(view, fields), ...);
}

// Needs the fields in the same order PutAll wrote them; the record macros ensure this by expanding
// one list for both.
template <typename... Fields> void GetAll(BufferView& view, Fields&... fields)
{
    (Get(view, fields), ...);
}

} // namespace

NarrowUnits NarrowTextArgument(const unsigned char* text, std::int64_t length)
{
    return TextArgument<NarrowUnits>(text, length);
}

WideUnits WideTextArgument(const char16_t* text, std::int64_t length)
{
    return TextArgument<WideUnits>(text, length);
}

void WriteUnits(BufferView& view, const NarrowUnits& units)
{
    WriteByteVector(view, units);
}

void WriteUnits(BufferView& view, const WideUnits& units)
{
    // The count includes the trailing NUL that TextArgument appends.
    WriteCodeUnits(view, {units.data(), units.size()});
}

// Runs the writer against buffers of 256, 512, 1024 bytes and so on, starting over after each
// overflow, so the writer must be repeatable and touch nothing but the view. The largest buffer
// tried is 2^26 bytes: an overflow at 2^25 still passes the check, and only one at 2^26 is
// rethrown.
std::vector<std::uint8_t> WrittenBytes(const std::function<void(BufferView&)>& write)
{
    for (std::size_t size = 256;; size *= 2) {
        // A fresh buffer per attempt discards whatever the failed attempt wrote.
        std::vector<std::uint8_t> bytes(size);
        BufferView view(bytes.data(), bytes.size());
        try {
            write(view);
        } catch (const BufferViewOverflowException&) {
            // No record is larger than a channel.
            if (size > std::size_t{1} << 25)
                throw;
            continue;
        }
        // Cursor minus base is the count written; the unused tail is cut off. Example: a 40-byte
        // record written into the first 256-byte buffer returns 40 bytes.
        bytes.resize(static_cast<std::size_t>(view.Cursor() - view.Base()));
        return bytes;
    }
}

BindingInfo BindingInfo::Make(std::uint16_t number, std::int64_t bufferLength, std::int16_t cType)
{
    // Saturates rather than wraps: a length of 5,000,000,000 travels as 2,147,483,647 and
    // -3,000,000,000 as -2,147,483,648.
    const auto saturated = std::clamp<std::int64_t>(bufferLength, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    return {number, static_cast<std::int32_t>(saturated), cType};
}

void BindingInfo::Write(BufferView& view) const
{
    PutAll(view, number, bufferLength, cType);
}

BindingInfo BindingInfo::Read(BufferView& view)
{
    BindingInfo info;
    GetAll(view, info.number, info.bufferLength, info.cType);
    return info;
}

void VariantValue::Write(BufferView& view) const
{
    // Bytes and text are written for every type, empty when the type does not use them, so Read
    // follows one fixed layout without looking at type.
    PutAll(view, type, integer);
    WriteByteVector(view, bytes);
    WriteWideString(view, text);
}

VariantValue VariantValue::Read(BufferView& view)
{
    VariantValue value;
    GetAll(view, value.type, value.integer);
    value.bytes = ReadByteVector(view);
    value.text = ReadWideString(view);
    return value;
}

// Each record's fields, listed once for both directions.
#define BRIDGE_RECORD(Record, ...)                                                                           \
    void Record::Write(BufferView& view) const                                                               \
    {                                                                                                        \
        const auto& r = *this;                                                                               \
        PutAll(view, __VA_ARGS__);                                                                           \
    }                                                                                                        \
    Record Record::Read(BufferView& view)                                                                    \
    {                                                                                                        \
        Record r;                                                                                            \
        GetAll(view, __VA_ARGS__);                                                                           \
        return r;                                                                                            \
    }

// Like BRIDGE_RECORD for a class template; Parameter names the template parameter so the
// out-of-class definitions can be spelled.
#define BRIDGE_TEMPLATE_RECORD(Template, Parameter, ...)                                                     \
    template <typename Parameter> void Template<Parameter>::Write(BufferView& view) const                    \
    {                                                                                                        \
        const auto& r = *this;                                                                               \
        PutAll(view, __VA_ARGS__);                                                                           \
    }                                                                                                        \
    template <typename Parameter> Template<Parameter> Template<Parameter>::Read(BufferView& view)            \
    {                                                                                                        \
        Template<Parameter> r;                                                                               \
        GetAll(view, __VA_ARGS__);                                                                           \
        return r;                                                                                            \
    }

// Each list is the record's wire order, which may differ from its member order; reordering a list
// changes the format for both ends. Inside a list, r is the record being written or the one being
// filled. CatalogRequest lists its four texts one by one, each going through the Units overloads.
BRIDGE_RECORD(HandleRequest, r.handle)
BRIDGE_RECORD(ErrorRequest, r.env, r.dbc, r.stmt, r.messageBufferLength)
BRIDGE_RECORD(HandleItemLengthRequest, r.handle, r.item, r.bufferLength)
BRIDGE_RECORD(ConnectRequest, r.dbc, r.dsn, r.user, r.authentication)
BRIDGE_RECORD(HandleNumberRequest, r.handle, r.number)
BRIDGE_RECORD(HandleThreeFieldsRequest, r.handle, r.first, r.second, r.third)
BRIDGE_RECORD(BindColRequest, r.stmt, r.column, r.cType, r.binding)
BRIDGE_TEMPLATE_RECORD(CatalogRequest, Units, r.stmt, r.texts[0], r.texts[1], r.texts[2], r.texts[3])
BRIDGE_RECORD(PrepareRequest, r.stmt, r.text)
BRIDGE_RECORD(DiagRecRequest, r.handleType, r.handle, r.record, r.messageBufferLength)
BRIDGE_RECORD(DiagFieldRequest, r.handleType, r.handle, r.record, r.identifier, r.bufferLength)
BRIDGE_RECORD(SetConnectOptionRequest, r.dbc, r.option, r.value)
BRIDGE_RECORD(SetAttributeRequest, r.handle, r.attribute, r.value, r.stringLength)
BRIDGE_TEMPLATE_RECORD(ExecDirectRequestHead, Units, r.stmt, r.text)
BRIDGE_RECORD(BindParameterRequest, r.stmt, r.parameter, r.ioType, r.cType, r.sqlType, r.columnSize,
              r.decimalDigits, r.binding)
BRIDGE_RECORD(EndTranRequest, r.handleType, r.handle, r.completionType)
BRIDGE_RECORD(GetConnectAttrRequest, r.dbc, r.attribute, r.bufferLength)
BRIDGE_RECORD(GetDataRequest, r.stmt, r.column, r.cType, r.bufferLength)
BRIDGE_RECORD(DescribedExecutionRequest, r.columns, r.what, r.nameLength, r.attribute, r.attributeLength)

BRIDGE_RECORD(ReturnCodeResponse, r.rc)
BRIDGE_RECORD(NewHandleResponse, r.rc, r.handle)
BRIDGE_TEMPLATE_RECORD(ErrorResponse, Units, r.rc, r.sqlState, r.nativeError, r.message, r.messageLength)
BRIDGE_TEMPLATE_RECORD(VariantResponse, Length, r.rc, r.value, r.length)
BRIDGE_RECORD(DataSourceResponse, r.rc, r.name, r.nameLength, r.description, r.descriptionLength)
BRIDGE_RECORD(RowCountResponse, r.rc, r.rowCount)
BRIDGE_RECORD(ColumnCountResponse, r.rc, r.count)
BRIDGE_RECORD(DescribeParamResponse, r.rc, r.sqlType, r.size, r.decimalDigits, r.nullable)
BRIDGE_RECORD(ColAttributeResponse, r.rc, r.text, r.length, r.numeric)
BRIDGE_TEMPLATE_RECORD(DescribeColResponse, Units, r.rc, r.name, r.nameLength, r.sqlType, r.columnSize,
                       r.decimalDigits, r.nullable)
BRIDGE_RECORD(GetDataResponse, r.rc, r.indicator, r.data)

#undef BRIDGE_RECORD
#undef BRIDGE_TEMPLATE_RECORD

template struct CatalogRequest<NarrowUnits>;
// The templated Write and Read are defined only in this file, so these lines produce their only
// compiled versions; a record used with another parameter type needs its own line here to link.
template struct CatalogRequest<WideUnits>;
template struct ExecDirectRequestHead<NarrowUnits>;
template struct ExecDirectRequestHead<WideUnits>;
template struct ErrorResponse<NarrowUnits>;
template struct ErrorResponse<WideUnits>;
template struct VariantResponse<std::int16_t>;
template struct VariantResponse<std::int32_t>;
template struct DescribeColResponse<NarrowUnits>;
template struct DescribeColResponse<WideUnits>;

} // namespace Zentrova::Bridge
