/*
 * Holds the picker's data sources in three ordered sets: one per architecture and one for all.
 * They are refilled as a whole from a list source or a given vector. The selection is stored
 * beside them and refills never touch it. Prefix matching and stepping to a neighbour run over the
 * All set in its sort order.
 */
#include "app/shell/OdbcDsnPickerModel.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/shell/ShellText.h"

#include <exception>

namespace Zentrova {
namespace {

std::u16string FailureMessage(Architecture architecture, const std::exception_ptr& error)
{
    return u"The " + ArchitectureToWString(architecture) + u"-bit data sources could not be listed.\n\n" +
           ExceptionText(error);
}

} // namespace

OdbcDsnPickerModel::OdbcDsnPickerModel(OdbcDsnListSource source) : m_source(std::move(source)) {}

void OdbcDsnPickerModel::Clear() noexcept
{
    m_dsns32.clear();
    m_dsns64.clear();
    m_allDsns.clear();
}

// Each record goes into its architecture's set and into the All set. A record equal to one already
// held, by architecture and case-insensitive name, is dropped from both, so the first one inserted
// keeps its description.
void OdbcDsnPickerModel::Insert(const OdbcDsnPickerDsn& dsn)
{
    (dsn.architecture == Architecture::Bits32 ? m_dsns32 : m_dsns64).insert(dsn);
    m_allDsns.insert(dsn);
}

std::vector<OdbcDsnListFailure> OdbcDsnPickerModel::RefreshDsns()
{
    Clear();
    std::vector<OdbcDsnListFailure> failures;
    if (!m_source)
        return failures;
    // Each architecture gets its own try, so a throwing 32-bit listing still lets the 64-bit one
    // run; every exception type is caught and turned into text.
    for (const Architecture architecture : {Architecture::Bits32, Architecture::Bits64}) {
        try {
            for (auto& [name, description] : m_source(architecture))
                Insert(OdbcDsnPickerDsn{std::move(name), std::move(description), architecture});
        } catch (...) {
            failures.push_back({architecture, FailureMessage(architecture, std::current_exception())});
        }
    }
    return failures;
}

void OdbcDsnPickerModel::SetDsns(const std::vector<OdbcDsnPickerDsn>& dsns)
{
    Clear();
    for (const auto& dsn : dsns)
        Insert(dsn);
}

std::vector<OdbcDsnPickerDsn> OdbcDsnPickerModel::FindByPrefix(std::u16string_view text) const
{
    std::vector<OdbcDsnPickerDsn> matches;
    // Scans in set order, so 64-bit matches come before 32-bit ones, and the front match is the
    // one that autocompletion selects.
    for (const auto& dsn : m_allDsns) {
        const std::u16string display = dsn.GetDisplayText();
        if (CompareLoweredNoCase(std::u16string_view(display).substr(0, text.size()), text) == 0)
            matches.push_back(dsn);
    }
    return matches;
}

std::optional<OdbcDsnPickerDsn> OdbcDsnPickerModel::GetPreviousDsn(const OdbcDsnPickerDsn& dsn) const
{
    // The lookup uses the set's order, so a record that differs only in case or description is
    // still found.
    const auto found = m_allDsns.find(dsn);
    if (found == m_allDsns.end())
        return std::nullopt;
    // At the first entry the record itself is returned, so stepping back stops there.
    return found == m_allDsns.begin() ? *found : *std::prev(found);
}

std::optional<OdbcDsnPickerDsn> OdbcDsnPickerModel::GetNextDsn(const OdbcDsnPickerDsn& dsn) const
{
    const auto found = m_allDsns.find(dsn);
    if (found == m_allDsns.end())
        return std::nullopt;
    const auto next = std::next(found);
    return next == m_allDsns.end() ? *found : *next;
}

} // namespace Zentrova
