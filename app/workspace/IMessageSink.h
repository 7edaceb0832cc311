#pragma once

#include <string>

namespace Zentrova {

// Where toolkit-free code shows a message box. The Qt program shows a QMessageBox; batch mode
// and tests answer without waiting.
class IMessageSink
{
public:
    // Buttons and icon of a message box, combined with "|"; the values are the Windows API's.
    enum Style : unsigned
    {
        MB_OK = 0x0,
        MB_OKCANCEL = 0x1,
        MB_YESNOCANCEL = 0x3,
        MB_YESNO = 0x4,
        MB_ICONSTOP = 0x10,
        MB_ICONQUESTION = 0x20,
        MB_ICONEXCLAMATION = 0x30,
        MB_ICONINFORMATION = 0x40,
        MB_DEFBUTTON2 = 0x100,
        MB_DEFBUTTON3 = 0x200,
    };
    static constexpr unsigned kButtonMask = 0xF;
    static constexpr unsigned kIconMask = 0xF0;
    static constexpr unsigned kDefaultButtonMask = 0xF00;

    // The button that closed the box.
    enum Answer : int
    {
        IDOK = 1,
        IDCANCEL = 2,
        IDYES = 6,
        IDNO = 7,
    };

    virtual ~IMessageSink() = default;

    // Shows the text with the buttons and icon of the style and returns the answer.
    virtual int ShowMessage(const std::u16string& text, unsigned style) = 0;
    // The same with a title of its own; sinks that show no title answer as ShowMessage.
    virtual int ShowTitledMessage(const std::u16string& text, unsigned style, const std::u16string& title)
    {
        static_cast<void>(title);
        return ShowMessage(text, style);
    }

    // The answer of the style's default button, for sinks that cannot ask anyone.
    static int DefaultAnswer(unsigned style) noexcept
    {
        const unsigned defaultButton = style & kDefaultButtonMask;
        switch (style & kButtonMask) {
        case MB_OKCANCEL:
            return defaultButton == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
        case MB_YESNO:
            return defaultButton == MB_DEFBUTTON2 ? IDNO : IDYES;
        case MB_YESNOCANCEL:
            return defaultButton == MB_DEFBUTTON2 ? IDNO : defaultButton == MB_DEFBUTTON3 ? IDCANCEL : IDYES;
        default:
            return IDOK;
        }
    }
};

} // namespace Zentrova
