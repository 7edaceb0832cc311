#pragma once

#include "app/shell/OdbcDsnPickerDsn.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Zentrova {

// A sorted set of data sources in the picker's order.
using OdbcDsnSet = std::set<OdbcDsnPickerDsn>;

// What the picker's presenter drives: the picker control (edit, drop button and popup).
class IOdbcDsnPickerView
{
public:
    virtual ~IOdbcDsnPickerView() = default;

    // The popup's three lists, called in this order when it opens.
    virtual void Show32BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) = 0;
    virtual void Show64BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) = 0;
    virtual void ShowAllDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) = 0;
    // The selection changed (a default record when it was cleared).
    virtual void ShowSelectedDsn(const OdbcDsnPickerDsn& dsn) = 0;
    // Autocompletion chose the first of the matches (never empty) for the typed text.
    virtual void ShowMatchingDsns(const std::u16string& typedText,
                                  const std::vector<OdbcDsnPickerDsn>& matches) = 0;
};

} // namespace Zentrova
