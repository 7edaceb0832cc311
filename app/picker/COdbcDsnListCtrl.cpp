/*
 * A flat, unsorted, single-selection tree whose current row follows the mouse through itemEntered.
 * It paints its empty text over the viewport while it has no top-level rows, and emits
 * clickedInList after each left-button release.
 */
#include "app/picker/COdbcDsnListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace Zentrova {

COdbcDsnListCtrl::COdbcDsnListCtrl(const QStringList& headings, const QString& emptyText, QWidget* parent)
    : QTreeWidget(parent), m_emptyText(emptyText)
{
    setColumnCount(static_cast<int>(headings.size()));
    setHeaderLabels(headings);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Track selection: the row under the mouse is selected at once.
    setMouseTracking(true);
    // itemEntered is only delivered because mouse tracking is on.
    connect(this, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item) { setCurrentItem(item); });
}

void COdbcDsnListCtrl::FitColumns()
{
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
}

void COdbcDsnListCtrl::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    // The empty text is wrapped, inset 4 pixels at the sides and bottom and 8 at the top.
    const QRect area = viewport()->rect().adjusted(4, 8, -4, -4);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

void COdbcDsnListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // Emitted after the base handler, so the clicked row is already selected when the popup reads
    // the selection.
    if (event->button() == Qt::LeftButton)
        emit clickedInList();
}

} // namespace Zentrova
