#pragma once

#include "app/workspace/OutputListModel.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

// The output list as a Qt item model: follows a window's OutputListModel. Rows appended one by
// one are shown in blocks: the view learns of them at a later turn of the event loop, at most
// ten times a second, so a long fetch costs few insertions and repaints.
class COutputItemModel : public QAbstractTableModel, private Zentrova::IOutputListListener
{
    Q_OBJECT

public:
    explicit COutputItemModel(Zentrova::OutputListModel& list, QObject* parent = nullptr);
    ~COutputItemModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static constexpr int kFlushesPerSecond = 10;

    // Shows the rows appended since the last block.
    void FlushRows();

    const Zentrova::OutputListModel& List() const noexcept { return m_list; }

signals:
    // The columns, their headings or their widths changed.
    void ColumnsChanged();

private:
    void OnColumnsChanged() override;
    void OnRowsReset() override;
    void OnRowInserted(int row) override;
    void OnCellChanged(int row, int column) override;
    void Reset();

    Zentrova::OutputListModel& m_list;
    int m_nShownRows = 0;
    int m_nShownColumns = 0;
    // Appended rows wait for a flush: posted, or on the timer when the last was less than a
    // tenth of a second ago.
    bool m_bFlushPending = false;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
};
