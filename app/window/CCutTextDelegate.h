#pragma once

#include <QStyledItemDelegate>

// Paints items as the style does and gives an item whose text the view cuts (narrower
// column, or past the viewport's edge) its whole text as a tooltip.
class CCutTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the item at the option's rectangle shows less than its text needs.
    bool IsCut(const QAbstractItemView& view, const QStyleOptionViewItem& option,
               const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
