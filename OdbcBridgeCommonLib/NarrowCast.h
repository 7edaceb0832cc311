#pragma once

#include <concepts>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zentrova {

// Throws the out-of-range error of NarrowCast; kept out of line so that the check inlines.
template <std::integral To, std::integral From>
[[noreturn, gnu::noinline, gnu::cold]] void ThrowNarrowing(From value)
{
    if (std::cmp_greater(value, std::numeric_limits<To>::max()))
        throw std::runtime_error(std::to_string(value) + " is out of range: > " +
                                 std::to_string(std::numeric_limits<To>::max()));
    throw std::runtime_error(std::to_string(value) + " is out of range: < " +
                             std::to_string(std::numeric_limits<To>::min()));
}

// The value in a narrower integer type. A value the target cannot hold throws std::runtime_error:
// value + " is out of range: > " + maximum, or value + " is out of range: < " + minimum.
template <std::integral To, std::integral From> To NarrowCast(From value)
{
    if (!std::in_range<To>(value)) [[unlikely]]
        ThrowNarrowing<To>(value);
    return static_cast<To>(value);
}

} // namespace Zentrova
