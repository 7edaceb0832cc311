#pragma once

#include "CommonNonMfcLib/DesktopClipboard.h"

// The desktop clipboard through Qt: Unicode text is the clipboard's plain text.
class CQtClipboard : public Zentrova::IDesktopClipboard
{
public:
    // Fails only without a GUI application.
    bool Open() override;
    void Close() override {}
    bool Empty() override;
    bool SetUnicodeText(Zentrova::GlobalMemoryBlock& block) override;
    std::optional<std::u16string> GetUnicodeText() override;
};
