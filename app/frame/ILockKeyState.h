#pragma once

#include <optional>

// Which lock keys are on: Caps Lock, Num Lock and Scroll Lock.
struct LockKeys
{
    bool caps = false;
    bool num = false;
    bool scroll = false;

    bool operator==(const LockKeys&) const = default;
};

// Reads the keyboard's lock indicators.
class ILockKeyState
{
public:
    virtual ~ILockKeyState() = default;
    // The indicators now; nothing when the platform cannot tell.
    virtual std::optional<LockKeys> Read() = 0;
};
