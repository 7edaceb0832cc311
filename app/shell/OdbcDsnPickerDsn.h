#pragma once

#include "CommonNonMfcLib/Architecture.h"

#include <string>

namespace Zentrova {

// A data source as the picker, the logon and profile dialogs, the profile file, the
// application's connection settings and each connection window hold it.
struct OdbcDsnPickerDsn
{
    std::u16string name;
    // The driver's name that the data-source list reports beside the data source.
    std::u16string driverDescription;
    Architecture architecture = Architecture::Bits32;

    // The name, " (", "32" or "64", "-bit)": "Sales (64-bit)". Throws std::out_of_range
    // ("Invalid architecture enum") for an architecture other than 0 or 1.
    std::u16string GetDisplayText() const;
};

// The order of every data-source set: 64-bit records before 32-bit ones, then the names
// without regard to case; the driver description takes no part.
bool operator<(const OdbcDsnPickerDsn& left, const OdbcDsnPickerDsn& right) noexcept;

// Same architecture and names equal but for case; agrees with the order.
bool operator==(const OdbcDsnPickerDsn& left, const OdbcDsnPickerDsn& right) noexcept;

} // namespace Zentrova
