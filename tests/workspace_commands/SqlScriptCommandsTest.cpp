/*
 * Tests the script editor's Load, New, Save and Save As commands against an in-memory host whose
 * file dialogs and message boxes answer from queues. Each test drives one SqlScriptCommands bound
 * to the fixture host, so the editor text, document path, title and modified flag carry from one
 * command to the next. Tests check these together with the messages shown and the bytes on disk.
 * Loading is checked for each encoding and for refused files; saving for line ends, failed writes,
 * permission bits, links, extended attributes and other owners; the prompts for each of Yes, No
 * and Cancel.
 */
#include "app/workspace/SqlScriptCommands.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/SqlScriptFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using Dorvex::Test::FileSizeLimit;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;
using Zentrova::IMessageSink;
using Zentrova::ISqlScriptHost;

// An editor and its document in memory; dialogs and message boxes answer from queues.
class FakeScriptHost : public ISqlScriptHost
{
public:
    std::u16string ScriptText() override { return text; }
    void SetScriptText(const std::u16string& value) override
    {
        text = value;
        modified = true; // as an edit control does; the commands clear it themselves
    }
    std::u16string DocumentTitle() override { return title; }
    std::filesystem::path DocumentPath() override { return path; }
    // The title follows the stem of the path, so dir/in.sql gives the title in.
    void SetDocumentPath(const std::filesystem::path& value) override
    {
        path = value;
        title = Zentrova::PathText(value.stem());
    }
    bool IsModified() override { return modified; }
    void SetModified(bool value) override { modified = value; }
    // Each call records its kind and takes the next queued answer; an empty queue and a queued
    // nullopt both act as a cancelled dialog.
    std::optional<std::filesystem::path> AskScriptFile(FileDialog kind) override
    {
        dialogs.push_back(kind);
        if (files.empty())
            return std::nullopt;
        auto file = files.front();
        files.pop_front();
        return file;
    }
    bool UnicodeFiles() override { return unicode; }
    // A queued answer is used once and dropped; with none left, the box gives DefaultAnswer for
    // its style.
    int ShowMessage(const std::u16string& message, unsigned style) override
    {
        messages.push_back(message);
        if (answers.empty())
            return DefaultAnswer(style);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::u16string text;
    // This starting title is the name the Save changes prompt shows until a path is set.
    std::u16string title = u"demo_64bit_user";
    std::filesystem::path path;
    bool modified = false;
    bool unicode = false;
    // Answers for the file dialogs in the order they open, taken from the front.
    std::deque<std::optional<std::filesystem::path>> files;
    std::vector<FileDialog> dialogs;
    std::deque<int> answers;
    std::vector<std::u16string> messages;
};

class SqlScriptCommandsTest : public testing::Test
{
protected:
    // Text typed by the user, not yet saved.
    void Type(const std::u16string& value)
    {
        // Assigning directly bypasses SetScriptText, so the flag is set here to make the text
        // count as unsaved.
        host.text = value;
        host.modified = true;
    }

    TempDir dir{"script"};
    FakeScriptHost host;
    // Declared after host, which it is constructed with.
    Zentrova::SqlScriptCommands commands{host};
};

TEST_F(SqlScriptCommandsTest, LoadReadsBothEncodingsAsTheFileHoldsThem)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    // Text comes back as stored, with trailing spaces, tabs, blank lines and line ends unchanged.
    // Only a leading byte-order mark is dropped, and UTF-16 is recognised with or without one.
    const Case cases[] = {
        {"narrow with CR LF", "select 1;  \r\n\r\n   \r\nselect 2;\t\r\n\r\n",
         u"select 1;  \r\n\r\n   \r\nselect 2;\t\r\n\r\n"},
        {"narrow with LF and no final line end", "a\n\nb", u"a\n\nb"},
        {"a literal over two lines", "insert into lit values(1, 'a   \nb');\n",
         u"insert into lit values(1, 'a   \nb');\n"},
        {"narrow UTF-8", "select '\xc3\xa9t\xc3\xa9';\n", u"select '\u00e9t\u00e9';\n"},
        {"UTF-16 without a byte-order mark", Dorvex::Test::Utf16LeBytes(u"select 1;  \r\n\r\nselect 2;\r\n"),
         u"select 1;  \r\n\r\nselect 2;\r\n"},
        {"UTF-16 with a byte-order mark", Dorvex::Test::Utf16LeBytes(u"\uFEFFselect '\u4e2d';\n"),
         u"select '\u4e2d';\n"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFselect 1;\n", u"select 1;\n"},
        {"empty file", "", u""},
    };
    // The same path is rewritten for each case. The editor is unmodified after each load, so no
    // Save changes prompt appears and messages stay empty.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto path = dir / "in.sql";
        WriteBytes(path, test.bytes);
        host.files.push_back(path);
        commands.OnLoadSqlScript();
        EXPECT_EQ(host.text, test.expected);
        EXPECT_EQ(host.path, path);
        EXPECT_EQ(host.title, u"in");
        EXPECT_FALSE(host.modified);
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(SqlScriptCommandsTest, LoadRefusesAScriptThatIsNotUtf8)
{
    host.text = u"keep";
    const auto path = dir / "latin1.sql";
    // The byte after caf is not valid UTF-8 here. The 29 bytes of insert into lit values(9,'caf
    // come before it, so it is reported at offset 29, counted from zero.
    WriteBytes(path, "insert into lit values(9,'caf\xe9');\n");
    host.files.push_back(path);
    commands.OnLoadSqlScript();
    EXPECT_EQ(host.messages, std::vector<std::u16string>{u"The file\n" + Zentrova::PathText(path) +
                                                         u"\nis not UTF-8 text: invalid byte at offset 29."});
    // A refusal replaces nothing: the editor keeps its text and no path is set.
    EXPECT_EQ(host.text, u"keep");
    EXPECT_TRUE(host.path.empty());
}

TEST_F(SqlScriptCommandsTest, LoadOfAMissingFileSaysSoAndKeepsTheEditor)
{
    host.text = u"keep";
    const auto path = dir / "missing.sql";
    host.files.push_back(path);
    commands.OnLoadSqlScript();
    const std::u16string message =
        u"An attempt to open the file\n" + Zentrova::PathText(path) + u"\nHas Failed.!!";
    EXPECT_EQ(host.messages, std::vector<std::u16string>{message});
    EXPECT_EQ(host.text, u"keep");
    EXPECT_TRUE(host.path.empty());
}

// Only a regular file up to the script limit is read: a FIFO is not waited for, a device
// not read. Each refusal is one message.
TEST_F(SqlScriptCommandsTest, LoadReadsOnlyARegularFileUpToTheLimit)
{
    // The cases are made first: a FIFO, a symbolic link to /dev/zero, a file extended to one byte
    // past kScriptFileLimit, and a directory named like a script.
    ASSERT_EQ(::mkfifo((dir / "script.fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.sql");
    WriteBytes(dir / "large.sql", "select 1;\n");
    std::filesystem::resize_file(dir / "large.sql", Zentrova::kScriptFileLimit + 1);
    std::filesystem::create_directory(dir / "folder.sql");
    const auto named = [](const std::filesystem::path& path) {
        return u"The file\n" + Zentrova::PathText(path) + u"\n";
    };
    const struct
    {
        const char* name;
        std::filesystem::path path;
        std::u16string message;
    } cases[] = {
        {"FIFO", dir / "script.fifo",
         named(dir / "script.fifo") + u"is not a regular file and was not read."},
        {"link to a device", dir / "zero.sql",
         named(dir / "zero.sql") + u"is not a regular file and was not read."},
        {"over the limit", dir / "large.sql",
         named(dir / "large.sql") + u"is larger than 67108864 bytes and was not read."},
        {"directory", dir / "folder.sql",
         u"An attempt to open the file\n" + Zentrova::PathText(dir / "folder.sql") + u"\nHas Failed.!!"},
    };
    const Dorvex::Test::FifoWriterStandIn writer(dir / "script.fifo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same editor text and an empty message list, so exactly one
        // message is expected; the path stays empty because no case loads.
        host.text = u"keep";
        host.messages.clear();
        host.files.push_back(c.path);
        commands.OnLoadSqlScript();
        EXPECT_EQ(host.messages, std::vector<std::u16string>{c.message});
        EXPECT_EQ(host.text, u"keep");
        EXPECT_TRUE(host.path.empty());
    }
}

TEST_F(SqlScriptCommandsTest, SaveWritesTheLineEndsOfTheTextAndLoadsBackUnchanged)
{
    for (const std::u16string_view lineEnd : {u"\n", u"\r\n"}) {
        const std::u16string end(lineEnd);
        // Each UTF-16 unit of the line end is ASCII, so copying the units into chars gives the
        // narrow line end.
        const std::string narrowEnd(lineEnd.begin(), lineEnd.end());
        const std::u16string text =
            u"select '\u00e9  ' ;  " + end + end + u"-- note" + end + u"select 2;" + end;
        for (bool unicode : {false, true}) {
            // The trace shows the encoding and the line end length, 1 for LF and 2 for CR LF.
            SCOPED_TRACE((unicode ? "UTF-16, " : "narrow, ") + std::to_string(lineEnd.size()));
            const auto path = dir / (unicode ? "wide.sql" : "narrow.sql");
            // UnicodeFiles on the host picks the encoding the save writes.
            host.unicode = unicode;
            host.path = path;
            Type(text);
            ASSERT_TRUE(commands.OnFileSave());
            EXPECT_FALSE(host.modified);
            // Narrow saves write é as the UTF-8 bytes C3 A9. UTF-16 saves write little-endian
            // units with no byte-order mark, since the text has none. Line ends are written as
            // typed in both.
            EXPECT_EQ(ReadBytes(path), unicode ? Dorvex::Test::Utf16LeBytes(text)
                                               : "select '\xc3\xa9  ' ;  " + narrowEnd + narrowEnd +
                                                     "-- note" + narrowEnd + "select 2;" + narrowEnd);
            // Reading the file back through Load must give the same text in both encodings.
            host.files.push_back(path);
            host.text.clear();
            commands.OnLoadSqlScript();
            EXPECT_EQ(host.text, text);
        }
    }
}

// A save that fails while writing (here the file size limit) leaves the old file whole, with
// one message, and the text modified.
TEST_F(SqlScriptCommandsTest, FailedSaveLeavesTheOldFileWhole)
{
    const auto path = dir / "kept.sql";
    WriteBytes(path, "select 'old';\n");
    host.path = path;
    // 64 * 1024 gives 65536 characters and so 65536 narrow bytes, far over the 4096-byte limit, so
    // the write fails partway.
    Type(std::u16string(64 * 1024, u'x'));
    {
        // The limit lasts only for this block, so the checks after it read the file normally.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(commands.OnFileSave());
    }
    // The reason after the path is the system's error text for the size limit.
    EXPECT_EQ(host.messages, std::vector<std::u16string>{u"Output File Open Failed!\n" +
                                                         Zentrova::PathText(path) + u"\nFile too large"});
    EXPECT_EQ(ReadBytes(path), "select 'old';\n");
    EXPECT_TRUE(host.modified);
    // Only kept.sql remains, so the failed save left no other file in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The saved file keeps its permission bits, and a symbolic link keeps pointing at the file
// that took the text.
TEST_F(SqlScriptCommandsTest, SaveKeepsTheFileItsModeAndItsLink)
{
    const auto real = dir / "real.sql";
    const auto link = dir / "link.sql";
    WriteBytes(real, "select 'old';\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link target is relative, so it resolves to real.sql inside the temporary directory.
    std::filesystem::create_symlink("real.sql", link);
    // Saving through the file and then through the link both write real.sql, keep its 0640 bits
    // and leave the link a link.
    for (const auto& path : {real, link}) {
        SCOPED_TRACE(path.filename().string());
        host.path = path;
        Type(u"select '" + Zentrova::PathText(path.filename()) + u"';\n");
        ASSERT_TRUE(commands.OnFileSave());
        EXPECT_EQ(ReadBytes(real), "select '" + path.filename().string() + "';\n");
        EXPECT_EQ(std::filesystem::status(real).permissions(), static_cast<std::filesystem::perms>(0640));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    // A new file gets the usual mode.
    const mode_t previous = ::umask(022);
    // The umask is set to 022 just before, so the expected 0644 does not depend on the umask the
    // test inherited; it is restored before the mode is read.
    host.path = dir / "new.sql";
    Type(u"select 'new';\n");
    EXPECT_TRUE(commands.OnFileSave());
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(dir / "new.sql").permissions(),
              static_cast<std::filesystem::perms>(0644));
}

// The bytes of an access control list as the kernel stores it: the owner, one named user and
// the group may read and write, others may read.
std::string AccessControlList(uid_t named)
{
    // Each entry is two 16-bit fields and a 32-bit id, 8 bytes with no padding. The five entries
    // follow the 4-byte version, making 44 bytes.
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    // ~0u fills the id of every entry except the named user's.
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 6, named}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    // The bytes are copied from memory, so their order is the machine's own.
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

std::string Attribute(const std::filesystem::path& path, const char* name)
{
    char value[256];
    // Returns (none) when getxattr fails, as for a missing attribute or a value larger than the
    // 256-byte buffer.
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// A file that a new one could not stand in for is saved in place: both names of a hard link
// show the new text, and the access control list and other extended attributes stay.
TEST_F(SqlScriptCommandsTest, SaveWritesInPlaceAFileThatANewOneWouldChange)
{
    const auto path = dir / "linked.sql";
    const auto other = dir / "other-name.sql";
    WriteBytes(path, "select 'old text, longer than the new';\n");
    // A second hard link gives the file two names on one inode.
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    // named returns the inode number; a failed stat leaves it 0 from the zeroed struct.
    const auto named = [](const std::filesystem::path& file) {
        struct stat info = {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    };
    const auto inode = named(path);
    host.path = path;
    // The new text is shorter than the old, so reading through the other name also shows that the
    // old tail is gone.
    Type(u"select 1;\n");
    ASSERT_TRUE(commands.OnFileSave());
    EXPECT_EQ(ReadBytes(other), "select 1;\n");
    // The unchanged inode shows the file was written in place, not replaced.
    EXPECT_EQ(named(path), inode);

    const auto single = dir / "attributes.sql";
    WriteBytes(single, "old\n");
    ASSERT_EQ(::setxattr(single.c_str(), "user.origin", "kept", 4, 0), 0);
    const std::string acl = AccessControlList(12345);
    // Setting the list may fail where the file system has no ACL support; the check on it below is
    // then skipped.
    const bool withAcl =
        ::setxattr(single.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    host.path = single;
    // Here the new text is longer than the old.
    Type(u"select 'a much longer text than the old one';\n");
    ASSERT_TRUE(commands.OnFileSave());
    EXPECT_EQ(ReadBytes(single), "select 'a much longer text than the old one';\n");
    EXPECT_EQ(Attribute(single, "user.origin"), "kept");
    if (withAcl) {
        EXPECT_EQ(Attribute(single, "system.posix_acl_access"), acl);
    }
    EXPECT_TRUE(host.messages.empty());
}

// Files of a user in places a new file could not take over: a file the user may write in a
// directory the user may not change, and another user's file the user may write through its
// group. Both are written in place and stay as they were.
TEST_F(SqlScriptCommandsTest, SaveWritesInPlaceAWritableFileInAFixedDirectoryOrOfAnotherUser)
{
    // As root, an unprivileged account is made to do the saving; otherwise the current user saves,
    // and the case that needs another owner is skipped.
    const bool root = ::geteuid() == 0;
    const auto account = root ? Dorvex::Test::UnprivilegedAccount(dir / "useradd.log")
                              : std::optional<Dorvex::Test::Account>({::getuid(), ::getgid()});
    if (!account)
        GTEST_SKIP() << "no unprivileged user can be made";
    const auto [uid, gid] = *account;
    struct Case
    {
        const char* name;
        bool directoryWritable;
        bool anotherUsers; // the file is root's, in the user's group
    };
    const Case cases[] = {
        {"a writable file in a directory the user may not change", false, false},
        {"another user's file in the user's group", true, true},
    };
    ::chmod(dir.Path().c_str(), 0755);
    // The temporary directory is opened to 0755 just before the loop, so the saving account can
    // reach the folders inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUsers && !root)
            continue; // a file of another user's needs root to make
        const auto folder = dir / (c.directoryWritable ? "open" : "fixed");
        std::filesystem::create_directory(folder);
        const auto path = folder / "shared.sql";
        WriteBytes(path, "select 'old';\n");
        // In the second case the file belongs to root. Its group is the user's, so mode 0664 lets
        // the user write it through the group.
        const uid_t owner = c.anotherUsers ? 0 : uid;
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), owner, gid), 0);
            ASSERT_EQ(::chown(folder.c_str(), c.directoryWritable ? uid : 0, gid), 0);
        }
        ::chmod(path.c_str(), 0664);
        ::chmod(folder.c_str(), c.directoryWritable ? 0755 : 0555);
        // In the first case the folder has just been set to 0555, so the user cannot add or rename
        // entries there and only a write into the file can succeed. The host and commands are made
        // inside the lambda, so the whole save runs as whichever account calls it. The result is a
        // string, so messages show up in a failed comparison.
        const auto save = [&path] {
            FakeScriptHost user;
            Zentrova::SqlScriptCommands userCommands{user};
            user.path = path;
            user.text = u"select 'new';\n";
            user.modified = true;
            const bool saved = userCommands.OnFileSave();
            std::string report = saved ? "saved" : "not saved";
            for (const auto& message : user.messages)
                report += ": " + Zentrova::WideToUtf8(message);
            return report;
        };
        // As root, the save runs through RunAs under the account; otherwise it runs directly.
        EXPECT_EQ(root ? Dorvex::Test::RunAs(*account, save) : save(), "saved");
        ::chmod(folder.c_str(), 0755);
        // The folder was made writable again just before. Content, owner, group, mode and a single
        // directory entry show the file stayed the same file with only its text changed.
        EXPECT_EQ(ReadBytes(path), "select 'new';\n");
        struct stat info = {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, owner);
        // Without root no chown was done, so the group is the test's own.
        EXPECT_EQ(info.st_gid, root ? gid : ::getgid());
        EXPECT_EQ(info.st_mode & 07777, 0664u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

TEST_F(SqlScriptCommandsTest, CancelOnSaveChangesKeepsTheText)
{
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "Load" : "New");
        // A file is queued for the dialog, but Cancel on the prompt must stop before any dialog
        // opens; the unused file is cleared at the end of each pass.
        host.files.push_back(dir / "other.sql");
        Type(u"unsaved");
        host.answers = {IMessageSink::IDCANCEL};
        host.messages.clear();
        host.dialogs.clear();
        load ? commands.OnLoadSqlScript() : commands.OnNewSqlScript();
        // The prompt names the host's starting title because no path has been set.
        EXPECT_EQ(host.messages, std::vector<std::u16string>{u"Save changes to demo_64bit_user?"});
        EXPECT_EQ(host.text, u"unsaved");
        EXPECT_TRUE(host.modified);
        EXPECT_TRUE(host.dialogs.empty());
        host.files.clear();
    }
}

TEST_F(SqlScriptCommandsTest, AFailedSaveKeepsTheText)
{
    // The parent folder does not exist, so the save that Yes starts fails.
    host.path = dir / "missing" / "x.sql";
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "Load" : "New");
        Type(u"unsaved");
        host.answers = {IMessageSink::IDYES};
        host.messages.clear();
        load ? commands.OnLoadSqlScript() : commands.OnNewSqlScript();
        // The save-changes prompt comes first, so the last message is the save failure with the
        // system's reason.
        EXPECT_EQ(host.messages.back(), u"Output File Open Failed!\n" + Zentrova::PathText(host.path) +
                                            u"\nNo such file or directory");
        EXPECT_EQ(host.text, u"unsaved");
        EXPECT_TRUE(host.modified);
        // No file dialog opens after the failed save, and the editor keeps the unsaved text.
        EXPECT_TRUE(host.dialogs.empty());
    }
}

TEST_F(SqlScriptCommandsTest, YesSavesBeforeLoadingAndNoGivesTheTextUp)
{
    const auto saved = dir / "saved.sql";
    const auto next = dir / "next.sql";
    WriteBytes(next, "select 2;\n");
    host.path = saved;
    Type(u"select 1;\r\n");
    host.answers = {IMessageSink::IDYES};
    host.files.push_back(next);
    commands.OnLoadSqlScript();
    // The typed CR LF is written as is.
    EXPECT_EQ(ReadBytes(saved), "select 1;\r\n");
    EXPECT_EQ(host.text, u"select 2;\n");

    Type(u"dropped");
    // No discards the text without writing it, and the load brings saved.sql back unchanged.
    host.answers = {IMessageSink::IDNO};
    host.files.push_back(saved);
    commands.OnLoadSqlScript();
    EXPECT_EQ(host.text, u"select 1;\r\n");
    EXPECT_EQ(ReadBytes(saved), "select 1;\r\n");
}

TEST_F(SqlScriptCommandsTest, NoThenCancelInTheLoadDialogKeepsTheTextModified)
{
    Type(u"unsaved");
    // No dialog answer is queued, so after No the load dialog cancels.
    host.answers = {IMessageSink::IDNO};
    commands.OnLoadSqlScript();
    EXPECT_EQ(host.text, u"unsaved");
    EXPECT_TRUE(host.modified);
}

TEST_F(SqlScriptCommandsTest, YesOnAScriptWithoutAPathAsksForOne)
{
    const auto path = dir / "named.sql";
    Type(u"select 1;\r\n");
    host.answers = {IMessageSink::IDYES};
    // The first queued answer names the file for the save that Yes starts. The nullopt cancels
    // New's own name dialog, which gives two dialogs and an emptied, unnamed editor.
    host.files = {path, std::nullopt};
    commands.OnNewSqlScript();
    EXPECT_EQ(ReadBytes(path), "select 1;\r\n");
    EXPECT_EQ(host.text, u"");
    EXPECT_EQ(host.dialogs.size(), 2u);

    // Cancelling that dialog keeps the text.
    host.path.clear();
    Type(u"select 2;\r\n");
    host.answers = {IMessageSink::IDYES};
    // The only dialog, the save's, is cancelled, so the load never asks for a file.
    host.files = {std::nullopt};
    commands.OnLoadSqlScript();
    EXPECT_EQ(host.text, u"select 2;\r\n");
    EXPECT_TRUE(host.modified);
}

TEST_F(SqlScriptCommandsTest, NewEmptiesTheEditorAndNamesTheScriptWithoutWriting)
{
    const auto existing = dir / "existing.sql";
    WriteBytes(existing, "old\r\n");
    const auto fresh = dir / "fresh.sql";
    host.path = dir / "before.sql";
    host.title = u"before";

    // The dialog cancelled: empty editor and no file, so the old one is never overwritten.
    host.text = u"text";
    // modified is false, so no save prompt comes first. No file is queued, so New's name dialog is
    // cancelled: the editor is emptied, left without path or title, and before.sql is untouched.
    commands.OnNewSqlScript();
    EXPECT_EQ(host.text, u"");
    EXPECT_FALSE(host.modified);
    EXPECT_TRUE(host.path.empty());
    EXPECT_EQ(host.title, u"");

    // An existing file: only Yes takes its name.
    for (int answer : {IMessageSink::IDNO, IMessageSink::IDCANCEL}) {
        // The path is reset each pass, so an empty path after No or Cancel shows that it was
        // cleared.
        host.path = dir / "before.sql";
        host.files.push_back(existing);
        host.answers = {answer};
        commands.OnNewSqlScript();
        EXPECT_TRUE(host.path.empty());
    }
    host.files.push_back(existing);
    host.answers = {IMessageSink::IDYES};
    host.messages.clear();
    commands.OnNewSqlScript();
    // Yes on the replace prompt only takes the name; the old contents stay until a Save.
    EXPECT_EQ(host.messages, std::vector<std::u16string>{u"The file " + Zentrova::PathText(existing) +
                                                         u" already exists.\n Do you want to replace it?"});
    EXPECT_EQ(host.path, existing);
    EXPECT_EQ(host.title, u"existing");
    EXPECT_EQ(ReadBytes(existing), "old\r\n");

    // A new file needs no question; a later Save writes to it.
    host.files.push_back(fresh);
    host.messages.clear();
    commands.OnNewSqlScript();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(fresh));
    Type(u"select 3;\r\n");
    ASSERT_TRUE(commands.OnFileSave());
    EXPECT_EQ(ReadBytes(fresh), "select 3;\r\n");
}

TEST_F(SqlScriptCommandsTest, NewScriptLeftUnnamedAsksForANameOnSave)
{
    const auto first = dir / "s1.sql";
    const auto second = dir / "s2.sql";
    host.path = first;
    Type(u"select 1;\n");
    ASSERT_TRUE(commands.OnFileSave());
    // No file is queued, so New leaves the script unnamed. The save just before cleared modified,
    // so no prompt appears.
    commands.OnNewSqlScript(); // the name prompt cancelled
    Type(u"select 2;\n");
    host.dialogs.clear();
    host.files.push_back(second);
    ASSERT_TRUE(commands.OnFileSave());
    // Exactly one Save dialog opens, and its name becomes the path while s1.sql keeps its text.
    EXPECT_EQ(host.dialogs, std::vector<ISqlScriptHost::FileDialog>{ISqlScriptHost::FileDialog::Save});
    EXPECT_EQ(ReadBytes(first), "select 1;\n");
    EXPECT_EQ(ReadBytes(second), "select 2;\n");
    EXPECT_EQ(host.path, second);
}

TEST_F(SqlScriptCommandsTest, AFailedSaveAsKeepsTheFileAndTitleAndSaysWhy)
{
    const auto first = dir / "s1.sql";
    // s1.sql exists as a plain file, so the second target puts a file where a folder is needed.
    WriteBytes(first, "");
    host.path = first;
    host.title = u"s1";
    Type(u"select 1;\n");
    struct Case
    {
        const char* name;
        std::filesystem::path target;
        std::u16string reason;
    };
    const Case cases[] = {
        {"a missing folder", dir / "missing" / "x.sql", u"No such file or directory"},
        {"a file taken for a folder", first / "x.sql", u"Not a directory"},
    };
    // Each failed Save As shows one message with the target and the system's reason. It leaves the
    // path, title and modified flag as they were.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        host.files.push_back(test.target);
        host.messages.clear();
        EXPECT_FALSE(commands.OnFileSaveAs());
        EXPECT_EQ(host.messages,
                  std::vector<std::u16string>{u"Output File Open Failed!\n" +
                                              Zentrova::PathText(test.target) + u"\n" + test.reason});
        EXPECT_EQ(host.path, first);
        EXPECT_EQ(host.title, u"s1");
        EXPECT_TRUE(host.modified);
    }
    // The next Save goes to the script's own file.
    ASSERT_TRUE(commands.OnFileSave());
    EXPECT_EQ(ReadBytes(first), "select 1;\n");
}

TEST_F(SqlScriptCommandsTest, NewRefusesAFileWithoutWriteAccess)
{
    // Root is not held back by the 0444 mode, so the refusal can only be seen without it.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write to any file";
    const auto locked = dir / "locked.sql";
    WriteBytes(locked, "x");
    ::chmod(locked.c_str(), 0444);
    host.files.push_back(locked);
    commands.OnNewSqlScript();
    // New refuses the file with one message and takes no path.
    EXPECT_EQ(host.messages,
              std::vector<std::u16string>{u"Insufficient privileges to write to that file. Not opened"});
    EXPECT_TRUE(host.path.empty());
}

TEST_F(SqlScriptCommandsTest, SaveAsAsksBeforeReplacingAnExistingFile)
{
    const auto existing = dir / "existing.sql";
    WriteBytes(existing, "old\r\n");
    Type(u"new\r\n");
    // No and Cancel on the replace prompt both make Save As fail without writing. The script never
    // had a path, so it stays empty.
    for (int answer : {IMessageSink::IDNO, IMessageSink::IDCANCEL}) {
        host.files.push_back(existing);
        host.answers = {answer};
        EXPECT_FALSE(commands.OnFileSaveAs());
        EXPECT_EQ(ReadBytes(existing), "old\r\n");
        EXPECT_TRUE(host.path.empty());
        EXPECT_TRUE(host.modified);
    }
    host.files.push_back(existing);
    host.answers = {IMessageSink::IDYES};
    // Yes writes the file, takes its path and clears modified.
    EXPECT_TRUE(commands.OnFileSaveAs());
    EXPECT_EQ(ReadBytes(existing), "new\r\n");
    EXPECT_EQ(host.path, existing);
    EXPECT_FALSE(host.modified);
}

TEST_F(SqlScriptCommandsTest, SaveWithoutAPathRunsSaveAs)
{
    const auto path = dir / "first.sql";
    Type(u"select 1;\r\n");
    host.files.push_back(path);
    // With no path, Save opens the Save dialog, and the title follows the chosen name.
    EXPECT_TRUE(commands.OnFileSave());
    EXPECT_EQ(host.dialogs, std::vector<ISqlScriptHost::FileDialog>{ISqlScriptHost::FileDialog::Save});
    EXPECT_EQ(host.title, u"first");
    EXPECT_EQ(ReadBytes(path), "select 1;\r\n");
    // Saving an unmodified script still writes it.
    WriteBytes(path, "");
    EXPECT_TRUE(commands.OnFileSave());
    EXPECT_EQ(ReadBytes(path), "select 1;\r\n");
}

} // namespace
