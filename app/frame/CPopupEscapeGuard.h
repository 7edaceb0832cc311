#pragma once

#include <QObject>

// An application event filter: Esc pressed while a pop-up is open (a combo box's list, a
// completer, a menu) belongs to the pop-up, which closes; no window shortcut sees it.
class CPopupEscapeGuard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
