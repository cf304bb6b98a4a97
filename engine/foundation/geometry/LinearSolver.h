// The linear solver the affine fits use: the system LAPACK's dgesv_, loaded when the program
// starts (platform/lapack). A missing library is only noticed by its users, which report it.
#pragma once

#include <cstdint>

namespace Vantor {

// True when the solver library was loaded.
bool IsLinearSolverAvailable();

// Solves A X = B through dgesv_, every argument passed by address as dgesv_ takes them: A is
// n x n column-major (leading dimension lda) and is overwritten by its LU factors, B is n x nrhs
// (leading dimension ldb) and is overwritten by X, ipiv receives n pivot indices; info is 0 on
// success and > 0 for a singular A. Returns 0 when the routine ran. Returns -1 with info -1 when
// dgesv_ is missing, and -1 with info -i when argument i is invalid (a null pointer, a negative
// size, a leading dimension below max(1, n)); the routine is then not called, since the system
// library would end the process on such arguments.
int32_t SolveLinearSystem(int32_t* n, int32_t* nrhs, double* a, int32_t* lda, int32_t* ipiv, double* b,
                          int32_t* ldb, int32_t* info);

} // namespace Vantor
