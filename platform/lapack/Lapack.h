// The system LAPACK (liblapack.so.3): loaded from the system library folders when the program
// starts and kept until it ends. Only the linear solver dgesv_ is used. A missing library or
// routine is not reported here; callers ask and report it in their own terms.
#pragma once

namespace Platform {

// LAPACK's dgesv_: solves A X = B by LU factorisation with partial pivoting. A is n x n
// column-major and is overwritten by its factors; B is n x nrhs and is overwritten by X. info is
// 0 on success, i > 0 when U(i, i) is exactly 0, -i when argument i is invalid (the reference
// library ends the process then, so callers check arguments first).
using DgesvRoutine = void(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info);

inline constexpr const char* kLapackSoname = "liblapack.so.3";

// True when the library was loaded.
bool IsLapackLoaded();

// dgesv_ of the loaded library: looked up on the first call and remembered, found or not; null
// when the library or the routine is missing.
DgesvRoutine* GetLapackDgesv();

// For tests: while it lives, the process-wide library is the system library of that soname, or
// none at all for null. The library loaded at start-up is back when it ends. Overrides nest.
class CLapackOverride {
public:
    explicit CLapackOverride(const char* soname);
    ~CLapackOverride();
    CLapackOverride(const CLapackOverride&) = delete;
    CLapackOverride& operator=(const CLapackOverride&) = delete;

private:
    void* m_savedHandle;
    bool m_savedLookedUp;
    DgesvRoutine* m_savedDgesv;
};

} // namespace Platform
