/*
 * Tests Clipboard against a FakeClipboard that counts the desktop calls it receives and can be
 * told to fail at open, empty or set. SetText opens the desktop clipboard, empties it and hands
 * over a GlobalMemoryBlock holding the text and its terminator. A failed open throws, a failed
 * empty or set throws a postcondition error, and Close runs exactly when Open succeeded. The
 * limits case checks the size preconditions and that a released block can no longer give a buffer.
 */
#include "CommonNonMfcLib/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Zentrova;

namespace {

class FakeClipboard : public IDesktopClipboard
{
public:
    // The comma operator counts the call before returning the configured result, so a failed open
    // is still counted.
    bool Open() override { return ++opens, canOpen; }
    void Close() override { ++closes; }
    bool Empty() override { return emptied += canEmpty, canEmpty; }
    bool SetUnicodeText(GlobalMemoryBlock& block) override
    {
        if (!canSet)
            return false;
        size = block.Size();
        text = UnicodeTextOf(block);
        // Releasing the block marks it as taken over, which happens only on success; when canSet
        // is false the block stays with the caller.
        block.Release();
        return true;
    }
    std::optional<std::u16string> GetUnicodeText() override { return text; }

    bool canOpen = true, canEmpty = true, canSet = true;
    int opens = 0, closes = 0, emptied = 0;
    std::size_t size = 0;
    std::optional<std::u16string> text;
};

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(Clipboard, SetTextAndItsFailures)
{
    const struct
    {
        const char* name;
        std::u16string text;
        bool open, empty, set;
        std::string error;
        std::optional<std::u16string> onClipboard;
    } cases[] = {
        {"text", u"select \u00e9;\r\n", true, true, true, "", u"select \u00e9;\r\n"},
        {"empty text", u"", true, true, true, "", u""},
        {"cannot open", u"x", false, true, true, "Cannot open the Clipboard", std::nullopt},
        {"cannot empty", u"x", true, false, true, "Postcondition failed at CommonNonMfcLib\\Clipboard:23",
         std::nullopt},
        {"cannot set", u"x", true, true, false, "Postcondition failed at CommonNonMfcLib\\Clipboard:35",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClipboard desktop;
        desktop.canOpen = c.open;
        desktop.canEmpty = c.empty;
        desktop.canSet = c.set;
        EXPECT_EQ(ErrorOf([&] {
                      Clipboard clipboard(desktop);
                      clipboard.SetText(c.text.data(), c.text.size());
                  }),
                  c.error);
        EXPECT_EQ(desktop.text, c.onClipboard);
        // Close must balance a successful Open even when emptying or setting throws afterwards,
        // and must not run when Open failed.
        EXPECT_EQ(desktop.closes, c.open ? 1 : 0);
        if (c.onClipboard) {
            // The size is in bytes, two per char16_t including the terminating NUL, so an empty
            // text still takes 2 bytes.
            EXPECT_EQ(desktop.size, (c.text.size() + 1) * 2) << "the text and its terminator";
        }
    }
}

TEST(Clipboard, BufferLimits)
{
    FakeClipboard desktop;
    Clipboard clipboard(desktop);
    const char16_t text = u'x';
    // (0x3FFFFFFF + 1) * 2 is 0x80000000 bytes, which the buffer's precondition refuses, so the
    // single character behind the pointer is never copied past.
    EXPECT_EQ(ErrorOf([&] { clipboard.SetText(&text, 0x3FFFFFFF); }),
              "Precondition failed at CommonNonMfcLib\\GlobalMemoryBuffer:138");
    // A block of the largest 64-bit size is refused by its own precondition rather than by a
    // failed allocation.
    EXPECT_EQ(ErrorOf([] { GlobalMemoryBlock block(~0ull); }),
              "Precondition failed at CommonNonMfcLib\\GlobalMemoryBuffer:47");

    GlobalMemoryBuffer<void> buffer(8);
    EXPECT_NE(buffer.GetBuffer().data, nullptr);
    // After Release the block holds no memory, so GetBuffer's postcondition fails instead of
    // returning a null pointer.
    buffer.Block().Release();
    EXPECT_EQ(ErrorOf([&] { buffer.GetBuffer(); }),
              "Postcondition failed at CommonNonMfcLib\\GlobalMemoryBuffer:105");
}

} // namespace
