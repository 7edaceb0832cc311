#include "_COMMON/Util.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace Zentrova;
using Dorvex::Test::TempDir;

TEST(Util, EnsureTrailingSeparator)
{
    // The cases show blanks trimmed, an all-blank input becoming empty, and a separator added only
    // when missing: a backslash for a drive or backslash path, a slash otherwise.
    const struct
    {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"", u""},
        {u"   ", u""},
        {u"C:\\Tools\\", u"C:\\Tools\\"},
        {u"/opt/x/", u"/opt/x/"},
        {u"  C:\\Tools  ", u"C:\\Tools\\"},
        {u"tools", u"tools/"},
        {u"/opt/dorvex", u"/opt/dorvex/"},
        {u"D:", u"D:\\"},
    };
    for (const auto& c : cases) {
        // Narrows each UTF-16 unit to a char, which keeps these ASCII inputs readable in the
        // trace.
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(Util::EnsureTrailingSeparator(c.in), c.out);
    }
}

TEST(Util, HelpUrlPicksTheBookOfEachType)
{
    TempDir install("dorvex-help");
    const char* books[] = {"VYR_Install_Manual_HTML5", "VYR_KIV_HTML5", "Vyr_User_Guide_HTMLHelp"};
    for (const char* book : books)
        std::filesystem::create_directories(install / "HTMLHelp" / book);
    // The expected URL uses the canonical path, so a temporary folder reached through a symlink
    // still compares equal.
    const std::string root = std::filesystem::canonical(install.Path()).string();
    const auto dir = std::u16string(root.begin(), root.end());
    // Types 0, 1 and 2 pick the books in the order listed; the URL ends in Default.htm#cshid= and
    // the topic, here 759.
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        const std::string expected = "file://" + root + "/HTMLHelp/" + books[type] + "/Default.htm#cshid=759";
        EXPECT_EQ(Util::GetHelpUrl(dir, type, 759), std::u16string(expected.begin(), expected.end()));
    }
}

TEST(Util, HelpUrlResolvesARelativeDirectory)
{
    TempDir install("dorvex-help");
    std::filesystem::create_directories(install / "app" / "HTMLHelp" / "VYR_KIV_HTML5");
    const auto previous = std::filesystem::current_path();
    // The relative "app" resolves against the current directory, so it is changed just for the
    // call and restored before any check can fail.
    std::filesystem::current_path(install.Path());
    const auto url = Util::GetHelpUrl(u"app", 1, 5);
    std::filesystem::current_path(previous);
    const std::string expected = "file://" + std::filesystem::canonical(install.Path()).string() +
                                 "/app/HTMLHelp/VYR_KIV_HTML5/Default.htm#cshid=5";
    EXPECT_EQ(url, std::u16string(expected.begin(), expected.end()));
}

TEST(Util, HelpUrlFailsForUnknownTypeAndMissingHelp)
{
    TempDir install("dorvex-help");
    const std::string dir = install.Path().string();
    try {
        Util::GetHelpUrl(std::u16string(dir.begin(), dir.end()), 3, 1);
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        // Only types 0 to 2 exist, so 3 raises a logic_error naming the type.
        EXPECT_STREQ(error.what(), "Unknown help type: 3");
    }
    // No help folder: the caller learns where it was looked for.
    try {
        Util::GetHelpUrl(std::u16string(dir.begin(), dir.end()), 1, 759);
        FAIL() << "no exception";
    } catch (const std::filesystem::filesystem_error& error) {
        // With no help folder the error's path1 is the book folder that was looked for.
        EXPECT_EQ(error.path1(), install / "HTMLHelp" / "VYR_KIV_HTML5");
    }
}
