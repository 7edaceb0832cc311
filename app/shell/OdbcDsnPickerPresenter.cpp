/*
 * Moves the picker's selection in the shared model and shows each change through the attached
 * view. Every public method except AttachView does nothing while no view is attached, so
 * selections requested before then are not recorded. Select itself assumes a view and is reached
 * only after that check.
 */
#include "app/shell/OdbcDsnPickerPresenter.h"

namespace Zentrova {

void OdbcDsnPickerPresenter::AttachView(IOdbcDsnPickerView* view)
{
    m_view = view;
    if (m_view && m_model.GetSelection())
        m_view->ShowSelectedDsn(*m_model.GetSelection());
}

void OdbcDsnPickerPresenter::ShowDsnLists()
{
    if (!m_view)
        return;
    const auto& selection = m_model.GetSelection();
    m_view->Show32BitDsns(m_model.Dsns32(), selection);
    m_view->Show64BitDsns(m_model.Dsns64(), selection);
    m_view->ShowAllDsns(m_model.AllDsns(), selection);
}

void OdbcDsnPickerPresenter::Select(const OdbcDsnPickerDsn& dsn)
{
    m_model.SetSelection(dsn);
    m_view->ShowSelectedDsn(dsn);
}

void OdbcDsnPickerPresenter::SetSelectedDsn(const OdbcDsnPickerDsn& dsn)
{
    if (m_view)
        Select(dsn);
}

void OdbcDsnPickerPresenter::ClearSelectedDsn()
{
    if (!m_view)
        return;
    m_model.SetSelection(std::nullopt);
    // A default record with an empty name tells the view that the selection was cleared.
    m_view->ShowSelectedDsn(OdbcDsnPickerDsn{});
}

void OdbcDsnPickerPresenter::FilterByPrefix(const std::u16string& typedText)
{
    if (!m_view)
        return;
    const auto matches = m_model.FindByPrefix(typedText);
    if (matches.empty())
        return;
    // Only the model's selection changes here; the view gets the whole match list and is not sent
    // ShowSelectedDsn.
    m_model.SetSelection(matches.front());
    m_view->ShowMatchingDsns(typedText, matches);
}

bool OdbcDsnPickerPresenter::CanNavigate() const noexcept
{
    return m_view && !m_model.AllDsns().empty();
}

void OdbcDsnPickerPresenter::SelectPrevious()
{
    if (!CanNavigate())
        return;
    const auto& all = m_model.AllDsns();
    const auto& selection = m_model.GetSelection();
    // Without a selection, Up goes to the last entry; a selection that is no longer in the set
    // falls back to the first.
    if (!selection) {
        Select(*all.rbegin());
        return;
    }
    Select(m_model.GetPreviousDsn(*selection).value_or(*all.begin()));
}

void OdbcDsnPickerPresenter::SelectNext()
{
    if (!CanNavigate())
        return;
    const auto& all = m_model.AllDsns();
    const auto& selection = m_model.GetSelection();
    // Without a selection, Down starts at the first entry; a selection that is no longer in the
    // set falls back to the last.
    if (!selection) {
        Select(*all.begin());
        return;
    }
    Select(m_model.GetNextDsn(*selection).value_or(*all.rbegin()));
}

void OdbcDsnPickerPresenter::SelectFirst()
{
    if (CanNavigate())
        Select(*m_model.AllDsns().begin());
}

void OdbcDsnPickerPresenter::SelectLast()
{
    if (CanNavigate())
        Select(*m_model.AllDsns().rbegin());
}

} // namespace Zentrova
