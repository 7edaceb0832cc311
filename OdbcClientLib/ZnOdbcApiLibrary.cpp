// The installer calls and the entry points of the library's own.
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"

using Zentrova::Architecture;
using Zentrova::OdbcNameDescription;
using Zentrova::ToIdentifier;
using Zentrova::ZnOdbcDispatcher;

extern "C" {

// Without the exception mapping, as the two calls below.
BOOL INSTAPI SQLConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes)
{
    return ZnOdbcDispatcher::Instance().ConfigDataSource(parent, request, driver, attributes);
}

// The dispatcher's code is returned as it is, and any exception it throws propagates to the
// caller.
SQLRETURN INSTAPI SQLInstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD messageCapacity,
                                     WORD* messageLength)
{
    return ZnOdbcDispatcher::Instance().InstallerError(errorNumber, errorCode, message, messageCapacity,
                                                       messageLength);
}

} // extern "C"

std::vector<OdbcNameDescription> ZnOdbcGetDrivers(Architecture architecture)
{
    // Like the installer calls, these four run outside the exception mapping, so a
    // std::runtime_error for an architecture without a back end reaches the caller.
    return ZnOdbcDispatcher::Instance().GetDrivers(architecture);
}

std::vector<OdbcNameDescription> ZnOdbcGetDataSources(Architecture architecture)
{
    return ZnOdbcDispatcher::Instance().GetDataSources(architecture);
}

Architecture ZnOdbcGetNativeArchitecture()
{
    return ZnOdbcDispatcher::Instance().GetNativeArchitecture();
}

std::optional<std::uint64_t> ZnOdbcGetMaxRowSize(SQLHDBC dbc, SQLUSMALLINT columnCount)
{
    // The connection is converted to its library identifier here. The ZnOdbcApi.h header gives the
    // errors for an unknown or unconnected handle.
    return ZnOdbcDispatcher::Instance().GetMaxRowSize(ToIdentifier(dbc), columnCount);
}

SQLRETURN UnimplementedOdbcEntryPoint()
{
    // The explicit return type lets InvokeWithExceptionMapping see a lambda returning SQLRETURN
    // even though its body only throws. Every call therefore takes the exception path.
    return Zentrova::InvokeWithExceptionMapping(
        []() -> SQLRETURN { throw std::logic_error("not implemented"); });
}
