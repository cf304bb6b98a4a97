#include "platform/lapack/Lapack.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(Lapack, SystemLibraryIsLoadedAtStartAndSolves)
{
    ASSERT_TRUE(IsLapackLoaded());
    DgesvRoutine* dgesv = GetLapackDgesv();
    ASSERT_NE(dgesv, nullptr);
    EXPECT_EQ(GetLapackDgesv(), dgesv);

    // 2x + y = 5, x + 3y = 10 (column-major A).
    int n = 2, nrhs = 1, lda = 2, ldb = 2, info = -99;
    int ipiv[2] = {};
    double a[4] = {2, 1, 1, 3};
    double b[2] = {5, 10};
    dgesv(&n, &nrhs, a, &lda, ipiv, b, &ldb, &info);
    EXPECT_EQ(info, 0);
    EXPECT_DOUBLE_EQ(b[0], 1);
    EXPECT_DOUBLE_EQ(b[1], 3);
}

TEST(Lapack, OverrideFindsNothingAndRestoresTheStartUpLibrary)
{
    DgesvRoutine* original = GetLapackDgesv();
    {
        CLapackOverride none(nullptr);
        EXPECT_FALSE(IsLapackLoaded());
        EXPECT_EQ(GetLapackDgesv(), nullptr);
        {
            // A library that loads but lacks the routine.
            CLapackOverride withoutSolver("libm.so.6");
            EXPECT_TRUE(IsLapackLoaded());
            EXPECT_EQ(GetLapackDgesv(), nullptr);
        }
        EXPECT_FALSE(IsLapackLoaded());
    }
    EXPECT_TRUE(IsLapackLoaded());
    EXPECT_EQ(GetLapackDgesv(), original);
}

TEST(Lapack, OverrideWithAMissingLibraryFindsNothing)
{
    CLapackOverride missing("libquilvant-no-such-library.so.1");
    EXPECT_FALSE(IsLapackLoaded());
    EXPECT_EQ(GetLapackDgesv(), nullptr);
}
