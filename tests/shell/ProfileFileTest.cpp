/*
 * Checks ProfileFile, which loads a profile file into ProfileFileContent and saves it back with
 * SaveProfiles. The content holds the header keys, the default profile's credentials and a list of
 * ConnectionProfile entries. Narrow files are written with "\r\n" line ends and UTF-16 files with
 * "\n" line ends. Loading keeps header values untrimmed, trims trailing blanks from profile names,
 * users and passwords, and reports refused files through the RecordingSink. Saving rewrites known
 * header keys in place, keeps unknown lines, adds missing keys, replaces the file with a private
 * one, and stores each password in the classic enciphered form or in the line-safe one.
 */
#include "app/shell/ProfileFile.h"
#include "tests/shell/RecordingSink.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::RecordingSink;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

std::string Narrow(const std::u16string& text)
{
    return WideToUtf8(text);
}

// The lines of a narrow file written by the profile writer, without their "\r\n".
std::vector<std::string> LinesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only "\r\n" ends a line here, so a bare "\n" stays inside a line, and any text after the
    // last "\r\n" fails the check below.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "the file does not end with a line end";
    return lines;
}

class ProfileFileTest : public testing::Test
{
protected:
    std::filesystem::path Write(const std::string& text)
    {
        WriteBytes(m_path, text);
        return m_path;
    }

    ProfileFile Load()
    {
        ProfileFile file;
        // EXPECT rather than ASSERT, so a failed load still hands back the file with whatever
        // content it holds.
        EXPECT_TRUE(file.LoadProfiles(m_path, m_sink));
        return file;
    }

    void Save(ProfileFile& file, bool unicode = false)
    {
        // ASSERT inside a void helper returns only from the helper; the calling test goes on after
        // a failed save.
        ASSERT_TRUE(file.SaveProfiles(m_path, unicode, m_sink));
    }

    TempDir m_dir;
    std::filesystem::path m_path = m_dir / "pellam.ini";
    RecordingSink m_sink;
};

TEST_F(ProfileFileTest, ReadsHeaderKeysAndProfiles)
{
    // Max_Rows "  250rows" must read as 250, so leading blanks and trailing text are ignored. The
    // ODBC value keeps its trailing blank, while the Profile, User and Password values lose
    // theirs.
    Write("[schema]\r\n\r\n[defaults]\r\nProfile=Sales\r\nHistory=N\r\nMax_Halt=Y \r\nMax_Rows=  250rows\r\n"
          "SystemTable=N\r\nSynonym=Y\r\nEncrypt=No\r\n\r\n[odbc]\r\n"
          "Profile=Sales   \r\nODBC=SalesDsn \r\nDSN Architecture=64\r\nUser=reader  \r\nPassword=open "
          "sesame \r\n"
          "Profile=Other\r\nODBC=OtherDsn\r\nDSN Architecture=64 \r\nUser=u\r\nPassword=p\r\n");
    const ProfileFile file = Load();
    const ProfileFileContent& content = file.Content();
    EXPECT_EQ(file.FilePath(), m_path);
    EXPECT_EQ(content.defaultProfileName, u"Sales");
    EXPECT_EQ(content.history, u"N");
    EXPECT_EQ(content.maxHalt, u"Y ") << "header values are not trimmed";
    EXPECT_EQ(content.maxRows, 250);
    EXPECT_EQ(content.systemTable, u"N");
    EXPECT_EQ(content.synonym, u"Y");
    ASSERT_EQ(content.profiles.size(), 2u);
    const ConnectionProfile& sales = content.profiles[0];
    EXPECT_EQ(sales.name, u"Sales");
    EXPECT_EQ(sales.dataSource.name, u"SalesDsn ");
    EXPECT_EQ(sales.dataSource.architecture, Architecture::Bits64);
    EXPECT_EQ(sales.user, u"reader");
    EXPECT_EQ(sales.password, u"open sesame");
    EXPECT_EQ(content.profiles[1].dataSource.architecture, Architecture::Bits32) << "\"64 \" is not 64";
    // The default credentials and data source come from the profile named by the header's Profile
    // key, which here is the first one.
    EXPECT_EQ(content.defaultUser, u"reader");
    EXPECT_EQ(content.defaultPassword, u"open sesame");
    ASSERT_TRUE(content.defaultDataSource);
    EXPECT_EQ(content.defaultDataSource->name, u"SalesDsn ");
    EXPECT_TRUE(m_sink.texts.empty());
}

// "\r\n" ends a line in a UTF-16 file as in a narrow one, with a byte-order mark or without.
TEST_F(ProfileFileTest, Utf16FileWithCrLfLineEnds)
{
    const std::u16string text = u"[schema]\r\n\r\n[defaults]\r\nProfile=Sales\r\nHistory=N\r\nMax_Halt=Y\r\n"
                                u"Max_Rows=250\r\nSystemTable=N\r\nSynonym=Y\r\nEncrypt=No\r\n\r\n[odbc]\r\n"
                                u"Profile=Other\r\nODBC=OtherDsn\r\nDSN Architecture=32\r\nUser=o\r\n"
                                u"Password=op\r\nProfile=Sales\r\nODBC=SalesDsn\r\nDSN Architecture=64\r\n"
                                u"User=reader\r\nPassword=pw\r\n";
    // One pass runs without a byte-order mark and one with it. On each pass the file is read as
    // written, then saved as UTF-16 and read again, so the second read checks the writer's output.
    for (const std::u16string& written : {text, u"\uFEFF" + text}) {
        SCOPED_TRACE(written.size() == text.size() ? "no byte-order mark" : "byte-order mark");
        Write(Dorvex::Test::Utf16LeBytes(written));
        for (const bool saved : {false, true}) {
            SCOPED_TRACE(saved ? "saved and read again" : "as written");
            ProfileFile file = Load();
            const ProfileFileContent& content = file.Content();
            EXPECT_EQ(content.defaultProfileName, u"Sales");
            EXPECT_EQ(content.history, u"N");
            EXPECT_EQ(content.maxHalt, u"Y");
            EXPECT_EQ(content.maxRows, 250);
            EXPECT_EQ(content.systemTable, u"N");
            EXPECT_EQ(content.synonym, u"Y");
            ASSERT_EQ(content.profiles.size(), 2u);
            EXPECT_EQ(content.profiles[0].dataSource,
                      (OdbcDsnPickerDsn{u"OtherDsn", u"", Architecture::Bits32}));
            EXPECT_EQ(content.profiles[1].name, u"Sales");
            EXPECT_EQ(content.defaultUser, u"reader");
            EXPECT_EQ(content.defaultPassword, u"pw");
            ASSERT_TRUE(content.defaultDataSource);
            EXPECT_EQ(*content.defaultDataSource, (OdbcDsnPickerDsn{u"SalesDsn", u"", Architecture::Bits64}));
            // Only the first read saves, so the second read sees what the UTF-16 writer produced.
            if (!saved)
                Save(file, true);
        }
    }
}

TEST_F(ProfileFileTest, MissingAndEmptyFiles)
{
    ProfileFile missing;
    EXPECT_FALSE(missing.LoadProfiles(m_dir / "absent.ini", m_sink));
    // A missing file reports false but fills the defaults below, and a later save writes them out.
    EXPECT_EQ(missing.Content().maxRows, 100);
    EXPECT_EQ(missing.Content().history, u"Y");
    EXPECT_EQ(missing.Content().maxHalt, u"N");
    EXPECT_EQ(missing.Content().synonym, u"N");
    EXPECT_EQ(missing.Content().systemTable, u"Y");
    EXPECT_FALSE(missing.Content().defaultDataSource);

    // An empty file counts as read: nothing but the two keys that are added when missing.
    Write("");
    const ProfileFile empty = Load();
    EXPECT_TRUE(empty.Content().profiles.empty());
    // Unlike a missing file, an empty one leaves Max_Rows at 0 and History and Max_Halt empty.
    EXPECT_EQ(empty.Content().maxRows, 0);
    EXPECT_EQ(empty.Content().history, u"");
    EXPECT_EQ(empty.Content().maxHalt, u"");
    EXPECT_EQ(empty.Content().synonym, u"Y");
    EXPECT_EQ(empty.Content().systemTable, u"Y");
}

TEST_F(ProfileFileTest, WritesTheNewFileLayoutWithEncipheredPasswords)
{
    ProfileFile file;
    // The load fails on the absent file only to set the defaults that appear in the written
    // header.
    file.LoadProfiles(m_path, m_sink);
    file.Content().defaultProfileName = u"Sales";
    // The profile with an empty name is not written, so the file holds two profiles of five lines
    // each.
    file.Content().profiles = {{u"Sales", {u"SalesDsn", {}, Architecture::Bits64}, u"reader", u"s3cret"},
                               {u"", {u"Deleted", {}, Architecture::Bits32}, u"x", u"y"},
                               {u"Test", {u"TestDsn", {}, Architecture::Bits32}, u"tester", u""}};
    Save(file);

    const auto lines = LinesOf(ReadBytes(m_path));
    const std::vector<std::string> header = {"[schema]",
                                             "",
                                             "[defaults]",
                                             "Profile=Sales",
                                             "History=Y",
                                             "Max_Halt=N",
                                             "Max_Rows=100",
                                             "SystemTable=Y",
                                             "Synonym=N",
                                             "Encrypt=Yes",
                                             "",
                                             "[odbc]"};
    // Twelve header lines, then five lines for each of the two written profiles.
    ASSERT_EQ(lines.size(), header.size() + 10);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), header);
    EXPECT_EQ(lines[12], "Profile=Sales");
    EXPECT_EQ(lines[13], "ODBC=SalesDsn");
    EXPECT_EQ(lines[14], "DSN Architecture=64");
    EXPECT_EQ(lines[15], "User=reader");
    // With Encrypt=Yes written, a password that reads back in the classic form is stored
    // enciphered with the default key.
    EXPECT_EQ(lines[16], "Password=" + Narrow(PasswordCipher().EncryptPassword(u"s3cret")));
    EXPECT_EQ(lines[17], "Profile=Test");

    const ProfileFile reread = Load();
    ASSERT_EQ(reread.Content().profiles.size(), 2u);
    EXPECT_EQ(reread.Content().profiles[0].password, u"s3cret");
    EXPECT_EQ(reread.Content().profiles[1].password, u"");
    EXPECT_EQ(reread.Content().profiles[1].dataSource.name, u"TestDsn");
}

TEST_F(ProfileFileTest, ReplacesTheFileWithAPrivateOne)
{
    // Starting from a shared mode and a known inode shows that the private mode and the new inode
    // come from the save.
    Write("[odbc]\n");
    ::chmod(m_path.c_str(), 0644);
    struct stat before
    {};
    ::stat(m_path.c_str(), &before);
    ProfileFile file = Load();
    file.Content().profiles = {{u"P", {u"D", {}, Architecture::Bits32}, u"u", u"pw"}};
    Save(file);

    struct stat after
    {};
    ASSERT_EQ(::stat(m_path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    // A new inode means the old file was replaced by another one rather than rewritten.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place instead of replaced";
    // Only pellam.ini may remain once the save has finished.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1)
        << "a temp file was left";
}

TEST_F(ProfileFileTest, WriteFailureIsReportedAndChangesNothing)
{
    // The parent directory does not exist, so the save cannot create the file.
    const auto path = m_dir / "no-such-dir" / "pellam.ini";
    ProfileFile file;
    file.LoadProfiles(path, m_sink);
    // Non-default values set before the save must still be there after it fails, showing that a
    // failed save leaves the content as it was.
    file.Content().maxRows = 0;
    file.Content().history.clear();
    EXPECT_FALSE(file.SaveProfiles(path, false, m_sink));
    ASSERT_EQ(m_sink.texts.size(), 1u);
    EXPECT_EQ(m_sink.texts[0],
              u"An attempt to update the file\n" + Utf8ToWide(path.string()) + u"\nHas Failed.!!");
    EXPECT_EQ(file.Content().maxRows, 0);
    EXPECT_EQ(file.Content().history, u"");

    // Root is not held back by file permission bits, so the read-only case runs only for other
    // users.
    if (::geteuid() != 0) {
        Write("[odbc]\n");
        ::chmod(m_path.c_str(), 0400);
        ProfileFile readOnly = Load();
        EXPECT_FALSE(readOnly.SaveProfiles(m_path, false, m_sink));
        EXPECT_EQ(ReadBytes(m_path), "[odbc]\n");
    }
}

TEST_F(ProfileFileTest, RewritesKnownKeysInPlaceAndKeepsEveryOtherLine)
{
    // Bare "\n" line ends, a comment, a 2000-character line and 70 unknown keys make a file whose
    // unknown lines must all survive the save.
    std::string text = "; kept comment\n[defaults]\nSynonym=N\nMax_Rows=7\nEncrypt=No\n";
    const std::string longLine(2000, 'L');
    text += longLine + "\n";
    for (int i = 0; i < 70; ++i)
        text += "Extra" + std::to_string(i) + "=x\n";
    text += "[odbc]\nProfile=P\nODBC=D\nDSN Architecture=32\nUser=u\nPassword=plain\n";
    Write(text);

    ProfileFile file = Load();
    EXPECT_EQ(file.Content().synonym, u"N") << "a key on the second line is found";
    EXPECT_EQ(file.Content().systemTable, u"Y");
    EXPECT_EQ(file.Content().profiles.at(0).password, u"plain");
    // Only Max_Rows changes in memory. The Synonym line stays, and Encrypt=No is rewritten as
    // Encrypt=Yes while the password still reads back.
    file.Content().maxRows = 42;
    Save(file);

    const auto lines = LinesOf(ReadBytes(m_path));
    const std::vector<std::string> start = {"; kept comment", "[defaults]",  "Synonym=N",
                                            "Max_Rows=42",    "Encrypt=Yes", longLine};
    ASSERT_GT(lines.size(), start.size() + 70);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), start);
    // The unknown lines keep indices 6 to 75, between the rewritten keys and the added ones.
    EXPECT_EQ(lines[6], "Extra0=x");
    EXPECT_EQ(lines[75], "Extra69=x");
    // Keys that had no line are added before "[odbc]", SystemTable once.
    const std::vector<std::string> added = {"Profile=",      "History=Y", "Max_Halt=N",
                                            "SystemTable=Y", "[odbc]",    "Profile=P"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 76, lines.begin() + 82), added);

    const ProfileFile reread = Load();
    // After saving under Encrypt=Yes, the plain password from the Encrypt=No file still reads back
    // unchanged.
    EXPECT_EQ(reread.Content().profiles.at(0).password, u"plain");
    EXPECT_EQ(reread.Content().maxRows, 42);
}

TEST_F(ProfileFileTest, MissingSynonymAndSystemTableFollowTheHistoryLine)
{
    // Both keys are missing, so the load reports them as "Y" and the save inserts SystemTable and
    // then Synonym right after the History line.
    Write("[defaults]\nProfile=\nHistory=N\nMax_Halt=N\nMax_Rows=10\nEncrypt=Yes\n[odbc]\n");
    ProfileFile file = Load();
    EXPECT_EQ(file.Content().synonym, u"Y");
    EXPECT_EQ(file.Content().systemTable, u"Y");
    Save(file);
    // A second save from the same object adds nothing more.
    Save(file);
    // The lines after two saves hold each inserted key once.
    EXPECT_EQ(LinesOf(ReadBytes(m_path)),
              (std::vector<std::string>{"[defaults]", "Profile=", "History=N", "SystemTable=Y", "Synonym=Y",
                                        "Max_Halt=N", "Max_Rows=10", "Encrypt=Yes", "[odbc]"}));
}

TEST_F(ProfileFileTest, HeaderWithoutOdbcLineKeepsItsProfiles)
{
    // The file has no [odbc] line; profiles saved into it must still read back as profiles rather
    // than as header keys.
    Write("[defaults]\nHistory=Y\nEncrypt=No\n");
    ProfileFile file = Load();
    file.Content().profiles = {{u"P", {u"D", {}, Architecture::Bits64}, u"u", u"pw"}};
    Save(file);

    const ProfileFile reread = Load();
    ASSERT_EQ(reread.Content().profiles.size(), 1u);
    EXPECT_EQ(reread.Content().profiles[0].password, u"pw");
    EXPECT_EQ(reread.Content().profiles[0].dataSource.architecture, Architecture::Bits64);
}

TEST_F(ProfileFileTest, ProfileSectionEdges)
{
    // The Profile key before [odbc] names the default. User and Password after [odbc] but before
    // any Profile line belong to no profile. Dup appears twice, and P2 to P65 push the count past
    // the limit.
    std::string text = "Profile=Dup\n[odbc]\nUser=orphan\nPassword=orphan\n";
    text += "Profile=Dup\nUser=first\nProfile=Dup\nUser=second\nPassword=\n";
    for (int i = 2; i < 66; ++i)
        text += "Profile=P" + std::to_string(i) + "\n";
    Write(text);
    const ProfileFile file = Load();
    const auto& profiles = file.Content().profiles;
    // Dup, Dup and P2 to P63 are kept, filling kMaxProfiles, and a single message reports the
    // excess.
    ASSERT_EQ(profiles.size(), kMaxProfiles);
    EXPECT_EQ(profiles[0].user, u"first") << "keys before the first profile go nowhere";
    EXPECT_EQ(profiles.back().name, u"P63") << "the reading ends at the 65th";
    EXPECT_EQ(m_sink.texts, std::vector<std::u16string>{u"Too many Profiles. Max of 63"});
    EXPECT_EQ(file.Content().defaultUser, u"second") << "the last profile of the default name";
}

TEST_F(ProfileFileTest, AFileBeyondTheLimitIsNotRead)
{
    const std::string header = "[defaults]\nMax_Rows=7\n[odbc]\nProfile=P\n";
    // Pads the file with line ends to exactly kProfileFileLimit bytes.
    std::string text = header + std::string(kProfileFileLimit - header.size(), '\n');
    Write(text);
    EXPECT_EQ(Load().Content().maxRows, 7) << "a file at the limit is read";
    EXPECT_TRUE(m_sink.texts.empty());

    const auto endless = m_dir / "endless.ini";
    // A link to /dev/zero names a file that never ends, so the load must refuse it by its type
    // rather than read it.
    std::filesystem::create_symlink("/dev/zero", endless);
    // Write returns m_path, so the first case reads the same file grown by one byte.
    const struct
    {
        const char* name;
        std::filesystem::path path;
        std::u16string why;
    } cases[] = {{"one byte more", Write(text + "\n"), u"is larger than 1048576 bytes"},
                 {"no end", endless, u"is not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink.texts.clear();
        ProfileFile file;
        EXPECT_FALSE(file.LoadProfiles(c.path, m_sink));
        EXPECT_EQ(file.Content().maxRows, 100) << "the defaults of a missing file";
        EXPECT_TRUE(file.Content().profiles.empty());
        EXPECT_EQ(m_sink.texts,
                  std::vector<std::u16string>{u"The profile file\n" + Utf8ToWide(c.path.string()) + u"\n" +
                                              c.why + u" and was not read."});
    }
}

// Passwords whose classic stored form would break or lose its line.
class ProfilePasswordTest : public ProfileFileTest, public testing::WithParamInterface<bool>
{};

// Recovers keystream bytes 0 to 40 from a 40-character line-safe frame, then builds passwords
// whose enciphered units would put a line feed, a trailing blank or "User=" into a classic stored
// line.
TEST_P(ProfilePasswordTest, EveryPasswordReadsBack)
{
    const PasswordCipher cipher;
    const std::u16string plainFrame = cipher.EncryptLineSafe(std::u16string(40, u'a'));
    std::u16string stream; // keystream bytes 0..40
    for (std::size_t k = 0; k <= 40; ++k) {
        const auto unit =
            static_cast<char16_t>(std::stoi(Narrow(plainFrame.substr(1 + 4 * k, 4)), nullptr, 16));
        // Unit 0 holds the length plus one, which is 41, and units 1 to 40 hold 'a'.
        stream.push_back(static_cast<char16_t>(unit ^ (k == 0 ? 41 : u'a')));
    }
    std::u16string lineFeed = u"ab";
    // Password position 1 is frame position 2, so its enciphered unit becomes a line feed.
    lineFeed[1] = stream[2] ^ u'\n';
    std::u16string trailingBlank(40, u'b');
    // The last character, at frame position 40, enciphers to a blank that trimming trailing blanks
    // on reading would drop.
    trailingBlank[39] = stream[40] ^ u' ';
    // Frame positions 2 to 6 encipher to "User=", which a reader could take for a key.
    std::u16string userKey = u"xUser=";
    for (std::size_t k = 1; k < userKey.size(); ++k)
        userKey[k] = stream[k + 1] ^ userKey[k];

    // Besides the built cases, 121 characters give a length unit that reads as the escape marker,
    // and 300 characters would be stored in the clear by the classic form.
    const std::u16string passwords[] = {u"plain one",
                                        lineFeed,
                                        trailingBlank,
                                        userKey,
                                        std::u16string(121, u'w'),
                                        std::u16string(300, u'L'),
                                        u"\u00E9t\u00E9 \U0001F600"};
    ProfileFile file;
    file.LoadProfiles(m_path, m_sink);
    for (std::size_t i = 0; i < std::size(passwords); ++i)
        file.Content().profiles.push_back(
            {u"P" + Utf8ToWide(std::to_string(i)), {u"D", {}, {}}, u"u", passwords[i]});
    Save(file, GetParam());

    const std::string bytes = ReadBytes(m_path);
    // In a UTF-16 file the run of 'L' characters is searched for as UTF-16 bytes.
    EXPECT_EQ(bytes.find(GetParam() ? Dorvex::Test::Utf16LeBytes(u"LLLLLLLL") : "LLLLLLLL"),
              std::string::npos)
        << "a long password is stored in the clear";
    const ProfileFile reread = Load();
    ASSERT_EQ(reread.Content().profiles.size(), std::size(passwords));
    for (std::size_t i = 0; i < std::size(passwords); ++i) {
        EXPECT_EQ(reread.Content().profiles[i].password, passwords[i]) << i;
        EXPECT_EQ(reread.Content().profiles[i].user, u"u") << i;
    }
    // None of the round trips may send a message.
    EXPECT_TRUE(m_sink.texts.empty());
}

// The stored form: the classic one wherever it reads back, the line-safe one elsewhere.
TEST_P(ProfilePasswordTest, LineSafeFormOnlyWhereTheClassicFormDoesNotReadBack)
{
    const bool unicode = GetParam();
    const PasswordCipher cipher;
    // Keystream bytes 0 to 8, from an 8-character frame whose unit 0 holds 9.
    const std::u16string plainFrame = cipher.EncryptLineSafe(std::u16string(8, u'a'));
    std::u16string stream; // keystream bytes 0..8
    for (std::size_t k = 0; k <= 8; ++k) {
        const auto unit =
            static_cast<char16_t>(std::stoi(Narrow(plainFrame.substr(1 + 4 * k, 4)), nullptr, 16));
        stream.push_back(static_cast<char16_t>(unit ^ (k == 0 ? 9 : u'a')));
    }
    // A password of three whose enciphered character at frame position k is the unit.
    auto enciphering = [&](std::size_t k, char16_t unit) {
        std::u16string password = u"abc";
        // Password character k-1 sits at frame position k, so XORing it with stream[k] makes that
        // enciphered unit equal the chosen unit.
        password[k - 1] = stream[k] ^ unit;
        return password;
    };
    enum Form
    {
        kClassic,
        kLineSafe
    };
    struct Case
    {
        const char* name;
        std::u16string password;
        Form narrow;
        Form utf16;
    };
    // A carriage return or tab inside the line keeps the classic form. A line feed, an enciphered
    // "ODBC=", the escape-like length unit or a password stored in the clear switch to the
    // line-safe form. A lone surrogate switches only in narrow files.
    const Case cases[] = {
        {"plain", u"plain one", kClassic, kClassic},
        {"carriage return in the middle", enciphering(2, u'\r'), kClassic, kClassic},
        {"tab in the middle", enciphering(1, u'\t'), kClassic, kClassic},
        {"line feed", enciphering(2, u'\n'), kLineSafe, kLineSafe},
        {"profile key inside",
         u"x" + std::u16string(1, stream[2] ^ u'O') + std::u16string(1, stream[3] ^ u'D') +
             std::u16string(1, stream[4] ^ u'B') + std::u16string(1, stream[5] ^ u'C') +
             std::u16string(1, stream[6] ^ u'='),
         kLineSafe, kLineSafe},
        {"length unit reads as the escape", std::u16string(121, u'w'), kLineSafe, kLineSafe},
        {"long enough to be stored in the clear", std::u16string(300, u'L'), kLineSafe, kLineSafe},
        {"lone surrogate", u"a" + std::u16string(1, char16_t{0xD800}) + u"b", kLineSafe, kClassic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile file;
        file.LoadProfiles(m_path, m_sink);
        file.Content().profiles = {{u"P", {u"D", {}, {}}, u"u", c.password}};
        Save(file, unicode);
        const Form form = unicode ? c.utf16 : c.narrow;
        // The expected stored text for the chosen form, computed with the same default-keyed
        // cipher.
        const std::u16string stored =
            form == kClassic ? cipher.EncryptPassword(c.password) : cipher.EncryptLineSafe(c.password);
        const std::u16string line = u"Password=" + stored + u"\n";
        const std::string bytes = ReadBytes(m_path);
        // Narrow files end lines with "\r\n" and UTF-16 files with "\n", so the expected line is
        // built for each encoding.
        EXPECT_NE(bytes.find(unicode ? Dorvex::Test::Utf16LeBytes(line)
                                     : WideToUtf8(line.substr(0, line.size() - 1)) + "\r\n"),
                  std::string::npos)
            << (form == kClassic ? "not the classic form" : "not the line-safe form");
        const ProfileFile reread = Load();
        ASSERT_EQ(reread.Content().profiles.size(), 1u);
        EXPECT_EQ(reread.Content().profiles[0].password, c.password);
        EXPECT_EQ(reread.Content().profiles[0].dataSource.name, u"D");
    }
}

INSTANTIATE_TEST_SUITE_P(NarrowAndUtf16, ProfilePasswordTest, testing::Bool());

class ProfileValueTest : public ProfileFileTest, public testing::WithParamInterface<bool>
{};

// Names, users and data sources holding another key, a line end, the reader's trimmed blanks
// or the written form of such a value read back as they were written; plain ones stay plain.
TEST_P(ProfileValueTest, EveryValueReadsBackAsWritten)
{
    // A lone low surrogate has no UTF-8 form.
    const std::u16string loneSurrogate = u"s" + std::u16string(1, char16_t{0xDC00});
    // Each entry but the last puts another key, a line end, a trailing blank or a '~'-prefixed
    // value into a name, data source or user; the last entry is plain throughout.
    const ConnectionProfile profiles[] = {
        {u"A", {u"D", {}, Architecture::Bits64}, u"aProfile=b", u"pa"},
        {u"B", {u"D", {}, Architecture::Bits64}, u"ODBC=Other", u"pb"},
        {u"Dev User=x", {u"D", {}, Architecture::Bits32}, u"u", u"pc"},
        {u"C [odbc]", {u"E\nDSN Architecture=32", {}, Architecture::Bits64}, u"bob ", u"pd"},
        {u"~0041", {u"D\r", {}, Architecture::Bits64}, loneSurrogate, u""},
        {u"Plain name", {u"Plain Dsn ", {}, Architecture::Bits64}, u"plain user", u"pe"},
    };
    ProfileFile file;
    file.LoadProfiles(m_path, m_sink);
    file.Content().profiles.assign(std::begin(profiles), std::end(profiles));
    file.Content().defaultProfileName = u"Dev User=x";
    // A header value that holds another key must not create a History line.
    file.Content().synonym = u"Y History=N";
    Save(file, GetParam());

    const std::string bytes = ReadBytes(m_path);
    // Plain values must appear as they are, each on a line of its own, not in an encoded form.
    for (const std::u16string line :
         {u"\nProfile=Plain name\n", u"\nODBC=Plain Dsn \n", u"\nUser=plain user\n"}) {
        EXPECT_NE(bytes.find(GetParam() ? Dorvex::Test::Utf16LeBytes(line)
                                        : "\r" + WideToUtf8(line.substr(0, line.size() - 1)) + "\r\n"),
                  std::string::npos)
            << Narrow(line) << " is not written as it is";
    }
    const ProfileFile reread = Load();
    const ProfileFileContent& content = reread.Content();
    ASSERT_EQ(content.profiles.size(), std::size(profiles));
    for (std::size_t i = 0; i < std::size(profiles); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(content.profiles[i].name, profiles[i].name);
        EXPECT_EQ(content.profiles[i].dataSource.name, profiles[i].dataSource.name);
        EXPECT_EQ(content.profiles[i].dataSource.architecture, profiles[i].dataSource.architecture);
        EXPECT_EQ(content.profiles[i].user, profiles[i].user);
        EXPECT_EQ(content.profiles[i].password, profiles[i].password);
    }
    EXPECT_EQ(content.defaultProfileName, u"Dev User=x");
    EXPECT_EQ(content.defaultUser, u"u");
    EXPECT_EQ(content.synonym, u"Y History=N");
    // History keeps its default "Y", so the " History=N" inside Synonym was not read as a key.
    EXPECT_EQ(content.history, u"Y");
    EXPECT_TRUE(m_sink.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(NarrowAndUtf16, ProfileValueTest, testing::Bool());

// A profile file that is not a regular file is refused without waiting for a writer.
TEST_F(ProfileFileTest, AFifoIsNotOpened)
{
    // Opening a FIFO for reading blocks until a writer opens it, so a load that opened this path
    // would hang.
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    bool loaded = true;
    ProfileFile file;
    // ReturnsWithoutFifoWriter fails if the call is still waiting for a writer.
    EXPECT_TRUE(Dorvex::Test::ReturnsWithoutFifoWriter(m_path, [&] {
        loaded = file.LoadProfiles(m_path, m_sink);
    })) << "the load waited for a writer";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(file.Content().maxRows, 100) << "the defaults of a missing file";
    EXPECT_EQ(m_sink.texts, std::vector<std::u16string>{u"The profile file\n" + m_path.u16string() +
                                                        u"\nis not a regular file and was not read."});
}

} // namespace
