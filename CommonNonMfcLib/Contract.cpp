/*
 * Builds the failure texts for contract checks and throws std::logic_error with them when a
 * checked condition is false.
 */
#include "CommonNonMfcLib/Contract.h"

#include <stdexcept>

namespace Zentrova {
namespace {

std::string SiteText(std::string_view prefix, ContractSite site)
{
    // The site {"CommonNonMfcLib\\Clipboard", 23} after the postcondition prefix gives
    // "Postcondition failed at CommonNonMfcLib\Clipboard:23".
    std::string text(prefix);
    text += site.source;
    text += ':';
    text += std::to_string(site.line);
    return text;
}

} // namespace

std::string PreconditionText(ContractSite site)
{
    return SiteText("Precondition failed at ", site);
}

std::string PostconditionText(ContractSite site)
{
    return SiteText("Postcondition failed at ", site);
}

void Precondition(bool condition, ContractSite site)
{
    if (!condition)
        throw std::logic_error(PreconditionText(site));
}

void Postcondition(bool condition, ContractSite site)
{
    if (!condition)
        throw std::logic_error(PostconditionText(site));
}

} // namespace Zentrova
