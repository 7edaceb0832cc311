/*
 * Paints a tab button through its theme, passing the enabled, checked and hover states on each
 * paint. A palette change refreshes the theme's colours, and entering or leaving the button
 * repaints it so the hover look follows the mouse.
 */
#include "app/picker/COdbcDsnTabButton.h"

#include <QEvent>
#include <QPainter>

namespace Zentrova {

COdbcDsnTabButton::COdbcDsnTabButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setAttribute(Qt::WA_Hover);
    m_theme.RefreshMetrics(palette());
}

void COdbcDsnTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_theme.Draw(painter, rect(), text(), font(), {isEnabled(), isChecked(), underMouse()});
}

void COdbcDsnTabButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_theme.RefreshMetrics(palette());
    QAbstractButton::changeEvent(event);
}

void COdbcDsnTabButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // underMouse has changed, so the hot state passed to the theme needs a fresh paint; leaveEvent
    // does the same.
    update();
}

void COdbcDsnTabButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace Zentrova
