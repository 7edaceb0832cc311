#pragma once

#include "CommonNonMfcLib/DesktopClipboard.h"

#include <cstddef>

namespace Zentrova {

// The clipboard opened for a window for as long as the object lives.
class Clipboard
{
public:
    // Opens the clipboard; throws std::runtime_error("Cannot open the Clipboard") on failure.
    explicit Clipboard(IDesktopClipboard& desktop);
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Empties the clipboard; a failure is a postcondition failure.
    void Empty();

    // Puts length characters of text on the clipboard as Unicode text, with a terminator.
    // Failures are precondition or postcondition failures (std::logic_error); the block is
    // freed on every failure before the clipboard takes it.
    void SetText(const char16_t* text, std::size_t length);

private:
    IDesktopClipboard& m_desktop;
};

} // namespace Zentrova
