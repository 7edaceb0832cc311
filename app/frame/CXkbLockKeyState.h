#pragma once

#include "app/frame/ILockKeyState.h"

#include <memory>

// The lock indicators of the X keyboard extension, read on the display the program runs on.
class CXkbLockKeyState : public ILockKeyState
{
public:
    // The reader of the platform the program runs on; null where it gives no lock state
    // (offscreen, Wayland).
    static std::unique_ptr<ILockKeyState> ForPlatform();

    std::optional<LockKeys> Read() override;

private:
    explicit CXkbLockKeyState(void* display) : m_display(display) {}

    void* m_display; // the application's Display, owned by Qt
};
