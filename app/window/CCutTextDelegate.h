#pragma once

#include <QStyledItemDelegate>

// Paints items as the style does, a text of several lines on one line (its line breaks shown as
// blanks, as a one-line row has room for one line), and gives an item whose text the view cuts
// (narrower column, or past the viewport's edge) its whole text as a tooltip.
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

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
