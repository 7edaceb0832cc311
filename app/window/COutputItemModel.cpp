/*
 * Mirrors an OutputListModel for Qt views. It registers as the list's listener, counts the rows
 * and columns the view has been told of, and turns list notifications into Qt insertions, resets
 * and change signals. Appends are batched into flushes run by the timer or a queued call.
 */
#include "app/window/COutputItemModel.h"

COutputItemModel::COutputItemModel(Zentrova::OutputListModel& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_nShownRows(list.RowCount()),
      m_nShownColumns(list.ColumnCount())
{
    // The destructor clears the listener again, so the list does not call into a destroyed model.
    m_list.SetListener(this);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &COutputItemModel::FlushRows);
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
    const auto cell = m_list.CellView(index.row(), index.column());
    if (cell.isWide)
        return QString(reinterpret_cast<const QChar*>(cell.wide.data()),
                       static_cast<qsizetype>(cell.wide.size()));
    return QString::fromLatin1(cell.narrow.data(), static_cast<qsizetype>(cell.narrow.size()));
}

QVariant COutputItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_nShownColumns)
        return {};
    return QString::fromStdU16String(m_list.ColumnAt(section).heading);
}

void COutputItemModel::FlushRows()
{
    m_bFlushPending = false;
    // FlushRows can run directly, queued or from the timer; stopping the timer keeps a second
    // flush from following this one.
    m_flushTimer.stop();
    const int total = m_list.RowCount();
    // A queued flush left over from before a Reset finds nothing new and returns here.
    if (total <= m_nShownRows)
        return;
    // The clock restarts only when rows are actually shown, so the next append's wait counts from
    // this block.
    m_sinceFlush.start();
    beginInsertRows({}, m_nShownRows, total - 1);
    m_nShownRows = total;
    endInsertRows();
}

void COutputItemModel::Reset()
{
    m_bFlushPending = false;
    m_flushTimer.stop();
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
        // Appended: shown with the next block, at most kFlushesPerSecond times a second.
        if (m_bFlushPending)
            return;
        m_bFlushPending = true;
        // For example, a flush 30 ms ago gives 1000 / 10 - 30 = 70 ms on the timer. With no flush
        // yet, or the last one over 100 ms ago, the flush is posted to the event loop instead.
        const qint64 wait = m_sinceFlush.isValid() ? 1000 / kFlushesPerSecond - m_sinceFlush.elapsed() : 0;
        if (wait > 0)
            m_flushTimer.start(static_cast<int>(wait));
        else
            QMetaObject::invokeMethod(this, &COutputItemModel::FlushRows, Qt::QueuedConnection);
        return;
    }
    // Say 5 rows are shown and a row is inserted at 2, making the list 6: the counts agree and the
    // row is inserted singly. If appended rows were still waiting, the counts differ and a reset
    // is used.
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
