// A plain ODBC export, the yardstick of the batch export: SQLExecDirect on a thread, every
// column bound as wide text, an SQLFetch loop writing each row as one comma-delimited UTF-8
// line (trailing white space removed, NULL as nothing, "\n" written as "\r\n"), the bytes
// dorvex -b writes with its defaults. A value the fetch cut is read again whole with
// SQLGetData, as dorvex reads it. Links the driver manager directly.
// Usage: plain_export DSN SQL OUT
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr SQLLEN kDisplayLimit = 50000;

bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

bool IsWhiteSpace(SQLWCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// UTF-16 to UTF-8, one code unit at a time; a lone surrogate becomes U+FFFD. out has room
// for three bytes per unit; returns the end of what was written.
char* EncodeUtf8(const SQLWCHAR* text, std::size_t length, char* out)
{
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            if (cp == u'\n')
                *out++ = '\r';
            *out++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (cp >> 12));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

struct Column
{
    std::vector<SQLWCHAR> text;
    SQLLEN indicator = 0;
};

bool Cut(const Column& column)
{
    return column.indicator == SQL_NO_TOTAL ||
           (column.indicator > 0 && static_cast<std::size_t>(column.indicator) / 2 >= column.text.size());
}

// The whole value of a column the fetch cut, read in parts with SQLGetData. The drivers
// measured (psqlODBC, MariaDB's, SQLite's) give a bound column's value from its start again.
bool ReadWhole(SQLHSTMT stmt, SQLUSMALLINT c, std::vector<SQLWCHAR>& whole)
{
    whole.clear();
    std::vector<SQLWCHAR> part(1 << 16);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt, c, SQL_C_WCHAR, part.data(), static_cast<SQLLEN>(part.size() * 2), &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!Succeeded(rc) || indicator == SQL_NULL_DATA)
            return Succeeded(rc);
        const std::size_t room = part.size() - 1;
        const bool last =
            indicator == SQL_NO_TOTAL ? rc == SQL_SUCCESS : static_cast<std::size_t>(indicator) / 2 <= room;
        std::size_t got = room;
        if (indicator != SQL_NO_TOTAL)
            got = std::min(static_cast<std::size_t>(indicator) / 2, room);
        else if (last)
            got =
                static_cast<std::size_t>(std::find(part.begin(), part.end() - 1, SQLWCHAR{0}) - part.begin());
        whole.insert(whole.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(got));
        if (last)
            return true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: plain_export DSN SQL OUT\n");
        return 2;
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!Succeeded(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(argv[1]), SQL_NTS, nullptr, 0, nullptr, 0))) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[3]);
        return 1;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLRETURN executed = SQL_ERROR;
    std::thread([&] { executed = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(argv[2]), SQL_NTS); }).join();
    if (!Succeeded(executed)) {
        std::fprintf(stderr, "failed: %s\n", argv[2]);
        return 1;
    }
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    std::vector<Column> columns(static_cast<std::size_t>(count));
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLLEN display = 0;
        SQLColAttribute(stmt, c, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        display = std::min(display > 0 ? display : kDisplayLimit, kDisplayLimit);
        auto& column = columns[c - 1];
        column.text.assign(static_cast<std::size_t>(display) * 2 + 1, 0);
        SQLBindCol(stmt, c, SQL_C_WCHAR, column.text.data(), static_cast<SQLLEN>(column.text.size() * 2),
                   &column.indicator);
    }
    // A line has room for every column's buffer encoded, a delimiter after each and "\r\n".
    std::size_t room = 2;
    for (const auto& column : columns)
        room += column.text.size() * 3 + 1;
    std::vector<char> line(room);
    std::vector<SQLWCHAR> whole;
    bool ok = true;
    while (ok && Succeeded(SQLFetch(stmt))) {
        char* out = line.data();
        for (std::size_t i = 0; i < columns.size() && ok; ++i) {
            if (i > 0)
                *out++ = ',';
            const auto& column = columns[i];
            if (column.indicator <= 0 && column.indicator != SQL_NO_TOTAL)
                continue;
            const SQLWCHAR* text = column.text.data();
            std::size_t length = 0;
            if (Cut(column)) {
                ok = ReadWhole(stmt, static_cast<SQLUSMALLINT>(i + 1), whole);
                text = whole.data();
                length = whole.size();
                // Room for this value encoded and the rest of the line's buffers.
                const auto used = static_cast<std::size_t>(out - line.data());
                if (line.size() < used + room + length * 3) {
                    line.resize(used + room + length * 3);
                    out = line.data() + used;
                }
            } else {
                length = static_cast<std::size_t>(column.indicator) / 2;
            }
            while (length > 0 && IsWhiteSpace(text[length - 1]))
                --length;
            out = EncodeUtf8(text, length, out);
        }
        *out++ = '\r';
        *out++ = '\n';
        const auto size = static_cast<std::size_t>(out - line.data());
        ok = std::fwrite(line.data(), 1, size, file) == size;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    ok = std::fclose(file) == 0 && ok;
    return ok ? 0 : 1;
}
