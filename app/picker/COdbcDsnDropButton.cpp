/*
 * Draws a small button that the picker places beside its edit. paintEvent fills the widget with
 * the base colour, or the button colour when disabled, and uses the highlight colour instead while
 * m_hover is set. It then draws a centred downward triangle. Enter and leave events set and clear
 * m_hover and repaint, and every mouse press emits clicked.
 */
#include "app/picker/COdbcDsnDropButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Zentrova {
namespace {

constexpr int kGlyphInset = 2;

} // namespace

COdbcDsnDropButton::COdbcDsnDropButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsnDropButton"));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void COdbcDsnDropButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool enabled = isEnabled();
    QColor fill = enabled ? palette().color(QPalette::Active, QPalette::Base)
                          : palette().color(QPalette::Active, QPalette::Button);
    if (m_hover)
        fill = palette().color(QPalette::Active, QPalette::Highlight);
    painter.fillRect(rect(), fill);

    const QRect glyph = rect().adjusted(kGlyphInset, kGlyphInset, -kGlyphInset, -kGlyphInset);
    // A quarter of the glyph's shorter side plus one. For a 16 by 20 widget the glyph is 12 by 16,
    // so half is 4 and the arrow is 8 wide and 4 tall.
    const qreal half = std::min(glyph.width(), glyph.height()) / 4.0 + 1.0;
    const QPointF centre = QRectF(glyph).center();
    QPainterPath arrow;
    arrow.moveTo(centre.x() - half, centre.y() - half / 2);
    arrow.lineTo(centre.x() + half, centre.y() - half / 2);
    arrow.lineTo(centre.x(), centre.y() + half / 2);
    arrow.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, enabled ? palette().color(QPalette::Active, QPalette::ButtonText)
                                    : palette().color(QPalette::Disabled, QPalette::Text));
}

void COdbcDsnDropButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // The press is accepted so it does not go on to the parent picker.
    event->accept();
    emit clicked();
}

void COdbcDsnDropButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void COdbcDsnDropButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Repaints only when the hover state actually changes.
    if (m_hover) {
        m_hover = false;
        update();
    }
}

} // namespace Zentrova
