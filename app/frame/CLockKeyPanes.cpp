/*
 * Lights the three lock panes from an ILockKeyState reader. Refreshes come from an
 * application-wide event filter on lock-key presses and releases and on application activation.
 */
#include "app/frame/CLockKeyPanes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

CLockKeyPanes::CLockKeyPanes(QLabel& caps, QLabel& num, QLabel& scroll, std::unique_ptr<ILockKeyState> state,
                             QObject* parent)
    : QObject(parent), m_caps(caps), m_num(num), m_scroll(scroll), m_state(std::move(state))
{
    // Without a reader nothing could change the panes, so no filter is installed; Refresh still
    // runs once and greys all three.
    if (m_state)
        QCoreApplication::instance()->installEventFilter(this);
    Refresh();
}

CLockKeyPanes::~CLockKeyPanes() = default;

void CLockKeyPanes::Refresh()
{
    // A reader that returns no value counts as every lock off, the same as having no reader.
    const LockKeys keys = (m_state ? m_state->Read() : std::nullopt).value_or(LockKeys{});
    m_caps.setEnabled(keys.caps);
    m_num.setEnabled(keys.num);
    m_scroll.setEnabled(keys.scroll);
}

bool CLockKeyPanes::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            Refresh();
            break;
        default:
            break;
        }
        break;
    case QEvent::ApplicationActivate:
        Refresh();
        break;
    default:
        break;
    }
    // The filter only watches: every event is passed on and no key is consumed.
    return QObject::eventFilter(watched, event);
}
