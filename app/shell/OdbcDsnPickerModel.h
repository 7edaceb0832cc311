#pragma once

#include "app/shell/IOdbcDsnPickerView.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zentrova {

// The (name, description) pairs of one architecture's data sources in the order the driver
// manager reports them. May throw, for instance when the bridge server cannot be started.
using OdbcDsnListSource =
    std::function<std::vector<std::pair<std::u16string, std::u16string>>(Architecture architecture)>;

// An architecture whose data sources could not be listed.
struct OdbcDsnListFailure
{
    Architecture architecture = Architecture::Bits32;
    // "The 32-bit data sources could not be listed.\n\n" followed by the error's text.
    std::u16string message;
};

// The data sources a picker offers: the 32-bit, the 64-bit and the All set, and the optional
// selection, which the picker's owner reads directly.
class OdbcDsnPickerModel
{
public:
    // The source is asked by RefreshDsns; a model without one lists nothing.
    explicit OdbcDsnPickerModel(OdbcDsnListSource source = {});

    // Empties the sets and fills them from the source, the 32-bit data sources first. A
    // failure of one architecture leaves its sets without its records and is returned; the
    // other architecture is still asked. The selection is left as it is.
    std::vector<OdbcDsnListFailure> RefreshDsns();

    // Empties the sets and fills them from the records.
    void SetDsns(const std::vector<OdbcDsnPickerDsn>& dsns);

    // The All-set records, in order, whose display text begins with the text, ignoring case.
    std::vector<OdbcDsnPickerDsn> FindByPrefix(std::u16string_view text) const;

    // The All-set entry before (after) the record, the first (last) entry staying where it
    // is; no value for a record that is not in the set.
    std::optional<OdbcDsnPickerDsn> GetPreviousDsn(const OdbcDsnPickerDsn& dsn) const;
    std::optional<OdbcDsnPickerDsn> GetNextDsn(const OdbcDsnPickerDsn& dsn) const;

    const OdbcDsnSet& Dsns32() const noexcept { return m_dsns32; }
    const OdbcDsnSet& Dsns64() const noexcept { return m_dsns64; }
    const OdbcDsnSet& AllDsns() const noexcept { return m_allDsns; }

    // The current selection; changed through the presenter.
    const std::optional<OdbcDsnPickerDsn>& GetSelection() const noexcept { return m_selection; }
    void SetSelection(std::optional<OdbcDsnPickerDsn> selection) { m_selection = std::move(selection); }

private:
    void Clear() noexcept;
    void Insert(const OdbcDsnPickerDsn& dsn);

    std::optional<OdbcDsnPickerDsn> m_selection;
    OdbcDsnListSource m_source;
    OdbcDsnSet m_dsns32;
    OdbcDsnSet m_dsns64;
    OdbcDsnSet m_allDsns;
};

} // namespace Zentrova
