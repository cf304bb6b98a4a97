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
//
// Plans and their buffers are kept in one pool: a call borrows a plan of its size (making one when
// all are in use) and gives it back afterwards. Unloading the library destroys every plan and
// releases FFTW's planner state.
#include <fftw3.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct SPlan {
    int n1 = 0, n2 = 0;
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    SPlan() = default;
    SPlan(const SPlan&) = delete;
    SPlan& operator=(const SPlan&) = delete;
    ~SPlan();
};

std::mutex g_planner; // the FFTW planner is not thread-safe; guards the pool too

// Plans not in use, by size. Reached through a pointer so that the unload below, not static
// destruction, decides when it goes.
using PlanPool = std::map<std::pair<int, int>, std::vector<std::unique_ptr<SPlan>>>;
PlanPool* g_pool = new PlanPool;

SPlan::~SPlan()
{
    if (plan) fftw_destroy_plan(plan); // called with g_planner held
    fftw_free(in);
    fftw_free(out);
}

std::unique_ptr<SPlan> BorrowPlan(int n1, int n2)
{
    std::lock_guard<std::mutex> lock(g_planner);
    if (!g_pool) return nullptr;
    auto& free = (*g_pool)[{n1, n2}];
    if (!free.empty()) {
        std::unique_ptr<SPlan> p = std::move(free.back());
        free.pop_back();
        return p;
    }
    auto p = std::make_unique<SPlan>();
    p->n1 = n1;
    p->n2 = n2;
    p->in = fftw_alloc_real(static_cast<size_t>(n1) * n2);
    p->out = fftw_alloc_complex(static_cast<size_t>(n1) * (n2 / 2 + 1));
    if (!p->in || !p->out) return nullptr;
    p->plan = fftw_plan_dft_r2c_2d(n1, n2, p->in, p->out, FFTW_ESTIMATE);
    if (!p->plan) return nullptr;
    return p;
}

void ReturnPlan(std::unique_ptr<SPlan> p)
{
    std::lock_guard<std::mutex> lock(g_planner);
    if (g_pool) (*g_pool)[{p->n1, p->n2}].push_back(std::move(p));
}

// At unload (dlclose or process exit): every plan, then the planner's own state.
__attribute__((destructor)) void ReleasePlans()
{
    std::lock_guard<std::mutex> lock(g_planner);
    delete std::exchange(g_pool, nullptr);
    fftw_cleanup();
}

} // namespace

extern "C" __attribute__((visibility("default"))) void rdft2d(int n1, int n2, int isgn, double** a, double* /*t*/,
                                                             int* /*ip*/, double* /*w*/)
{
    if (isgn != 1 || n1 < 1 || n2 < 2 || !a) return;
    std::unique_ptr<SPlan> p = BorrowPlan(n1, n2);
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
    ReturnPlan(std::move(p));
}

extern "C" __attribute__((visibility("default"))) void rdft2dsort(int, int, int, double**) {}
