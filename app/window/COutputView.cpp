#include "app/window/COutputView.h"

#include "app/window/COutputItemModel.h"

#include <QHeaderView>

#include <algorithm>

COutputView::COutputView(COutputItemModel& model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setModel(&model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows of one height: the view then lays out a long list without measuring each row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(&model, &COutputItemModel::ColumnsChanged, this, &COutputView::ApplyColumnWidths);
    connect(&model, &QAbstractItemModel::modelReset, this, &COutputView::ApplyColumnWidths);
    ApplyColumnWidths();
}

int COutputView::HeadingWidth(const std::u16string& heading) const
{
    const QFontMetrics metrics(horizontalHeader()->font());
    return metrics.horizontalAdvance(QString::fromStdU16String(heading)) + 16;
}

void COutputView::ApplyColumnWidths()
{
    const auto& list = m_model.List();
    const int columns = std::min(list.ColumnCount(), m_model.columnCount());
    for (int c = 0; c < columns; ++c) {
        const auto& column = list.ColumnAt(c);
        int width = column.width;
        if (column.fitHeading)
            width = std::max(HeadingWidth(column.heading), sizeHintForColumn(c));
        setColumnWidth(c, width);
    }
}
