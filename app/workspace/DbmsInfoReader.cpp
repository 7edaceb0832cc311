#include "app/workspace/DbmsInfoReader.h"

#include "OdbcClientLib/ZnOdbcApi.h"

#include <array>

namespace Zentrova {
namespace {

DbmsInfoItem ReadItem(SQLHDBC connection, SQLUSMALLINT infoType)
{
    std::array<char16_t, kDbmsInfoMaxChars + 1> buffer{};
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLGetInfoW(connection, infoType, AsSqlWChar(buffer.data()),
                                       static_cast<SQLSMALLINT>(sizeof buffer), &length);
    buffer.back() = u'\0'; // a driver that fills the buffer still ends it here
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

} // namespace Zentrova
