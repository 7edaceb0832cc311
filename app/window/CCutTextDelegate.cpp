/*
 * Flattens item texts of several lines for display. The whole text is shown as a tooltip only when
 * the item is drawn narrower than its one-line text needs.
 */
#include "app/window/CCutTextDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QToolTip>

void CCutTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The width a text needs and what the row shows are then those of its one line.
    static const QRegularExpression lineBreak(QStringLiteral(R"(\r\n|[\r\n\x{2028}\x{2029}])"));
    if (option->text.contains(lineBreak))
        option->text.replace(lineBreak, QStringLiteral(" "));
}

bool CCutTextDelegate::IsCut(const QAbstractItemView& view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // The item's rectangle is clipped to the viewport, so an item scrolled partly out of view
    // counts as cut. sizeHint goes through initStyleOption and so measures the flattened text.
    const int shown = option.rect.intersected(view.viewport()->rect()).width();
    return sizeHint(option, index).width() > shown;
}

bool CCutTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || !IsCut(*view, option, index)) {
        // Hides any tooltip left from another item, then declines the event so the view shows
        // none.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Shows the unflattened text, tied to the item's rectangle so it goes when the mouse leaves
    // it.
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}
