/*
 * Reads a connection's driver and DBMS identity strings and picks how long text is read. It is
 * bound as wide text unless CutsLongBoundText says the driver cuts it. It is then bound as UTF-8
 * when the session's result character set starts with utf8, and read apart otherwise.
 */
#include "app/workspace/DbmsInfoReader.h"

#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/StatementHandle.h"

#include <array>
#include <string>
#include <string_view>

namespace Zentrova {
namespace {

DbmsInfoItem ReadItem(SQLHDBC connection, SQLUSMALLINT infoType)
{
    std::array<char16_t, kDbmsInfoMaxChars + 1> buffer{};
    SQLSMALLINT length = 0;
    // The buffer length is passed in bytes, so a longer value comes back cut to kDbmsInfoMaxChars
    // characters.
    const SQLRETURN code = SQLGetInfoW(connection, infoType, AsSqlWChar(buffer.data()),
                                       static_cast<SQLSMALLINT>(sizeof buffer), &length);
    buffer.back() = u'\0'; // a driver that fills the buffer still ends it here
    // On failure the flag is false and the text is what the zeroed buffer holds, empty when the
    // driver wrote nothing.
    return {SqlSucceeded(code), std::u16string(buffer.data())};
}

} // namespace

DbmsInfoItems ReadDbmsInfo(SQLHDBC connection)
{
    DbmsInfoItems items;
    items.driverName = ReadItem(connection, SQL_DRIVER_NAME);
    items.driverVersion = ReadItem(connection, SQL_DRIVER_VER);
    items.databaseName = ReadItem(connection, SQL_DATABASE_NAME);
    items.dbmsName = ReadItem(connection, SQL_DBMS_NAME);
    items.dbmsVersion = ReadItem(connection, SQL_DBMS_VER);
    return items;
}

LongTextRead ChooseLongTextRead(SQLHDBC connection, const DbmsInfoTexts& texts)
{
    if (!CutsLongBoundText(texts))
        return LongTextRead::BoundWide;
    StatementHandle statement;
    std::u16string sql = u"select @@character_set_results";
    std::array<char16_t, 32> name{};
    SQLLEN indicator = 0;
    // Any failing step (allocation, execute, fetch or get) falls back to Apart, and so does a NULL
    // or empty value, which indicator > 0 excludes. The prefix test lets both utf8 and utf8mb4
    // select BoundUtf8.
    if (statement.Allocate(connection) &&
        SqlSucceeded(SQLExecDirectW(statement.Get(), AsSqlWChar(sql.data()), SQL_NTS)) &&
        SqlSucceeded(SQLFetch(statement.Get())) &&
        SqlSucceeded(SQLGetData(statement.Get(), 1, SQL_C_WCHAR, name.data(),
                                static_cast<SQLLEN>(sizeof name), &indicator)) &&
        indicator > 0 && std::u16string_view(name.data()).starts_with(u"utf8"))
        return LongTextRead::BoundUtf8;
    return LongTextRead::Apart;
}

} // namespace Zentrova
