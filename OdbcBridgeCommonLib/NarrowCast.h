#pragma once

#include <concepts>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zentrova {

// The value in a narrower integer type. A value the target cannot hold throws std::runtime_error:
// value + " is out of range: > " + maximum, or value + " is out of range: < " + minimum.
template <std::integral To, std::integral From> To NarrowCast(From value)
{
    if (std::cmp_greater(value, std::numeric_limits<To>::max()))
        throw std::runtime_error(std::to_string(value) + " is out of range: > " +
                                 std::to_string(std::numeric_limits<To>::max()));
    if (std::cmp_less(value, std::numeric_limits<To>::min()))
        throw std::runtime_error(std::to_string(value) + " is out of range: < " +
                                 std::to_string(std::numeric_limits<To>::min()));
    return static_cast<To>(value);
}

} // namespace Zentrova
