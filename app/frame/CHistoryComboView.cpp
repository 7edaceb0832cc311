#include "app/frame/CHistoryComboView.h"

#include <QComboBox>

CHistoryComboView::CHistoryComboView(QComboBox* combo) : m_combo(combo) {}

void CHistoryComboView::OnHistoryInserted(std::size_t index, const std::u16string& text)
{
    if (!m_combo)
        return;
    // Inserting into an empty combo box selects the new entry; the history keeps its selection.
    const int selected = m_combo->currentIndex();
    const QString edited = m_combo->currentText();
    m_combo->insertItem(static_cast<int>(index), QString::fromStdU16String(text));
    if (selected < 0) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->isEditable())
            m_combo->setEditText(edited);
    }
}

void CHistoryComboView::OnHistoryCleared()
{
    if (m_combo)
        m_combo->clear();
}
