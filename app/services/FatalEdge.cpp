/*
 * Passes an exception that reached a Qt edge to the fatal report.
 */
#include "app/services/FatalEdge.h"

#include "OdbcClientLib/ZnOdbcFatalReport.h"

void ReportFatalAtEdge(std::exception_ptr error) noexcept
{
    Zentrova::ReportFatalFromEntryPoint(error);
}
