#pragma once

#include <string>
#include <string_view>

namespace Zentrova {

// A source location as failure texts name it: directory and file name without extension
// ("OdbcClientLib\\ZnOdbcDispatcher") and a line.
struct ContractSite
{
    std::string_view source;
    int line;
};

// "Precondition failed at " + source + ":" + line.
std::string PreconditionText(ContractSite site);
// "Postcondition failed at " + source + ":" + line.
std::string PostconditionText(ContractSite site);

// Throws std::logic_error(PreconditionText(site)) when the condition does not hold.
void Precondition(bool condition, ContractSite site);
// Throws std::logic_error(PostconditionText(site)) when the condition does not hold.
void Postcondition(bool condition, ContractSite site);

} // namespace Zentrova
