/*
 * Checks LoadProfileDefaults, which reads a profile file into the active ConnectionSettings and
 * fills a ProfileDirectory with every profile in it. The header's Profile key names the default
 * profile, and that profile's data source, user and password fill the settings. The fixture writes
 * each text into a temporary directory and loads it with a default-keyed PasswordCipher. The same
 * settings and directory objects are reused between loads in one test.
 */
#include "app/shell/ProfileDefaults.h"
#include "tests/shell/RecordingSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using Dorvex::Test::RecordingSink;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

class ProfileDefaultsTest : public testing::Test
{
protected:
    // Writes the text as the whole file before loading, so a later call replaces the earlier
    // content.
    bool Load(const std::string& text)
    {
        WriteBytes(m_path, text);
        return LoadProfileDefaults(m_path, PasswordCipher(), m_sink, m_settings, m_directory);
    }

    TempDir m_dir;
    std::filesystem::path m_path = m_dir / "pellam.ini";
    RecordingSink m_sink;
    ConnectionSettings m_settings;
    ProfileDirectory m_directory;
};

TEST_F(ProfileDefaultsTest, TakesTheDefaultProfileAndEveryProfilesCredentials)
{
    // These header keys come before any [defaults] line and are still read; for the flags only a
    // lone 'y' or 'Y' counts as yes.
    ASSERT_TRUE(Load("Profile=B\nHistory=y\nMax_Halt=Yes\nMax_Rows=250\nSystemTable=Y \nSynonym=Y\n[odbc]\n"
                     "Profile=A\nODBC=DsnA\nDSN Architecture=64\nUser=ua\nPassword=pa\n"
                     "Profile=B\nODBC=DsnB\nDSN Architecture=32\nUser=ub\nPassword=pb\n"));
    EXPECT_EQ(m_settings.profileName, u"B");
    EXPECT_EQ(m_settings.dataSource.name, u"DsnB");
    EXPECT_EQ(m_settings.user, u"ub");
    EXPECT_EQ(m_settings.password, u"pb");
    EXPECT_EQ(m_settings.maximumRows, 250);
    EXPECT_TRUE(m_settings.history) << "\"y\" is yes";
    EXPECT_FALSE(m_settings.haltAtMaximum) << "\"Yes\" is no";
    EXPECT_FALSE(m_settings.systemTables) << "\"Y \" is no";
    EXPECT_TRUE(m_settings.synonyms);
    EXPECT_TRUE(m_settings.append);
    // The directory holds both profiles in file order, not only the default one.
    ASSERT_EQ(m_directory.size(), 2u);
    EXPECT_EQ(m_directory[0].dataSource.name, u"DsnA");
    EXPECT_EQ(m_directory[0].dataSource.architecture, Architecture::Bits64);
    EXPECT_EQ(m_directory[0].user, u"ua");
    EXPECT_EQ(m_directory[0].password, u"pa");
}

TEST_F(ProfileDefaultsTest, OdbcTildeProfileForcesItsSettings)
{
    // A default profile named ODBC~ overrides the file's flags and row limit with fixed values.
    ASSERT_TRUE(
        Load("Profile=ODBC~\nHistory=N\nMax_Halt=Y\nMax_Rows=5000\nSystemTable=N\nSynonym=Y\n[odbc]\n"));
    EXPECT_EQ(m_settings.maximumRows, 100);
    EXPECT_TRUE(m_settings.history);
    EXPECT_FALSE(m_settings.haltAtMaximum);
    EXPECT_FALSE(m_settings.synonyms);
    EXPECT_TRUE(m_settings.systemTables);
}

TEST_F(ProfileDefaultsTest, WithoutAFileOrMaxRows)
{
    // The missing file makes the load report false, yet the settings still receive the defaults
    // checked below.
    EXPECT_FALSE(
        LoadProfileDefaults(m_dir / "absent.ini", PasswordCipher(), m_sink, m_settings, m_directory));
    EXPECT_EQ(m_settings.profileName, u"");
    EXPECT_EQ(m_settings.dataSource.name, u"");
    EXPECT_EQ(m_settings.dataSource.architecture, Architecture::Bits32);
    EXPECT_EQ(m_settings.maximumRows, 100);
    EXPECT_TRUE(m_settings.history);
    EXPECT_TRUE(m_settings.systemTables);
    EXPECT_FALSE(m_settings.synonyms);
    EXPECT_FALSE(m_settings.haltAtMaximum);
    EXPECT_TRUE(m_directory.empty());

    // The same settings object is loaded a second time, so these values come from this file and
    // are not left over from the defaults.
    ASSERT_TRUE(Load("Profile=X\n[odbc]\n"));
    EXPECT_EQ(m_settings.maximumRows, 0) << "a header without Max_Rows";
    EXPECT_EQ(m_settings.dataSource.name, u"") << "no profile named X";
}

} // namespace
