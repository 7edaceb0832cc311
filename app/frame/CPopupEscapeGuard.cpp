#include "app/frame/CPopupEscapeGuard.h"

#include <QApplication>
#include <QKeyEvent>

bool CPopupEscapeGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Taken before the pop-up sees it: a combo box's list closes on the override itself, and
    // the shortcut would then find the window active again. The key press still reaches the
    // pop-up and closes it.
    if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
