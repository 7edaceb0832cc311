#include "tests/support/OdbcConfig.h"

#include <QApplication>

#include <gtest/gtest.h>

// The widget suite's main: the private ODBC configuration in place before the driver manager
// is first loaded, and one QApplication (offscreen under ctest).
int main(int argc, char** argv)
{
    Dorvex::Test::OdbcConfig::Instance();
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
