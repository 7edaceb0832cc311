/*
 * Tests the file helpers of Util against real files in temporary directories. It covers line
 * reading, result and compile-error files with their code, message and detail lines, the help
 * redirect page and the private directory it lives in, and the program's version texts. WriteBytes
 * and ReadBytes set and check raw contents, so line endings and rewrites are compared byte for
 * byte. The help redirect tests steer the choice of directory through TMPDIR and XDG_RUNTIME_DIR
 * with ScopedEnv, which restores each variable when it goes out of scope.
 */
#include "_COMMON/Util.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

using Lines = std::vector<std::u16string>;

// CRLF and LF both end a line, an empty line is kept, and a last line without a newline is still
// read. A missing file returns false.
TEST(UtilFiles, ReadLines)
{
    TempDir dir("dorvex-util");
    WriteBytes(dir / "a.txt", "one\r\ntwo\n\nthree");
    Lines lines;
    ASSERT_TRUE(Util::ReadLines(dir / "a.txt", lines));
    EXPECT_EQ(lines, (Lines{u"one", u"two", u"", u"three"}));
    EXPECT_FALSE(Util::ReadLines(dir / "none.txt", lines));
}

// The first non-blank line, trimmed, is the code and the next non-blank one the message; the rest
// are details. A rewrite leaves only the details in the file, ending each line with CRLF.
TEST(UtilFiles, ResultFilesAreReadAndRewritten)
{
    TempDir dir("dorvex-util");
    const struct
    {
        const char* name;
        std::string bytes;
        bool rewrite;
        int code;
        std::u16string message;
        Lines details;
        bool rewriteAfter;
        std::string fileAfter;
    } cases[] = {
        {"code message details",
         " 0 \r\n\r\n  Compiled  \r\nL1: warn\r\nL2: warn\r\n",
         true,
         0,
         u"Compiled",
         {u"L1: warn", u"L2: warn"},
         true,
         "L1: warn\r\nL2: warn\r\n"},
        {"no rewrite asked", "5\nFailed\nE1\n", false, 5, u"Failed", {u"E1"}, false, "5\nFailed\nE1\n"},
        {"first line not a number",
         "oops\nmore\nE1\n",
         true,
         -2,
         u"oops",
         {u"more", u"E1"},
         false,
         "oops\nmore\nE1\n"},
        {"negative code", "-1\nbad\n", true, -1, u"bad", {}, true, ""},
        {"empty file", "", true, -2, u"previous", {}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "r.err", c.bytes);
        bool rewrite = c.rewrite;
        // Starting values 99 and "previous" show which outputs the call overwrites and which it
        // leaves alone.
        int code = 99;
        std::u16string message = u"previous";
        Lines details;
        ASSERT_TRUE(Util::ReadResultFile(dir / "r.err", rewrite, code, message, &details));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(details, c.details);
        EXPECT_EQ(rewrite, c.rewriteAfter);
        EXPECT_EQ(ReadBytes(dir / "r.err"), c.fileAfter);
    }
    bool rewrite = false;
    int code = 0;
    std::u16string message;
    EXPECT_FALSE(Util::ReadResultFile(dir / "none.err", rewrite, code, message, nullptr));
}

// The file is found as znl_ plus the name, the number and .err in the given directory. The outcome
// is 1 when clean, -1 when warning details exist and were asked for, and -3 for errors or a
// non-numeric code.
TEST(UtilFiles, CompileErrorFileOutcome)
{
    TempDir dir("dorvex-util");
    const std::u16string directory = dir.Path().u16string();
    const struct
    {
        const char* name;
        std::string bytes;
        bool askDetails;
        int outcome;
        std::u16string message;
    } cases[] = {
        {"clean", "0\nCompiled\n", true, 1, u"Compiled"},
        {"warnings", "0\nCompiled\nW1\n", true, -1, u"Compiled, but warnings were detected"},
        {"warnings not asked for", "0\nCompiled\nW1\n", false, 1, u"Compiled"},
        {"errors", "3\nFailed\nE1\n", true, -3, u"Failed"},
        {"no code", "garbage\n", true, -3, u"garbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "znl_proc7.err", c.bytes);
        std::u16string message;
        Lines details;
        EXPECT_EQ(Util::ReadCompileErrorFile(directory, u"proc", 7, false, message,
                                             c.askDetails ? &details : nullptr),
                  c.outcome);
        EXPECT_EQ(message, c.message);
    }
    std::u16string message;
    // A missing file gives -3 and a message that names the full path it tried.
    EXPECT_EQ(Util::ReadCompileErrorFile(directory, u"none", 1, false, message, nullptr), -3);
    EXPECT_EQ(message,
              u"An attempt to open the file\n" + (dir / "znl_none1.err").u16string() + u"\nHas Failed.!!");
}

// Points TMPDIR and XDG_RUNTIME_DIR elsewhere for one test.
class ScopedEnv
{
public:
    // Remembers any earlier value before overwriting; m_name must outlive the object, which string
    // literals do here.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The shared directory gets mode 01777, and XDG_RUNTIME_DIR is emptied. The page must then go into
// a per-user subdirectory, named with the effective uid, that is checked before use.
TEST(UtilFiles, HelpRedirectPathIsPrivate)
{
    TempDir shared("dorvex-shared");
    ::chmod(shared.Path().c_str(), 01777);
    ScopedEnv tmp("TMPDIR", shared.Path().string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    const auto directory = shared / ("dorvex-" + std::to_string(::geteuid()));

    // Someone else placed a symbolic link where the private directory goes: refused.
    TempDir elsewhere("dorvex-target");
    std::filesystem::create_directory_symlink(elsewhere.Path(), directory);
    // A symbolic link in that place makes the call return an empty path instead of following the
    // link.
    EXPECT_TRUE(Util::GetHelpRedirectFilePath().empty());
    std::filesystem::remove(directory);

    // A directory others may enter: refused.
    std::filesystem::create_directory(directory);
    ::chmod(directory.c_str(), 0777);
    EXPECT_TRUE(Util::GetHelpRedirectFilePath().empty());
    std::filesystem::remove(directory);

    // With nothing in the way the call creates the directory itself; lstat then shows mode 0700 on
    // the directory itself, not on a link target.
    const auto path = Util::GetHelpRedirectFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.parent_path(), directory);
    EXPECT_EQ(path.filename().string().rfind("redirect_cshid", 0), 0u);
    EXPECT_EQ(path.extension(), ".htm");
    struct stat info
    {};
    ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // XDG_RUNTIME_DIR, when it is the user's private directory, is used first.
    TempDir runtimeDir("dorvex-runtime");
    ::chmod(runtimeDir.Path().c_str(), 0700);
    ScopedEnv runtime2("XDG_RUNTIME_DIR", runtimeDir.Path().string());
    EXPECT_EQ(Util::GetHelpRedirectFilePath().parent_path(), runtimeDir.Path());
}

// The ampersand, double quote and angle brackets of the URL are written as entities, so the URL
// stays inside the content attribute of the refresh tag.
TEST(UtilFiles, HelpRedirectFileEscapesTheUrl)
{
    const auto path = Util::WriteHelpRedirectFile(u"file:///opt/a&b/Default.htm#cshid=759\"><script>");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ReadBytes(path), "<html><head><meta http-equiv=\"refresh\" content=\"0; "
                               "url=file:///opt/a&amp;b/Default.htm#cshid=759&quot;&gt;&lt;script&gt;\">"
                               "</head><body></body></html>");
    struct stat info
    {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The page is a regular file readable and writable only by its owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second write returns the same path and replaces the older content.
    EXPECT_EQ(Util::WriteHelpRedirectFile(u"file:///x"), path) << "the older page is replaced";
    EXPECT_NE(ReadBytes(path).find("url=file:///x\""), std::string::npos);
}

TEST(UtilFiles, VersionTextsOfTheProgram)
{
    std::u16string program;
    Util::VersionStrings strings;
    // An empty returned text goes with success here. The program path must equal the target of
    // /proc/self/exe.
    EXPECT_EQ(Util::GetOEMStringsFromVersionResource(program, strings), u"");
    EXPECT_EQ(std::filesystem::path(program), std::filesystem::read_symlink("/proc/self/exe"));
    EXPECT_EQ(strings.companyName, u"Zentrova");
    EXPECT_EQ(strings.productName, u"Dorvex");
    EXPECT_EQ(strings.legalCopyright, u"Copyright \u00a9 Zentrova");
    // The file version has no commas or spaces and starts with "0.1.".
    EXPECT_EQ(strings.fileVersion.find_first_of(u", "), std::u16string::npos);
    EXPECT_EQ(strings.fileVersion.substr(0, 4), u"0.1.");
}

} // namespace
