#include "app/window/COutputItemModel.h"

COutputItemModel::COutputItemModel(Zentrova::OutputListModel& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_nShownRows(list.RowCount()),
      m_nShownColumns(list.ColumnCount())
{
    m_list.SetListener(this);
}

COutputItemModel::~COutputItemModel()
{
    m_list.SetListener(nullptr);
}

int COutputItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nShownRows;
}

int COutputItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nShownColumns;
}

QVariant COutputItemModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return QString::fromStdU16String(m_list.Cell(index.row(), index.column()));
}

QVariant COutputItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_nShownColumns)
        return {};
    return QString::fromStdU16String(m_list.ColumnAt(section).heading);
}

void COutputItemModel::FlushRows()
{
    m_bFlushPosted = false;
    const int total = m_list.RowCount();
    if (total <= m_nShownRows)
        return;
    beginInsertRows({}, m_nShownRows, total - 1);
    m_nShownRows = total;
    endInsertRows();
}

void COutputItemModel::Reset()
{
    beginResetModel();
    m_nShownRows = m_list.RowCount();
    m_nShownColumns = m_list.ColumnCount();
    endResetModel();
}

void COutputItemModel::OnColumnsChanged()
{
    if (m_list.ColumnCount() != m_nShownColumns)
        Reset();
    else if (m_nShownColumns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_nShownColumns - 1);
    emit ColumnsChanged();
}

void COutputItemModel::OnRowsReset()
{
    Reset();
}

void COutputItemModel::OnRowInserted(int row)
{
    if (row == m_list.RowCount() - 1 && row >= m_nShownRows) {
        // Appended: shown with the next block.
        if (!m_bFlushPosted) {
            m_bFlushPosted = true;
            QMetaObject::invokeMethod(this, &COutputItemModel::FlushRows, Qt::QueuedConnection);
        }
        return;
    }
    if (m_list.RowCount() - 1 != m_nShownRows) {
        // Inserted among rows the view has not been told of yet.
        Reset();
        return;
    }
    beginInsertRows({}, row, row);
    ++m_nShownRows;
    endInsertRows();
}

void COutputItemModel::OnCellChanged(int row, int column)
{
    if (row < m_nShownRows && column < m_nShownColumns)
        emit dataChanged(index(row, column), index(row, column));
}
