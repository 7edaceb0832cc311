/*
 * Shows a StatementHistory in a QComboBox without copying it. CHistoryListModel reports a row
 * count kept from the history's notifications and reads a line from the history only when Qt asks
 * for it. CHistoryComboView receives the history's insert and clear notifications, forwards them
 * to the model and restores an empty selection afterwards. Because the row count changes only
 * through Inserted and Cleared, data checks both it and the history's count. Detach empties the
 * model and drops its history pointer.
 */
#include "app/frame/CHistoryComboView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <limits>

CHistoryListModel::CHistoryListModel(const Zentrova::StatementHistory& history, QObject* parent)
    : QAbstractListModel(parent), m_history(&history),
      m_rows(static_cast<int>(std::min<std::size_t>(history.Count(), std::numeric_limits<int>::max())))
{}

int CHistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant CHistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // Nothing is returned after Detach, or for a row the history no longer holds.
    if (!m_history || row >= m_history->Count())
        return {};
    return QString::fromStdU16String(Zentrova::HistoryListText(m_history->Entry(row)));
}

void CHistoryListModel::Inserted(std::size_t index, std::size_t count)
{
    // Rows are counted in int, so the start is clamped to the rows shown and the count to the room
    // left below INT_MAX. For example, with 10 rows shown, an insert at 15 of 3 entries adds rows
    // 10 to 12.
    const int first = static_cast<int>(std::min<std::size_t>(index, m_rows));
    const std::size_t room = static_cast<std::size_t>(std::numeric_limits<int>::max() - m_rows);
    const int rows = static_cast<int>(std::min(count, room));
    if (rows == 0)
        return;
    beginInsertRows({}, first, first + rows - 1);
    m_rows += rows;
    endInsertRows();
}

void CHistoryListModel::Cleared()
{
    beginResetModel();
    m_rows = 0;
    endResetModel();
}

void CHistoryListModel::Detach()
{
    Cleared();
    m_history = nullptr;
}

CHistoryComboView::CHistoryComboView(QComboBox* combo, const Zentrova::StatementHistory& history)
    : m_combo(combo), m_model(new CHistoryListModel(history, combo))
{
    // The list's lines are alike in height and the box has a fixed width: nothing needs to
    // measure every entry.
    if (auto* list = qobject_cast<QListView*>(combo->view()))
        list->setUniformItemSizes(true);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setModel(m_model);
    // The box starts with no selection and an empty edit field.
    combo->setCurrentIndex(-1);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->clear();
        QObject::connect(combo, &QComboBox::currentIndexChanged, edit, [edit] { edit->home(false); });
    }
}

CHistoryComboView::~CHistoryComboView()
{
    // The model is owned by the combo box and may outlive this view, so it must stop reading the
    // history here.
    if (m_model)
        m_model->Detach();
}

void CHistoryComboView::OnHistoryInserted(std::size_t index, std::size_t count)
{
    if (!m_combo || !m_model)
        return;
    // Inserting into an empty combo box selects the new entry; the history keeps its selection.
    const int selected = m_combo->currentIndex();
    const QString edited = m_combo->currentText();
    m_model->Inserted(index, count);
    // Only an empty selection is restored, together with the edited text; a row already selected
    // is left to the combo box.
    if (selected < 0) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->isEditable())
            m_combo->setEditText(edited);
    }
}

void CHistoryComboView::OnHistoryCleared()
{
    if (!m_combo || !m_model)
        return;
    m_model->Cleared();
    m_combo->setCurrentIndex(-1);
}
