// Two-dimensional real forward FFT with the calling convention the program binds by name:
//
//   rdft2d(n1, n2, isgn, a, t, ip, w)   a: n1 row pointers of n2 + 2 doubles each
//   rdft2dsort(n1, n2, isgn, a)
//
// With isgn = 1, rdft2d replaces the n1 x n2 samples by their spectrum in the sorted layout:
// row k1 holds F[k1][k2] for k2 = 0..n2/2 as (real, imaginary) at elements 2*k2 and 2*k2 + 1,
// F being the unnormalised sum of a[j1][j2] * exp(+2*pi*i*(j1*k1/n1 + j2*k2/n2)). The spectrum is
// already sorted, so rdft2dsort has nothing left to do. t, ip and w are accepted and unused; other
// isgn values leave the samples unchanged.
#include <fftw3.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct SPlan {
    int n1 = 0, n2 = 0;
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    ~SPlan();
};

std::mutex g_planner; // the FFTW planner is not thread-safe

SPlan::~SPlan()
{
    {
        std::lock_guard<std::mutex> lock(g_planner);
        if (plan) fftw_destroy_plan(plan);
    }
    fftw_free(in);
    fftw_free(out);
}

// One plan and its buffers per size and thread, made once.
SPlan* GetPlan(int n1, int n2)
{
    thread_local std::map<std::pair<int, int>, std::unique_ptr<SPlan>> plans;
    auto& slot = plans[{n1, n2}];
    if (slot) return slot.get();
    auto p = std::make_unique<SPlan>();
    p->n1 = n1;
    p->n2 = n2;
    p->in = fftw_alloc_real(static_cast<size_t>(n1) * n2);
    p->out = fftw_alloc_complex(static_cast<size_t>(n1) * (n2 / 2 + 1));
    if (!p->in || !p->out) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_planner);
        p->plan = fftw_plan_dft_r2c_2d(n1, n2, p->in, p->out, FFTW_ESTIMATE);
    }
    if (!p->plan) return nullptr;
    slot = std::move(p);
    return slot.get();
}

} // namespace

extern "C" __attribute__((visibility("default"))) void rdft2d(int n1, int n2, int isgn, double** a, double* /*t*/,
                                                             int* /*ip*/, double* /*w*/)
{
    if (isgn != 1 || n1 < 1 || n2 < 2 || !a) return;
    SPlan* p = GetPlan(n1, n2);
    if (!p) return;
    for (int i = 0; i < n1; ++i) std::memcpy(p->in + static_cast<size_t>(i) * n2, a[i], sizeof(double) * n2);
    fftw_execute(p->plan);
    const int half = n2 / 2 + 1;
    for (int i = 0; i < n1; ++i) {
        const fftw_complex* row = p->out + static_cast<size_t>(i) * half;
        for (int k = 0; k < half; ++k) {
            a[i][2 * k] = row[k][0];
            a[i][2 * k + 1] = -row[k][1]; // FFTW's exponent is negative: the conjugate
        }
    }
}

extern "C" __attribute__((visibility("default"))) void rdft2dsort(int, int, int, double**) {}
