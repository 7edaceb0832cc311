#include "tests/support/OdbcConfig.h"

#include <QApplication>

#include <gtest/gtest.h>

// The widget suites' main: one QApplication (offscreen under ctest) and the private ODBC
// configuration in place before the driver manager is first loaded.
int main(int argc, char** argv)
{
    Dorvex::Test::OdbcConfig::Instance();
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
