/*
 * Keeps the command bars' original icons so that fading can be switched on and off without loss,
 * and sets the icon size of the standard and history bars. SetFadedIcons always rebuilds from the
 * stored originals, so calling it twice never fades an icon that is already pale.
 */
#include "app/frame/CKivIconOptions.h"

#include "app/frame/CKivCommandBars.h"

#include <QAction>
#include <QPainter>
#include <QToolBar>

namespace {

constexpr QSize kSmall(16, 16);
constexpr QSize kLarge(28, 24);
constexpr qreal kFadedOpacity = 0.45;

QPixmap Faded(const QPixmap& pixmap)
{
    // The copy keeps the source's device pixel ratio, so on a high-density screen the pale pixmap
    // is drawn at the same logical size.
    QPixmap faded(pixmap.size());
    faded.setDevicePixelRatio(pixmap.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kFadedOpacity);
    painter.drawPixmap(0, 0, pixmap);
    return faded;
}

// Pale in the normal state, as drawn under the pointer.
QIcon FadedIcon(const QIcon& icon)
{
    QIcon faded;
    // Each bar size gets a pair of pixmaps: the pale one for Normal and the untouched one for
    // Active, which brightens the icon under the pointer.
    for (QSize size : {kSmall, kLarge}) {
        const QPixmap pixmap = icon.pixmap(size);
        faded.addPixmap(Faded(pixmap), QIcon::Normal);
        faded.addPixmap(pixmap, QIcon::Active);
    }
    return faded;
}

} // namespace

CKivIconOptions::CKivIconOptions(CKivCommandBars& bars) : m_bars(bars)
{
    for (const auto& [id, action] : bars.Actions()) {
        // Only actions that have an icon now are remembered; SetFadedIcons never touches the
        // others.
        if (!action->icon().isNull())
            m_original.emplace(id, action->icon());
    }
}

void CKivIconOptions::SetFadedIcons(bool faded)
{
    m_bFaded = faded;
    for (const auto& [id, icon] : m_original)
        m_bars.Action(id)->setIcon(faded ? FadedIcon(icon) : icon);
}

bool CKivIconOptions::LargeIcons() const
{
    // Large is judged by the standard bar alone, which SetLargeIcons keeps at the same size as the
    // history bar.
    return m_bars.StandardBar()->iconSize() == kLarge;
}

void CKivIconOptions::SetLargeIcons(bool large)
{
    for (QToolBar* bar : {m_bars.StandardBar(), m_bars.HistoryBar()})
        bar->setIconSize(large ? kLarge : kSmall);
}
