/*
 * Checks everything that could stop the process before handing a solve to the system LAPACK.
 * SolveLinearSystem looks the routine up on each call, screens the arguments in dgesv_'s own order
 * and only then runs it.
 */
#include "engine/foundation/geometry/LinearSolver.h"

#include "platform/lapack/Lapack.h"

#include <algorithm>

namespace Vantor {

static_assert(sizeof(int) == sizeof(int32_t), "LAPACK's integers are 32-bit here");

bool IsLinearSolverAvailable()
{
    return Platform::IsLapackLoaded();
}

namespace {

// The position of the first argument dgesv_ would refuse, 0 when all are acceptable.
int32_t FirstInvalidArgument(const int32_t* n, const int32_t* nrhs, const double* a, const int32_t* lda,
                             const int32_t* ipiv, const double* b, const int32_t* ldb)
{
    if (!n || *n < 0) return 1;
    if (!nrhs || *nrhs < 0) return 2;
    if (!a) return 3;
    // The earlier checks make *n readable and non-negative here. An empty system (n = 0) still
    // needs a leading dimension of 1.
    if (!lda || *lda < std::max(1, *n)) return 4;
    if (!ipiv) return 5;
    if (!b) return 6;
    if (!ldb || *ldb < std::max(1, *n)) return 7;
    return 0;
}

} // namespace

int32_t SolveLinearSystem(int32_t* n, int32_t* nrhs, double* a, int32_t* lda, int32_t* ipiv, double* b,
                          int32_t* ldb, int32_t* info)
{
    // Without info there is nowhere to store a reason, so the return value alone reports the
    // failure.
    if (!info) return -1;
    Platform::DgesvRoutine* dgesv = Platform::GetLapackDgesv();
    if (!dgesv) {
        *info = -1;
        return -1;
    }
    if (const int32_t bad = FirstInvalidArgument(n, nrhs, a, lda, ipiv, b, ldb)) {
        *info = -bad;
        return -1;
    }
    dgesv(n, nrhs, a, lda, ipiv, b, ldb, info);
    return 0;
}

} // namespace Vantor
