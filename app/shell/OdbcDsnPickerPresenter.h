#pragma once

#include "app/shell/IOdbcDsnPickerView.h"
#include "app/shell/OdbcDsnPickerModel.h"

#include <string_view>

namespace Zentrova {

// Changes the picker's selection (owner presets, popup choice, navigation keys, typed text)
// and shows it through the view. Does nothing until a view is attached.
class OdbcDsnPickerPresenter
{
public:
    explicit OdbcDsnPickerPresenter(OdbcDsnPickerModel& model) noexcept : m_model(model) {}

    // Stores the view (which must outlive the presenter or be detached with nullptr) and
    // shows the selection when there is one.
    void AttachView(IOdbcDsnPickerView* view);

    // The 32-bit, the 64-bit and the All set, in this order.
    void ShowDsnLists();

    // Selects the record, listed or not.
    void SetSelectedDsn(const OdbcDsnPickerDsn& dsn);
    void ClearSelectedDsn();

    // Autocompletion: selects the first record whose display text begins with the typed text;
    // without a match the selection stays.
    void FilterByPrefix(const std::u16string& typedText);

    // Navigation within the All set (Up, Down, Home/Page Up, End/Page Down).
    void SelectPrevious();
    void SelectNext();
    void SelectFirst();
    void SelectLast();

private:
    void Select(const OdbcDsnPickerDsn& dsn);
    bool CanNavigate() const noexcept;

    OdbcDsnPickerModel& m_model;
    IOdbcDsnPickerView* m_view = nullptr;
};

} // namespace Zentrova
