/*
 * Holds the desktop clipboard open while a Clipboard lives and moves UTF-16 text through movable
 * memory blocks. SetText writes little-endian code units and a terminator into a block, empties
 * the clipboard, then hands the block over; UnicodeTextOf reads such a block back.
 */
#include "CommonNonMfcLib/Clipboard.h"

#include "CommonNonMfcLib/Contract.h"

#include <algorithm>
#include <stdexcept>

namespace Zentrova {
namespace {

constexpr ContractSite kEmptySite{"CommonNonMfcLib\\Clipboard", 23};
constexpr ContractSite kCopySite{"CommonNonMfcLib\\Clipboard", 31};
constexpr ContractSite kSetSite{"CommonNonMfcLib\\Clipboard", 35};

} // namespace

std::u16string UnicodeTextOf(const GlobalMemoryBlock& block)
{
    std::u16string text;
    const std::byte* data = block.Data();
    if (!data)
        return text;
    // Bytes pair up low byte first, and reading stops at a zero unit or the last whole pair, so 41
    // 00 42 00 00 00 gives "AB".
    for (std::size_t i = 0; i + 1 < block.Size(); i += 2) {
        const auto unit = static_cast<char16_t>(std::to_integer<unsigned>(data[i]) |
                                                (std::to_integer<unsigned>(data[i + 1]) << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

Clipboard::Clipboard(IDesktopClipboard& desktop) : m_desktop(desktop)
{
    if (!m_desktop.Open())
        throw std::runtime_error("Cannot open the Clipboard");
}

Clipboard::~Clipboard()
{
    m_desktop.Close();
}

void Clipboard::Empty()
{
    Postcondition(m_desktop.Empty(), kEmptySite);
}

void Clipboard::SetText(const char16_t* text, std::size_t length)
{
    Precondition(length < kMaxClipboardCharacters + 1, kGlobalMemoryCharactersSite);
    // Length 3 gives an 8-byte block: room for 4 units, the last of them the terminator.
    auto buffer = GlobalMemoryBuffer<char16_t>::ForCharacters(length + 1);
    {
        const auto locked = buffer.GetBuffer();
        const std::size_t room = buffer.Size() / sizeof(char16_t);
        Postcondition(room > length, kCopySite);
        // Little-endian code units, as the Unicode clipboard format holds them.
        auto* bytes = reinterpret_cast<unsigned char*>(locked.data);
        for (std::size_t i = 0; i < length; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
        }
        bytes[2 * length] = 0;
        bytes[2 * length + 1] = 0;
        locked.unlock();
    }
    // The clipboard is emptied only after the block is filled; if the hand-over fails, buffer
    // still owns the block and frees it as the exception unwinds.
    Empty();
    Postcondition(m_desktop.SetUnicodeText(buffer.Block()), kSetSite);
}

} // namespace Zentrova
