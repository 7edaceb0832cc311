#pragma once

#include "app/workspace/StatementHistory.h"

#include <QAbstractListModel>
#include <QPointer>

class QComboBox;

// The statement history as the list of the "History" combo box: one line per entry (see
// HistoryListText), read from the history when shown, so that a large history costs the list
// no copy and no per-entry insertion.
class CHistoryListModel : public QAbstractListModel
{
public:
    CHistoryListModel(const Zentrova::StatementHistory& history, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Inserted(std::size_t index, std::size_t count);
    void Cleared();
    // Shows nothing from now on: the history goes.
    void Detach();

private:
    const Zentrova::StatementHistory* m_history;
    // The entries shown: the history's count as of the last notification.
    int m_rows = 0;
};

// The "History" combo box as the view of the statement history: its list mirrors the
// history's entries; its selection is the user's. An insertion keeps the selection as it was,
// none included. A chosen entry shows from its start.
class CHistoryComboView : public Zentrova::IStatementHistoryView
{
public:
    CHistoryComboView(QComboBox* combo, const Zentrova::StatementHistory& history);
    ~CHistoryComboView() override;
    CHistoryComboView(const CHistoryComboView&) = delete;
    CHistoryComboView& operator=(const CHistoryComboView&) = delete;

    void OnHistoryInserted(std::size_t index, std::size_t count) override;
    void OnHistoryCleared() override;

private:
    QPointer<QComboBox> m_combo;
    QPointer<CHistoryListModel> m_model;
};
