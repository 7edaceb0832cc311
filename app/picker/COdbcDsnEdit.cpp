/*
 * A frameless line edit that reports keys to the picker as signals. With Alt held, only Down is
 * taken and reported through togglePopupPosted. Navigation keys and F4 become signals and are
 * accepted without reaching the edit. Backspace, Delete and all other keys reach the edit after
 * deletingChanged says whether this key deletes.
 */
#include "app/picker/COdbcDsnEdit.h"

#include <QKeyEvent>

namespace Zentrova {

COdbcDsnEdit::COdbcDsnEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("dsnEdit"));
    setFrame(false);
}

void COdbcDsnEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        if (event->key() == Qt::Key_Down) {
            emit togglePopupPosted();
            event->accept();
            return;
        }
        // Other Alt combinations go to the edit without a deletingChanged, so the last deleting
        // state stays in force.
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        emit deletingChanged(true);
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_Home:
        emit navigateRequested(kFirst);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_End:
        emit navigateRequested(kLast);
        break;
    case Qt::Key_Up:
        emit navigateRequested(kPrevious);
        break;
    case Qt::Key_Down:
        emit navigateRequested(kNext);
        break;
    case Qt::Key_F4:
        emit togglePopupRequested();
        break;
    default:
        emit deletingChanged(false);
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void COdbcDsnEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit focusEntered();
}

} // namespace Zentrova
