// The binding plan of a result's columns and the readers of the values read after the fetch.
#include "app/workspace/ColumnReading.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/DbmsInfoReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Zentrova {
namespace {

constexpr std::size_t kLargestPart = std::size_t{1} << 20;

// A value read with SQLGetData: the bytes of its C type, without terminator.
struct ApartValue
{
    std::string bytes;
    SQLLEN firstIndicator = 0; // the first part's: the value's length, or SQL_NO_TOTAL
    bool null = false;
    bool cut = false; // only the first part was read, and more of the value follows
};

std::size_t TerminatorBytes(SQLSMALLINT cType) noexcept
{
    return cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
}

// The bytes before the terminator of a text part of unknown length.
std::size_t TerminatedLength(const std::vector<char>& part, std::size_t room, SQLSMALLINT cType) noexcept
{
    if (cType != SQL_C_WCHAR)
        return static_cast<std::size_t>(
            std::find(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(room), '\0') - part.begin());
    std::size_t at = 0;
    while (at + 1 < room && (part[at] != '\0' || part[at + 1] != '\0'))
        at += 2;
    return std::min(at, room);
}

// Reads the value (or the rest of it) of a column of the fetched row with SQLGetData as the C
// type, in parts of partBytes bytes and more, each part doubling up to 1 MiB: whole, or without
// whole the first part only. A part is taken as cut whenever its indicator says so, whatever
// the return code; a text part of unknown length ends at its terminator when it is the last.
// False when the driver refuses.
bool ReadParts(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, std::size_t partBytes, bool whole,
               ApartValue& value)
{
    const std::size_t terminator = TerminatorBytes(cType);
    const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    std::vector<char> part(std::max((partBytes + unit - 1) / unit * unit, terminator + unit));
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement, column, cType, part.data(), static_cast<SQLLEN>(part.size()), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SqlSucceeded(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            value.null = true;
            return true;
        }
        if (first)
            value.firstIndicator = indicator;
        const std::size_t room = part.size() - terminator;
        const bool last = indicator == SQL_NO_TOTAL ? terminator != 0 && rc == SQL_SUCCESS
                                                    : static_cast<std::size_t>(indicator) <= room;
        const std::size_t got = indicator == SQL_NO_TOTAL
                                    ? (last ? TerminatedLength(part, room, cType) : room)
                                    : std::min(static_cast<std::size_t>(indicator), room);
        value.bytes.append(part.data(), got);
        if (last)
            break;
        if (!whole) {
            value.cut = true;
            break;
        }
        if (part.size() < kLargestPart)
            part.resize(part.size() * 2);
    }
    return true;
}

void SetNull(BoundColumn& buffer)
{
    buffer.indicator = SQL_NULL_DATA;
    buffer.text[0] = u'\0';
}

// Keeps a value read whole in the buffer where it fits (where a value of its length is read),
// else in whole.
void KeepWhole(BoundColumn& buffer)
{
    buffer.indicator = static_cast<SQLLEN>(buffer.whole.size() * 2);
    buffer.isWhole = buffer.whole.size() > buffer.capacity;
    if (!buffer.isWhole) {
        std::copy(buffer.whole.begin(), buffer.whole.end(), buffer.text.begin());
        buffer.text[buffer.whole.size()] = u'\0';
    }
}

// Reads the rest of a wide value after the head the buffer holds, or (for a bound column)
// the whole value from its start, into buffer.whole.
bool ReadWideWhole(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, std::u16string_view head)
{
    const std::size_t total = buffer.indicator > 0 ? static_cast<std::size_t>(buffer.indicator) / 2 : 0;
    const std::size_t units = total > head.size() ? total - head.size() + 1 : (buffer.capacity + 1) * 2;
    ApartValue value;
    if (!ReadParts(statement, column, SQL_C_WCHAR, units * 2, true, value))
        return false;
    buffer.whole.assign(head);
    if (value.null) {
        buffer.indicator = SQL_NULL_DATA;
        buffer.isWhole = true;
        return true;
    }
    const std::size_t read = value.bytes.size() / 2;
    buffer.whole.resize(head.size() + read);
    std::memcpy(buffer.whole.data() + head.size(), value.bytes.data(), read * 2);
    buffer.indicator = static_cast<SQLLEN>(buffer.whole.size() * 2);
    buffer.isWhole = true;
    return true;
}

// Reads the value of a column that is not bound into its buffer: the head that fits, and with
// whole the rest into buffer.whole.
bool ReadTextApart(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, bool whole)
{
    buffer.isWhole = false;
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(statement, column, SQL_C_WCHAR, buffer.text.data(), buffer.BufferBytes(), &indicator);
    if (rc == SQL_NO_DATA) {
        indicator = 0;
        buffer.text[0] = u'\0';
    } else if (!SqlSucceeded(rc)) {
        return false;
    }
    buffer.indicator = indicator;
    return !whole || !buffer.IsCut() ||
           ReadWideWhole(statement, column, buffer, {buffer.text.data(), buffer.capacity});
}

// Reads a binary value as hexadecimal digits, two a byte (as ODBC converts binary data to
// text): whole, or without whole as many bytes as the buffer shows.
bool ReadBinaryApart(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, bool whole)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    buffer.isWhole = false;
    ApartValue value;
    if (!ReadParts(statement, column, SQL_C_BINARY, std::max<std::size_t>(buffer.capacity / 2, 1), whole,
                   value))
        return false;
    if (value.null) {
        SetNull(buffer);
        return true;
    }
    const std::string& bytes = value.bytes;
    std::u16string& hex = buffer.whole;
    hex.resize(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        hex[i * 2] = kDigits[byte >> 4];
        hex[i * 2 + 1] = kDigits[byte & 0x0F];
    }
    const SQLLEN total = value.firstIndicator;
    buffer.indicator = value.cut && total != SQL_NO_TOTAL ? total * 4
                       : value.cut                        ? SQL_NO_TOTAL
                                                          : static_cast<SQLLEN>(hex.size() * 2);
    if (hex.size() <= buffer.capacity) {
        std::copy(hex.begin(), hex.end(), buffer.text.begin());
        buffer.text[hex.size()] = u'\0';
        return true;
    }
    buffer.isWhole = true;
    return true;
}

// The bytes up to the last whole UTF-8 sequence: a cut value may end inside one.
std::string_view WholeSequences(std::string_view bytes) noexcept
{
    for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? bytes.substr(0, bytes.size() - back) : bytes;
    }
    return bytes;
}

// Reads the whole UTF-8 value of a column bound as UTF-8 text, from its start, and decodes it;
// false when the driver refuses. (The driver's conversion to wide text would start from what
// it put into the bound bytes.)
bool ReadWholeUtf8(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer)
{
    const SQLLEN length = buffer.byteIndicator;
    ApartValue value;
    if (!ReadParts(statement, column, SQL_C_CHAR,
                   length > 0 ? static_cast<std::size_t>(length) + 1 : buffer.bytes.size() * 2, true, value))
        return false;
    if (value.null) {
        SetNull(buffer);
        return true;
    }
    buffer.whole.resize(value.bytes.size());
    buffer.whole.resize(Utf8ToWideLenient(value.bytes, buffer.whole.data()));
    KeepWhole(buffer);
    return true;
}

// Decodes the UTF-8 value the fetch put into a column's bytes into its buffer; a value the
// fetch cut is read whole with whole, else its whole characters that fit are kept.
bool DecodeUtf8Value(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, bool whole)
{
    buffer.isWhole = false;
    const SQLLEN length = buffer.byteIndicator;
    if (length == SQL_NULL_DATA) {
        SetNull(buffer);
        return true;
    }
    const std::size_t room = buffer.bytes.size() - 1;
    const bool cut = length == SQL_NO_TOTAL || length < 0 || static_cast<std::size_t>(length) > room;
    if (cut && whole)
        return ReadWholeUtf8(statement, column, buffer);
    const std::string_view bytes =
        cut ? WholeSequences({buffer.bytes.data(), room}) : std::string_view(buffer.bytes.data(), length);
    const std::size_t units = Utf8ToWideLenient(bytes, buffer.text.data());
    buffer.text[units] = u'\0';
    // A cut value's length is not known in units: its text ends at the terminator.
    buffer.indicator = cut ? SQL_NO_TOTAL : static_cast<SQLLEN>(units * 2);
    return true;
}

} // namespace

ColumnReadRules ReadColumnReadRules(SQLHDBC connection, const DbmsInfoTexts& texts)
{
    ColumnReadRules rules;
    rules.text = ChooseLongTextRead(connection, texts);
    SQLUINTEGER extensions = 0;
    if (!SqlSucceeded(
            SQLGetInfoW(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)))
        extensions = 0;
    rules.getDataExtensions = extensions;
    return rules;
}

std::vector<BoundColumn::Read> PlanColumnReads(std::span<const ColumnShape> shapes,
                                               const ColumnReadRules& rules)
{
    using Read = BoundColumn::Read;
    const bool anyColumn = (rules.getDataExtensions & SQL_GD_ANY_COLUMN) != 0;
    const bool readsBoundAgain = rules.ReadsBoundAgain();
    // On a UTF-8 connection of a driver whose wide conversion is costly, text is bound as UTF-8.
    const Read bound = rules.text == LongTextRead::BoundUtf8 ? Read::Utf8 : Read::Bound;
    std::vector<Read> reads;
    reads.reserve(shapes.size());
    bool apartBefore = false;
    for (const auto& shape : shapes) {
        Read read = shape.binary                                            ? Read::Binary
                    : !shape.mayNotFit                                      ? bound
                    : rules.text == LongTextRead::Apart || !readsBoundAgain ? Read::TextApart
                                                                            : bound;
        if (apartBefore && !anyColumn && read != Read::Binary)
            read = Read::TextApart;
        apartBefore = apartBefore || read == Read::Binary || read == Read::TextApart;
        reads.push_back(read);
    }
    return reads;
}

bool BindPlannedColumn(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, std::size_t chars)
{
    // A character outside the BMP takes two UTF-16 units, or four UTF-8 bytes, each of which
    // decodes to one unit at most.
    const std::size_t units = chars * (buffer.read == BoundColumn::Read::Utf8 ? 4 : 2);
    buffer.Allocate(units);
    switch (buffer.read) {
    case BoundColumn::Read::Utf8:
        buffer.bytes.assign(units + 1, '\0');
        return SqlSucceeded(SQLBindCol(statement, column, SQL_C_CHAR, buffer.bytes.data(),
                                       static_cast<SQLLEN>(buffer.bytes.size()), &buffer.byteIndicator));
    case BoundColumn::Read::Bound:
        return SqlSucceeded(SQLBindCol(statement, column, SQL_C_WCHAR, buffer.text.data(),
                                       buffer.BufferBytes(), &buffer.indicator));
    case BoundColumn::Read::TextApart:
    case BoundColumn::Read::Binary:
        break;
    }
    return true;
}

bool ReadColumnAfterFetch(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer, bool whole,
                          bool readsBoundAgain)
{
    switch (buffer.read) {
    case BoundColumn::Read::TextApart:
        return ReadTextApart(statement, column, buffer, whole);
    case BoundColumn::Read::Binary:
        return ReadBinaryApart(statement, column, buffer, whole);
    case BoundColumn::Read::Utf8:
        return DecodeUtf8Value(statement, column, buffer, whole && readsBoundAgain);
    case BoundColumn::Read::Bound:
        break;
    }
    return true;
}

bool ReadBoundValueWhole(SQLHSTMT statement, SQLUSMALLINT column, BoundColumn& buffer)
{
    return ReadWideWhole(statement, column, buffer, {});
}

} // namespace Zentrova
