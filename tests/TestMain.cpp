// The main of every test program: GoogleTest's, with the case watch installed (tests/CaseWatch.h).

#include <gtest/gtest.h>

#include "tests/CaseWatch.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The listener list owns what it is given.
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatch(CaseWatch::deadlineFromEnvironment()));
    return RUN_ALL_TESTS();
}
