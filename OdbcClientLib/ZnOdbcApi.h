#pragma once

// What a consumer of the client library includes. The ODBC entry points carry their ODBC
// names and the prototypes of the ODBC headers (included here); the library defines them
// itself, on its own handles. Below are the entry points of the library's own.
//
// Return codes: the back end's code unchanged; SQL_INVALID_HANDLE for a handle the library
// does not know. Any other failure inside the library ends the process with the fatal report
// (see ZnOdbcDispatcher::SetFatalErrorHandler).

#include "CommonNonMfcLib/Architecture.h"
#include "OdbcClientLib/OdbcApi.h"
#include "OdbcClientLib/OdbcNameDescription.h"
#include "OdbcClientLib/SqlStringUtil.h"

#include <cstdint>
#include <optional>
#include <vector>

// Binds the connection to the back end of the architecture and connects it to the data
// source; each text is NUL-terminated.
SQLRETURN ZnOdbcConnectW(SQLHDBC dbc, const SQLWCHAR* dsn, const SQLWCHAR* user, const SQLWCHAR* password,
                         Zentrova::Architecture architecture);

// The drivers and data sources of an architecture. These pass exceptions to the caller:
// std::runtime_error for an architecture without a back end.
std::vector<Zentrova::OdbcNameDescription> ZnOdbcGetDrivers(Zentrova::Architecture architecture);
std::vector<Zentrova::OdbcNameDescription> ZnOdbcGetDataSources(Zentrova::Architecture architecture);
// The bitness of the in-process back end.
Zentrova::Architecture ZnOdbcGetNativeArchitecture();
// The largest row a connection's back end can carry, or none. Throws
// ZnOdbcDispatcher::InvalidHandleException for an unknown connection and std::logic_error
// for an unconnected one.
std::optional<std::uint64_t> ZnOdbcGetMaxRowSize(SQLHDBC dbc, SQLUSMALLINT columnCount);

// Stands for an ODBC function the library does not offer: always the fatal report.
SQLRETURN UnimplementedOdbcEntryPoint();
