/*
 * Holds the tab colours and draws a tab: a flat face fill, the caption centred in a colour chosen
 * by state, and, for a disabled, checked or hot tab, a thin bar along the bottom edge.
 * RefreshMetrics sets every colour Draw uses, and the constructor runs it once with a default
 * palette.
 */
#include "app/picker/COdbcDsnTabButtonTheme.h"

#include <QPainter>

namespace Zentrova {
namespace {

// Bar height and its inset from the left and right edges.
constexpr int kBarHeight = 2;
constexpr int kBarInset = 2;

} // namespace

void COdbcDsnTabButtonTheme::RefreshMetrics(const QPalette& palette)
{
    // Only the face and the two disabled colours come from the palette; the others stay fixed
    // whatever palette is passed.
    m_face = palette.color(QPalette::Active, QPalette::Button);
    m_backDisabled = palette.color(QPalette::Disabled, QPalette::Button);
    m_textDisabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    m_backHilite = QColor(70, 95, 200);
    m_textHilite = QColor(70, 95, 200);
    m_backPushed = QColor(35, 35, 190);
    m_textPushed = QColor(35, 35, 190);
    m_text = QColor(66, 82, 110);
}

QColor COdbcDsnTabButtonTheme::Color(Slot slot) const noexcept
{
    switch (slot) {
    case Slot::BackHilite:
        return m_backHilite;
    case Slot::BackPushed:
        return m_backPushed;
    case Slot::Text:
        return m_text;
    case Slot::TextHilite:
        return m_textHilite;
    default:
        // TextPushed, and any value outside the named slots, lands here.
        return m_textPushed;
    }
}

void COdbcDsnTabButtonTheme::Draw(QPainter& painter, const QRect& rect, const QString& caption,
                                  const QFont& font, State state) const
{
    painter.fillRect(rect, m_face);
    QColor text = m_text;
    // Disabled outranks checked, and checked outranks hot; the bar below follows the same order.
    if (!state.enabled)
        text = m_textDisabled;
    else if (state.checked)
        text = m_textPushed;
    else if (state.hot)
        text = m_textHilite;
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(text);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, caption);

    QColor bar;
    if (!state.enabled)
        bar = m_backDisabled;
    else if (state.checked)
        bar = m_backPushed;
    else if (state.hot)
        bar = m_backHilite;
    else
        return;
    // For a rect 25 pixels high at top 0, bottom() is 24, so the bar covers rows 23 and 24, inset
    // 2 pixels at each side.
    painter.fillRect(QRect(rect.left() + kBarInset, rect.bottom() + 1 - kBarHeight,
                           rect.width() - 2 * kBarInset, kBarHeight),
                     bar);
}

} // namespace Zentrova
