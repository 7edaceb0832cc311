#pragma once

#include <exception>
#include <string>

namespace Zentrova {

// "An internal error has occurred and this application will exit." and two line feeds,
// followed by the message of a std::exception or "Unknown exception" for anything else.
std::u16string FatalReportText(std::exception_ptr error);

// Ends the process with the fatal report of an exception that reached an entry point, through
// the process-wide dispatcher; when that cannot be built, the report still goes to stderr.
[[noreturn]] void ReportFatalFromEntryPoint(std::exception_ptr error) noexcept;

} // namespace Zentrova
