/*
 * Decides where the data source picker's popup opens, what an empty list says, how a list row
 * becomes a data source record and which row shows the selection. Each function stands alone and
 * keeps no state.
 */
#include "app/shell/OdbcDsnPopupRules.h"

namespace Zentrova {

ScreenRect PlaceDsnPopup(const ScreenRect& control, int width, int height,
                         const ScreenRect& workArea) noexcept
{
    // Starts directly below the control and left-aligned with it; e.g. control {100,50,300,70}
    // with a 200x150 popup gives {100,70,300,220}.
    ScreenRect popup{control.left, control.bottom, control.left + width, control.bottom + height};
    if (popup.left < workArea.left) {
        popup.left = workArea.left;
        popup.right = workArea.left + width;
    } else if (popup.right > workArea.right) {
        popup.right = workArea.right;
        popup.left = workArea.right - width;
    }
    // A popup that would pass the work area's bottom ends at the control's top instead; e.g.
    // control top 700 and height 150 give top 550, bottom 700.
    if (popup.bottom > workArea.bottom) {
        popup.bottom = control.top;
        popup.top = control.top - height;
    }
    return popup;
}

std::u16string EmptyDsnListText(OdbcDsnListKind kind)
{
    std::u16string text = u"There are no ";
    if (kind == OdbcDsnListKind::Bits32)
        text += u"32-bit ";
    else if (kind == OdbcDsnListKind::Bits64)
        text += u"64-bit ";
    return text + u"DSNs available.";
}

OdbcDsnPickerDsn DsnFromListRow(OdbcDsnListKind kind, const std::u16string& name,
                                const std::u16string& architectureText, const std::u16string& driver)
{
    switch (kind) {
    case OdbcDsnListKind::Bits32:
        return {name, driver, Architecture::Bits32};
    case OdbcDsnListKind::Bits64:
        return {name, driver, Architecture::Bits64};
    default:
        // Only the first two characters of the All list's column are parsed; a text
        // TryParseArchitectureW rejects falls back to 64-bit.
        return {name, driver,
                TryParseArchitectureW(architectureText.substr(0, 2)).value_or(Architecture::Bits64)};
    }
}

bool IsSelectedDsnRow(const std::optional<OdbcDsnPickerDsn>& selection, const OdbcDsnPickerDsn& row) noexcept
{
    // An empty selection matches no row; otherwise the record's own equality decides.
    return selection && *selection == row;
}

} // namespace Zentrova
