#pragma once

#include "app/workspace/OutputListModel.h"

#include <QAbstractTableModel>

// The output list as a Qt item model: follows a window's OutputListModel. Rows appended one by
// one are shown in blocks: the view learns of them once per turn of the event loop, so a long
// fetch costs one insertion per block.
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
    bool m_bFlushPosted = false;
};
