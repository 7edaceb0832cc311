/*
 * Routes every event through QApplication::notify and hands any escaping exception to
 * ReportFatalAtEdge.
 */
#include "app/frame/CKivApplication.h"

#include "app/services/FatalEdge.h"

bool CKivApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportFatalAtEdge(std::current_exception());
    }
}
