#pragma once

#include <QColor>
#include <QPalette>

class QFont;
class QPainter;
class QRect;
class QString;

namespace Zentrova {

// The look of the picker popup's tab buttons: the caption in the theme's text colours and, in
// place of a button face, a bar along the bottom edge while a tab is checked or hot.
class COdbcDsnTabButtonTheme
{
public:
    struct State
    {
        bool enabled = true;
        bool checked = false;
        bool hot = false;
    };

    // Named colour slots of the theme.
    enum class Slot
    {
        BackHilite,
        BackPushed,
        Text,
        TextHilite,
        TextPushed,
    };

    COdbcDsnTabButtonTheme() { RefreshMetrics(QPalette()); }

    // Takes the base colours from the palette, then sets the tab colours over them.
    void RefreshMetrics(const QPalette& palette);

    QColor Color(Slot slot) const noexcept;

    void Draw(QPainter& painter, const QRect& rect, const QString& caption, const QFont& font,
              State state) const;

private:
    QColor m_face;
    QColor m_backDisabled;
    QColor m_textDisabled;
    QColor m_backHilite;
    QColor m_backPushed;
    QColor m_text;
    QColor m_textHilite;
    QColor m_textPushed;
};

} // namespace Zentrova
