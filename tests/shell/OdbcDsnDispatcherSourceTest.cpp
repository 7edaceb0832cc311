/*
 * Adds a SQLite data source to the shared ODBC test configuration, lists data sources through the
 * dispatcher source, and checks that the new one appears in the 64-bit set with its name and
 * driver description and is found by a display-text prefix.
 */
#include "app/shell/OdbcDsnDispatcherSource.h"
#include "tests/support/OdbcConfig.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;

namespace {

TEST(OdbcDsnDispatcherSource, ListsTheDriverManagersDataSources) {
  OdbcConfig &config = OdbcConfig::Instance();
  config.AddSqliteDsn("ShellPickerLite", config.DataDirectory() / "picker.db");

  OdbcDsnPickerModel model(MakeDispatcherDsnSource());
  const auto failures = model.RefreshDsns();
  for (const auto &failure : failures)
    ADD_FAILURE() << testing::PrintToString(failure.message);

  // The lookup key is lower-case and has no driver, which still finds the entry because set lookup
  // ignores both.
  const auto found = model.Dsns64().find(
      OdbcDsnPickerDsn{u"shellpickerlite", {}, Architecture::Bits64});
  ASSERT_NE(found, model.Dsns64().end());
  EXPECT_EQ(found->name, u"ShellPickerLite");
  EXPECT_EQ(found->driverDescription, u"SQLite3");
  EXPECT_EQ(model.FindByPrefix(u"ShellPickerLite (64").size(), 1u);
}

} // namespace
