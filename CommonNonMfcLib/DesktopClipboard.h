#pragma once

#include "CommonNonMfcLib/GlobalMemoryBuffer.h"

#include <optional>
#include <string>

namespace Zentrova {

// The desktop clipboard as a window reaches it; the Qt program implements it, tests fake it.
class IDesktopClipboard
{
public:
    virtual ~IDesktopClipboard() = default;

    // Opens the clipboard for the window; false when it cannot be opened.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Empties the opened clipboard; false on failure.
    virtual bool Empty() = 0;
    // Hands over a block holding UTF-16 text up to its terminator (or the block's end) as
    // Unicode text. On success the clipboard has taken the block (it is released); on failure
    // it stays with the caller.
    virtual bool SetUnicodeText(GlobalMemoryBlock& block) = 0;
    // The Unicode text on the opened clipboard; no value when it holds none.
    virtual std::optional<std::u16string> GetUnicodeText() = 0;
};

// A window that can own the clipboard; its handle is the clipboard it opens.
class IClipboardWindow
{
public:
    virtual ~IClipboardWindow() = default;
    virtual IDesktopClipboard* ClipboardHandle() = 0;
};

// The UTF-16 text of a block: its code units up to the first terminator or the block's end.
std::u16string UnicodeTextOf(const GlobalMemoryBlock& block);

} // namespace Zentrova
