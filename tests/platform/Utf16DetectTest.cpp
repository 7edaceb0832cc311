/*
 * Checks FileLooksLikeUtf16 on written files. It answers true for UTF-16LE with or without a byte
 * order mark, false for UTF-8, ASCII, a big-endian marked file, a single byte and an empty file,
 * and nullopt when the file is missing.
 */
#include "platform/Utf16Detect.h"
#include "platform/TextFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace Zentrova::Platform;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

std::string Utf16Bytes(std::u16string_view text, bool bom)
{
    // Prefixes the little-endian byte order mark only when bom is set.
    return (bom ? std::string("\xff\xfe") : std::string()) + Dorvex::Test::Utf16LeBytes(text);
}

TEST(Utf16Detect, RealFiles)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool utf16;
    };
    const std::u16string script = u"select * from t;\r\n-- comment\r\n";
    const Case cases[] = {
        {"utf16le with bom", Utf16Bytes(script, true), true},
        {"utf16le without bom", Utf16Bytes(script, false), true},
        {"utf16le cyrillic with line end",
         Utf16Bytes(u"\u0432\u044b\u0431\u043e\u0440\u043a\u0430\r\n", false), true},
        {"utf8", "select '\xc3\xa9t\xc3\xa9' from t;\r\n", false},
        {"ascii", "select 1;\n", false},
        {"ascii even length", "select 12;\n", false},
        {"utf16be with bom", "\xfe\xff\0s\0e", false},
        {"one byte", "x", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "file";
        WriteBytes(path, c.bytes);
        EXPECT_EQ(FileLooksLikeUtf16(path), c.utf16);
    }
    EXPECT_EQ(FileLooksLikeUtf16(dir / "missing"), std::nullopt);
}

TEST(Utf16Detect, LooksOnlyAtTheFirst128Bytes)
{
    TempDir dir;
    // 64 units make exactly 128 bytes. The three 0xff bytes after them give an odd total length
    // that would not look like UTF-16, so a true result shows the bytes past 128 go unread.
    std::string bytes = Utf16Bytes(std::u16string(64, u'a'), false);
    bytes += "\xff\xff\xff"; // odd total length past the sniffed block
    WriteBytes(dir / "f", bytes);
    EXPECT_EQ(FileLooksLikeUtf16(dir / "f"), true);
}

} // namespace
