#pragma once

#include "app/shell/OdbcDsnPickerDsn.h"

#include <optional>
#include <string>

namespace Zentrova {

// A rectangle in screen pixels; right and bottom lie just outside it.
struct ScreenRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

// The three lists of the picker's popup.
enum class OdbcDsnListKind
{
    Bits32,
    Bits64,
    All,
};

// Where the popup of the given size opens for a control: below it, shifted sideways into the
// work area, and above the control when it would leave the bottom of the work area.
ScreenRect PlaceDsnPopup(const ScreenRect& control, int width, int height,
                         const ScreenRect& workArea) noexcept;

// "There are no " + "32-bit " / "64-bit " / nothing + "DSNs available.".
std::u16string EmptyDsnListText(OdbcDsnListKind kind);

// The record of a popup row. The All list's architecture column reads by its first two
// characters; a text that does not read gives 64-bit.
OdbcDsnPickerDsn DsnFromListRow(OdbcDsnListKind kind, const std::u16string& name,
                                const std::u16string& architectureText, const std::u16string& driver);

// Whether a popup row shows the selection: names equal but for case, same architecture.
bool IsSelectedDsnRow(const std::optional<OdbcDsnPickerDsn>& selection, const OdbcDsnPickerDsn& row) noexcept;

} // namespace Zentrova
