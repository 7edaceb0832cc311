#pragma once

#include "app/workspace/StatementHistory.h"

#include <QPointer>

class QComboBox;

// The "History" combo box as the view of the statement history: its list mirrors the
// history's entries; its selection is the user's. An insertion keeps the selection as it was,
// none included.
class CHistoryComboView : public Zentrova::IStatementHistoryView
{
public:
    explicit CHistoryComboView(QComboBox* combo);

    void OnHistoryInserted(std::size_t index, const std::u16string& text) override;
    void OnHistoryCleared() override;

private:
    QPointer<QComboBox> m_combo;
};
