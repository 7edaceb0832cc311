/*
 * Tests how CKivSettings reads and writes its ini file. It covers the defaults when no file exists
 * and values written and read back through a fresh instance. It also covers how hand-written texts
 * in the file are parsed, including oversized names, non-numeric numbers and letter case.
 */
#include "app/frame/CKivSettings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

class KivSettings : public ::testing::Test
{
protected:
    TempDir dir{"dorvex-settings"};
    // The Zentrova directory does not exist yet; the writes in WrittenValuesReadBack succeed
    // without creating it first.
    std::filesystem::path file = dir / "Zentrova" / "Kiv.ini";
};

} // namespace

TEST_F(KivSettings, DefaultsWithoutAFile)
{
    CKivSettings settings(file);
    for (auto font : {CKivSettings::Font::Editor, CKivSettings::Font::Output, CKivSettings::Font::Tree})
        EXPECT_EQ(settings.ReadFont(font), (FontSetting{u"Tahoma", -11, 400}));
    EXPECT_TRUE(settings.ReadTableToolbar());
    EXPECT_FALSE(settings.ReadUnicodeFiles());
    EXPECT_EQ(settings.ReadTheme(), 2);
    EXPECT_TRUE(settings.ReadPasswordKey().empty());
    EXPECT_TRUE(settings.ReadLayout("KivCommandBars").isEmpty());
}

TEST_F(KivSettings, WrittenValuesReadBack)
{
    {
        // Scoped so this instance is destroyed, and the values below are read from the file rather
        // than from memory.
        CKivSettings settings(file);
        // The three fonts are editor, output and tree; the final false is the table toolbar, read
        // back below.
        ASSERT_TRUE(settings.WriteFormat({u"DejaVu Sans Mono", -14, 700}, {u"Courier", -12, 400},
                                         {u"Sans", 9, 300}, false));
        ASSERT_TRUE(settings.WriteUnicodeFiles(true));
        ASSERT_TRUE(settings.WriteTheme(4));
        // The explicit length of 8 keeps the embedded zero byte, which tests that binary layout
        // data survives.
        ASSERT_TRUE(settings.WriteLayout("KivPaneLayout", QByteArray("\x00\x01layout", 8)));
    }
    CKivSettings settings(file);
    EXPECT_EQ(settings.ReadFont(CKivSettings::Font::Editor), (FontSetting{u"DejaVu Sans Mono", -14, 700}));
    EXPECT_EQ(settings.ReadFont(CKivSettings::Font::Output), (FontSetting{u"Courier", -12, 400}));
    EXPECT_EQ(settings.ReadFont(CKivSettings::Font::Tree), (FontSetting{u"Sans", 9, 300}));
    EXPECT_FALSE(settings.ReadTableToolbar());
    EXPECT_TRUE(settings.ReadUnicodeFiles());
    EXPECT_EQ(settings.ReadTheme(), 4);
    EXPECT_EQ(settings.ReadLayout("KivPaneLayout"), QByteArray("\x00\x01layout", 8));

    // Texts as they stand in the file: numbers written as decimal text.
    const std::string content = ReadBytes(file);
    EXPECT_NE(content.find("Sql_PointSize=-14"), std::string::npos);
    EXPECT_NE(content.find("Table_ToolBar=No"), std::string::npos);
    EXPECT_NE(content.find("File_Format=UNICODE"), std::string::npos);
    EXPECT_NE(content.find("Theme=4"), std::string::npos);
    // Writing again through the same instance updates the file in place.
    ASSERT_TRUE(settings.WriteUnicodeFiles(false));
    EXPECT_NE(ReadBytes(file).find("File_Format=ASCII"), std::string::npos);
}

TEST_F(KivSettings, StoredTextsAreReadAsTheRegistryReadsThem)
{
    std::filesystem::create_directories(file.parent_path());
    // The editor face name is 51 characters and the output face name is 50, on either side of the
    // limit the comments below rely on.
    WriteBytes(file, "[Format]\n"
                     "Sql_Font=" +
                         std::string(51, 'F') +
                         "\n"
                         "Out_Font=" +
                         std::string(50, 'G') +
                         "\n"
                         "Sql_PointSize=12pt\n"
                         "Sql_Weight=bold\n"
                         "Out_PointSize=\n"
                         "Table_ToolBar=no\n"
                         "[Option]\n"
                         "File_Format=unicode\n"
                         "Password_Key=secret\n"
                         "[Settings]\n"
                         "Theme=4\n");
    CKivSettings settings(file);
    const FontSetting editor = settings.ReadFont(CKivSettings::Font::Editor);
    EXPECT_EQ(editor.faceName, u"Tahoma"); // more than 50 characters do not fit the buffer
    EXPECT_EQ(editor.height, 12);          // the leading number
    EXPECT_EQ(editor.weight, 0);           // no digits
    const FontSetting output = settings.ReadFont(CKivSettings::Font::Output);
    EXPECT_EQ(output.faceName, std::u16string(50, u'G'));
    EXPECT_EQ(output.height, -11); // empty: the default
    // Lowercase "no" still turns the toolbar off.
    EXPECT_FALSE(settings.ReadTableToolbar());
    // Lowercase "unicode" is not accepted.
    EXPECT_FALSE(settings.ReadUnicodeFiles()); // only "UNICODE" exactly
    EXPECT_EQ(settings.ReadPasswordKey(), u"secret");
    EXPECT_EQ(settings.ReadTheme(), 4);

    // Unlike "no", "False" leaves the toolbar on.
    WriteBytes(file, "[Format]\nTable_ToolBar=False\n");
    EXPECT_TRUE(CKivSettings(file).ReadTableToolbar());
}
