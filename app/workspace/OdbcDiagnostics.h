#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// The diagnostic records of an environment, connection or statement handle
// (SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT), read with SQLErrorW, which consumes
// each record it returns. Each record reads message + separator + SQLSTATE. With all false
// only the first record is read. At most 256 records; none for a null handle.
std::vector<std::u16string> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle,
                                            std::u16string_view separator, bool all);

} // namespace Zentrova
