#include "tests/support/TempDir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The temp files of the program (the help's redirect page, Qt's runtime directory) go with
    // this directory when the tests end.
    const Dorvex::Test::TempDir temp("dorvex-util-main");
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
