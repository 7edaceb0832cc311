#pragma once

#include <cstdint>

namespace Zentrova {

// A back end's own handle of an environment, connection or statement. Only the back end
// that issued it interprets the value.
struct ZnOdbcHandle
{
    std::uint64_t value = 0;
};

} // namespace Zentrova
