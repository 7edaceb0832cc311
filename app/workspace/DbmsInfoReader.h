#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsRecognition.h"

namespace Zentrova {

// Reads the five items recognition needs (driver name and version, database name, DBMS name
// and version) on a connected connection through the client library's SQLGetInfoW, each
// into a 128-byte buffer. A failed call is marked in its item, not reported. The caller
// passes the result to RecognizeDbms.
DbmsInfoItems ReadDbmsInfo(SQLHDBC connection);

// BoundWide unless the driver mishandles long bound text (CutsLongBoundText); then BoundUtf8
// where the connection's results come as UTF-8 (@@character_set_results), else Apart.
LongTextRead ChooseLongTextRead(SQLHDBC connection, const DbmsInfoTexts& texts);

} // namespace Zentrova
