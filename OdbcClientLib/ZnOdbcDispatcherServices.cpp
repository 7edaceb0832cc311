/*
 * Picks back ends out of the dispatcher's list and runs the calls that are not tied to a handle.
 * Installer calls go to the in-process back end, which is found by its concrete type. Name
 * listings go to the back end chosen by architecture. A listing opens a temporary environment on
 * that back end, pages through the entries until the call stops succeeding, and frees the
 * environment on every exit. The fatal-error handler is replaced under the dispatcher's mutex,
 * which the fatal report also takes to read it.
 */
#include "OdbcClientLib/ZnOdbcDispatcher.h"

#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"
#include "OdbcClientLib/ZnOdbcHandleClosers.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"

#include <algorithm>
#include <array>

namespace Zentrova {
namespace {

// Capacity in SQLWCHAR units of each listing buffer, passed to the back end as the buffer length
// for both columns.
constexpr SQLSMALLINT kListBufferLength = 1024;

// The text up to its first NUL, never past the end of the buffer.
std::u16string TextUpToNul(const std::array<SQLWCHAR, kListBufferLength>& buffer)
{
    const auto end = std::find(buffer.begin(), buffer.end(), SQLWCHAR{0});
    return std::u16string(buffer.begin(), end);
}

} // namespace

ZnOdbcDispatcher ZnOdbcDispatcher::CreateDefault()
{
    BackEndList backEnds;
    // The shared-memory back end comes first, so FindBackEnd picks it for 32-bit requests even if
    // a later back end reports the same architecture.
    backEnds.push_back(std::make_unique<ZnOdbcShmBackEnd>(Architecture::Bits32));
    backEnds.push_back(std::make_unique<ZnOdbcDirectBackEnd>());
    return ZnOdbcDispatcher(std::move(backEnds));
}

IZnOdbcBackEnd& ZnOdbcDispatcher::FindBackEnd(Architecture architecture)
{
    for (const auto& backEnd : m_backEnds) {
        // The first match in list order wins.
        if (backEnd->GetArchitecture() == architecture)
            return *backEnd;
    }
    // A missing architecture throws rather than returning null, so the exception passes through
    // ListNames to GetDataSources and GetDrivers.
    throw std::runtime_error("No such back end available with that architecture");
}

IZnOdbcBackEnd* ZnOdbcDispatcher::FindDirectBackEnd()
{
    for (const auto& backEnd : m_backEnds) {
        // The direct back end is found by its concrete type, not by architecture, so it is located
        // whatever architecture it reports.
        if (dynamic_cast<ZnOdbcDirectBackEnd*>(backEnd.get()))
            return backEnd.get();
    }
    return nullptr;
}

Architecture ZnOdbcDispatcher::GetNativeArchitecture()
{
    IZnOdbcBackEnd* direct = FindDirectBackEnd();
    if (!direct)
        throw std::logic_error("No in-process back end");
    return direct->GetArchitecture();
}

BOOL ZnOdbcDispatcher::ConfigDataSource(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes)
{
    IZnOdbcBackEnd* direct = FindDirectBackEnd();
    // Without a direct back end nothing is called and the result is 0, the installer's failure
    // value.
    return direct ? direct->ConfigDataSourceW(parent, request, driver, attributes) : 0;
}

SQLRETURN ZnOdbcDispatcher::InstallerError(WORD errorNumber, DWORD* errorCode, LPWSTR message,
                                           WORD messageCapacity, WORD* messageLength)
{
    IZnOdbcBackEnd* direct = FindDirectBackEnd();
    // SQL_NO_DATA tells the caller there are no installer errors to read.
    if (!direct)
        return SQL_NO_DATA;
    return direct->InstallerErrorW(errorNumber, errorCode, message, messageCapacity, messageLength);
}

template <typename ListCall>
std::vector<OdbcNameDescription> ZnOdbcDispatcher::ListNames(Architecture architecture, ListCall list)
{
    IZnOdbcBackEnd& backEnd = FindBackEnd(architecture);
    ZnOdbcHandle env{};
    // A failed environment allocation yields an empty list, which looks the same as a back end
    // with no entries.
    if (!SqlSucceeded(backEnd.AllocEnv(&env)))
        return {};
    // Frees the environment when the function leaves, including when the list call throws.
    auto closer = MakeScopeExitEnvHandleCloser(backEnd, env);

    std::vector<OdbcNameDescription> entries;
    std::array<SQLWCHAR, kListBufferLength> first{};
    std::array<SQLWCHAR, kListBufferLength> second{};
    SQLSMALLINT firstLength = 0;
    SQLSMALLINT secondLength = 0;
    // The first call asks for SQL_FETCH_FIRST and each later one for SQL_FETCH_NEXT. The loop ends
    // on the first code that is not a success, normally SQL_NO_DATA. An error also just ends the
    // list.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SqlSucceeded(list(backEnd, env, direction, first.data(), kListBufferLength, &firstLength,
                             second.data(), kListBufferLength, &secondLength))) {
        entries.push_back({TextUpToNul(first), TextUpToNul(second)});
        direction = SQL_FETCH_NEXT;
    }
    return entries;
}

std::vector<OdbcNameDescription> ZnOdbcDispatcher::GetDataSources(Architecture architecture)
{
    // The generic lambda forwards the eight listing arguments unchanged, so one ListNames drives
    // both DataSourcesW and DriversW.
    return ListNames(architecture, [](IZnOdbcBackEnd& backEnd, auto... arguments) {
        return backEnd.DataSourcesW(arguments...);
    });
}

std::vector<OdbcNameDescription> ZnOdbcDispatcher::GetDrivers(Architecture architecture)
{
    return ListNames(architecture, [](IZnOdbcBackEnd& backEnd, auto... arguments) {
        return backEnd.DriversW(arguments...);
    });
}

void ZnOdbcDispatcher::SetFatalErrorHandler(FatalErrorHandler handler)
{
    // old is declared before the lock, so it is destroyed after the lock is released. The previous
    // handler's destructor therefore never runs under m_mutex.
    FatalErrorHandler old;
    std::lock_guard lock(m_mutex);
    old = std::exchange(m_fatalErrorHandler, std::move(handler));
}

} // namespace Zentrova
