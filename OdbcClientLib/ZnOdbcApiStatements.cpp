// Statement-level entry points: each forwards to the statement's back end with its own handle.
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"

using Zentrova::ForwardToStatement;
using Zentrova::InvokeWithExceptionMapping;
using Zentrova::IZnOdbcBackEnd;
using Zentrova::OnStatement;
using Zentrova::ZnOdbcDispatcher;
using Zentrova::ZnOdbcHandle;

extern "C" {

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length)
{
    // OnStatement hands the lambda the statement's back end and that back end's handle. Text and
    // length are passed on unchanged, so SQL_NTS and any other length are read by the back end.
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.PrepareW(h, text, length); });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType, SQLULEN* size,
                                   SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // The output pointers are the caller's own, and the back end writes through them directly.
        return b.DescribeParam(h, parameter, sqlType, size, decimalDigits, nullable);
    });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                   SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                   SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                   SQLLEN* lengthOrIndicator)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // ODBC reads bound parameter buffers when the statement runs, not now. The value and
        // lengthOrIndicator passed here are the caller's pointers and must stay valid until
        // execution.
        return b.BindParameter(h, parameter, ioType, cType, sqlType, columnSize, decimalDigits, value,
                               bufferLength, lengthOrIndicator);
    });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length)
{
    return OnStatement(stmt,
                       [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.ExecDirectW(h, text, length); });
}

SQLRETURN SQL_API SQLExecDirectA(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length)
{
    // The narrow text goes to the back end's narrow call, with no conversion in this library.
    return OnStatement(stmt,
                       [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.ExecDirectA(h, text, length); });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length)
{
    // The suffix-free name forwards to the narrow call.
    return SQLExecDirectA(stmt, text, length);
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT stmt)
{
    // The lambda captures nothing, since the handle is the only argument.
    return OnStatement(stmt, [](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.Cancel(h); });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* rowCount)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.RowCount(h, rowCount); });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.NumResultCols(h, count); });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name,
                                  SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                  SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // In the wide call, nameCapacity counts characters, as ODBC defines it for wide buffers.
        // The back end does the truncation.
        return b.DescribeColW(h, column, name, nameCapacity, nameLength, sqlType, columnSize, decimalDigits,
                              nullable);
    });
}

SQLRETURN SQL_API SQLDescribeColA(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameCapacity,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                  SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        return b.DescribeColA(h, column, name, nameCapacity, nameLength, sqlType, columnSize, decimalDigits,
                              nullable);
    });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameCapacity,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                 SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    // The suffix-free name forwards to the narrow column description.
    return SQLDescribeColA(stmt, column, name, nameCapacity, nameLength, sqlType, columnSize, decimalDigits,
                           nullable);
}

SQLRETURN SQL_API SQLColAttributesW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                                    SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                    SQLLEN* numericValue)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // Integer answers come back through numericValue and text answers through buffer. The
        // library passes both on without interpreting the descriptor.
        return b.ColAttributesW(h, column, descriptorType, buffer, bufferLength, length, numericValue);
    });
}

// Only the display size, a number, so no text width is involved.
SQLRETURN SQL_API SQLColAttributesA(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                                    SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                    SQLLEN* numericValue)
{
    return InvokeWithExceptionMapping([&] {
        // The check runs inside the mapping, so any other descriptor is refused through the same
        // failure path as the other calls.
        if (descriptorType != SQL_COLUMN_DISPLAY_SIZE)
            throw std::logic_error("SQLColAttributesA only works for SQL_COLUMN_DISPLAY_SIZE");
        // ForwardToStatement is called directly because this body already runs inside
        // InvokeWithExceptionMapping. It uses the wide back-end call, since the display size comes
        // back as a number and no text is written.
        return ForwardToStatement(ZnOdbcDispatcher::Instance(), stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
            return b.ColAttributesW(h, column, descriptorType, buffer, bufferLength, length, numericValue);
        });
    });
}

SQLRETURN SQL_API SQLColAttributes(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                                   SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                   SQLLEN* numericValue)
{
    // The suffix-free name forwards to the narrow call, so it shares the display-size-only limit.
    return SQLColAttributesA(stmt, column, descriptorType, buffer, bufferLength, length, numericValue);
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                             SQLLEN bufferLength, SQLLEN* lengthOrIndicator)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // ODBC writes bound column buffers on each later fetch. The buffer and lengthOrIndicator
        // are the caller's pointers and must outlive the binding.
        return b.BindCol(h, column, cType, buffer, bufferLength, lengthOrIndicator);
    });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    // The fetch fills the columns bound with SQLBindCol, through the back end that holds those
    // bindings.
    return OnStatement(stmt, [](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.Fetch(h); });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                             SQLLEN bufferLength, SQLLEN* lengthOrIndicator)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // The value is written straight into the caller's buffer by the back end. Repeated calls
        // on a long column are handled there.
        return b.GetData(h, column, cType, buffer, bufferLength, lengthOrIndicator);
    });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt)
{
    // The call moves the statement to its next result set, on the same back end.
    return OnStatement(stmt, [](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.MoreResults(h); });
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                             SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                             SQLWCHAR* tableType, SQLSMALLINT tableTypeLength)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // Each name has its own length, which may be SQL_NTS. The null pattern pointers that ODBC
        // allows are passed on unchanged.
        return b.TablesW(h, catalog, catalogLength, schema, schemaLength, table, tableLength, tableType,
                         tableTypeLength);
    });
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                              SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                              SQLWCHAR* column, SQLSMALLINT columnLength)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        return b.ColumnsW(h, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                          columnLength);
    });
}

SQLRETURN SQL_API SQLColumnsA(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                              SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                              SQLCHAR* column, SQLSMALLINT columnLength)
{
    return OnStatement(stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
        // The narrow catalog call goes to the back end's narrow version, with no conversion in
        // this library.
        return b.ColumnsA(h, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                          columnLength);
    });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                             SQLCHAR* column, SQLSMALLINT columnLength)
{
    // The suffix-free name forwards to the narrow call.
    return SQLColumnsA(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                       columnLength);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    // The value can be an integer or a pointer depending on the attribute, and length tells the
    // back end which. Both are passed on unchanged.
    return OnStatement(
        stmt, [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.SetStmtAttrW(h, attribute, value, length); });
}

} // extern "C"
