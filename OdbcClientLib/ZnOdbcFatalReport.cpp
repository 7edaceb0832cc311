#include "OdbcClientLib/ZnOdbcFatalReport.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"

#include <cstdio>
#include <cstdlib>

namespace Zentrova {
namespace {

// Stands in for the debugger output.
void WriteToStderr(const std::u16string& text) noexcept
{
    try {
        const std::string narrow = WideToUtf8(text) + "\n";
        std::fwrite(narrow.data(), 1, narrow.size(), stderr);
    } catch (...) {
        std::fputs("An internal error has occurred and this application will exit.\n", stderr);
    }
    std::fflush(stderr);
}

} // namespace

std::u16string FatalReportText(std::exception_ptr error)
{
    return u"An internal error has occurred and this application will exit.\n\n" + ExceptionText(error);
}

// The report goes to stderr before the handler runs, so a handler that never returns still
// leaves it. The handler runs outside the dispatcher's mutex: other threads are not blocked
// in the library while it shows the text, which a handler that waits for the user-interface
// thread needs. A second report from another thread waits on the report mutex until the
// process ends; one raised on the reporting thread itself (from inside the handler) aborts at
// once.
void ZnOdbcDispatcher::ReportFatalException(std::exception_ptr error)
{
    thread_local bool reporting = false;
    std::u16string text;
    try {
        text = FatalReportText(error);
    } catch (...) {
        text = FatalReportText(nullptr);
    }
    if (reporting) {
        WriteToStderr(text);
        std::abort();
    }
    reporting = true;
    m_fatalReportMutex.lock();
    WriteToStderr(text);
    try {
        FatalErrorHandler handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_fatalErrorHandler;
        }
        if (handler)
            handler(text);
    } catch (...) {
    }
    std::abort();
}

void ReportFatalFromEntryPoint(std::exception_ptr error) noexcept
{
    ZnOdbcDispatcher* dispatcher = nullptr;
    try {
        dispatcher = &ZnOdbcDispatcher::Instance();
    } catch (...) {
    }
    if (dispatcher)
        dispatcher->ReportFatalException(error);
    try {
        WriteToStderr(FatalReportText(error));
    } catch (...) {
    }
    std::abort();
}

} // namespace Zentrova
