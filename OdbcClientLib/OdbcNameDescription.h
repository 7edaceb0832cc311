#pragma once

#include <string>

namespace Zentrova {

// One entry of a data-source list (name, description) or of a driver list (description,
// first attribute text).
struct OdbcNameDescription
{
    std::u16string name;
    std::u16string description;

    friend bool operator==(const OdbcNameDescription&, const OdbcNameDescription&) = default;
};

} // namespace Zentrova
