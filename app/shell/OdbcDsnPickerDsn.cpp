/*
 * Gives display text and ordering for data-source records.
 */
#include "app/shell/OdbcDsnPickerDsn.h"

#include "app/shell/ShellText.h"

namespace Zentrova {

std::u16string OdbcDsnPickerDsn::GetDisplayText() const
{
    return name + u" (" + ArchitectureToWString(architecture) + u"-bit)";
}

bool operator<(const OdbcDsnPickerDsn& left, const OdbcDsnPickerDsn& right) noexcept
{
    // Any architecture other than 32-bit sorts first; names equal but for case are equivalent, so
    // a set keeps only one of them.
    if (left.architecture != right.architecture)
        return left.architecture != Architecture::Bits32;
    return CompareLoweredNoCase(left.name, right.name) < 0;
}

bool operator==(const OdbcDsnPickerDsn& left, const OdbcDsnPickerDsn& right) noexcept
{
    return left.architecture == right.architecture && CompareLoweredNoCase(left.name, right.name) == 0;
}

} // namespace Zentrova
