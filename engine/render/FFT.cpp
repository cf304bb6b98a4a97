/*
 * Transforms a block of real samples through an external library and compares the spectrum's
 * energy in two wedges. The caller fills the rows, calls Transform, which overwrites them in
 * place, and only then asks for a ratio, because the ratio methods read whatever the rows hold.
 * The library is loaded inside the first Transform of a valid object, and the outcome serves the
 * later ones.
 */
#include "engine/render/FFT.h"

#include "engine/foundation/LoadedLibrary.h"
#include "engine/foundation/files/PathName.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <new>

namespace Vantor {

namespace {

using Rdft2d = void (*)(int, int, int, double**, double*, int*, double*);
using Rdft2dSort = void (*)(int, int, int, double**);

struct SLibrary {
    std::filesystem::path path;
    std::once_flag once;
    CLoadedLibrary library; // released at process exit
    Rdft2d rdft2d = nullptr;
    Rdft2dSort rdft2dsort = nullptr;
};

SLibrary& Library()
{
    static SLibrary library;
    return library;
}

// Loads the library and binds both entry points, once per process.
SLibrary& LoadedLibrary()
{
    SLibrary& lib = Library();
    // Concurrent first callers wait here until both pointers are set, so Transform can read them
    // without a lock.
    std::call_once(lib.once, [&lib] {
        std::filesystem::path path = lib.path;
        if (path.empty()) path = std::filesystem::path(GetExecutablePath()).parent_path() / "libquilvant-fft2d.so";
        lib.library = CLoadedLibrary(Platform::LoadLibraryByPath(path));
        lib.rdft2d = reinterpret_cast<Rdft2d>(lib.library.Symbol("rdft2d"));
        lib.rdft2dsort = reinterpret_cast<Rdft2dSort>(lib.library.Symbol("rdft2dsort"));
    });
    return lib;
}

} // namespace

void SetFFTLibraryPath(const std::filesystem::path& path)
{
    Library().path = path;
}

CFFT::CFFT(int32_t n1, int32_t n2) : m_n2(n2), m_n1(n1)
{
    if (n1 < 1 || n2 < 2) return;
    try {
        // For 256 x 256 samples this makes 18 integers here and 384 doubles in m_w.
        m_ip.assign(static_cast<size_t>(std::sqrt(std::max(n1, n2 / 2) + 0.5)) + 2, 0);
        m_w.resize(static_cast<size_t>(std::max(n1, n2)) * 3 / 2);
        // The two spare doubles hold the last column: 256 samples become 129 complex values, which
        // is 258 doubles.
        const size_t stride = static_cast<size_t>(n2) + 2;
        m_block.resize(stride * static_cast<size_t>(n1));
        m_rows.resize(static_cast<size_t>(n1));
        for (int32_t i = 0; i < n1; ++i) m_rows[static_cast<size_t>(i)] = m_block.data() + stride * static_cast<size_t>(i);
        m_valid = true;
    } catch (const std::bad_alloc&) {
        m_valid = false;
    }
}

bool CFFT::Transform()
{
    if (!m_valid) return false;
    const SLibrary& lib = LoadedLibrary();
    if (!lib.rdft2d || !lib.rdft2dsort) return false;
    lib.rdft2d(m_n1, m_n2, 1, m_rows.data(), nullptr, m_ip.data(), m_w.data());
    lib.rdft2dsort(m_n1, m_n2, 1, m_rows.data());
    return true;
}

double CFFT::Energy(int32_t k1, int32_t k2) const
{
    const double* row = m_rows[static_cast<size_t>(k1)];
    return row[2 * k2] * row[2 * k2] + row[2 * k2 + 1] * row[2 * k2 + 1];
}

double CFFT::GetDirectionRatio() const
{
    if (!m_valid) return -1;
    const int32_t n1 = m_n1, n2 = m_n2;
    const int32_t h = n2 / 2;
    // Columns below m are left out of sc, which keeps the lowest second-axis frequencies from
    // weighing on it: m is 16 for n2 = 256 and never less than 2.
    const int32_t m = std::max(n2 / 16, 2);
    auto q = [&](int32_t k2) { return static_cast<double>(k2) * n1 / n2; };
    auto bound = [&](int32_t k2) { return static_cast<double>(std::max(k2, m - 1)) * n1 / n2; };

    // Rows above n1 / 2 hold the negative first-axis frequencies, so each wedge needs two loops.
    // For 256 x 256 and k2 = 20, sc takes rows 0 to 19 and 237 to 255, sr takes 21 to 128 and 129
    // to 235; the diagonals 20 and 236 count for neither.
    double sc = 0, sr = 0;
    for (int32_t k2 = m; k2 <= h; ++k2)
        for (int32_t k1 = 0; k1 < n1 && k1 < q(k2); ++k1) sc += Energy(k1, k2);
    for (int32_t k2 = m; k2 <= h - 1; ++k2)
        for (int32_t k1 = n1 - 1; k1 >= 0 && k1 > n1 - q(k2); --k1) sc += Energy(k1, k2);
    // Column 0 holds mirrored pairs for real input, so this loop skips it and the next one takes
    // it from one side only.
    for (int32_t k2 = 1; k2 <= h - 1; ++k2)
        for (int32_t k1 = n1 / 2; k1 >= 0 && k1 > bound(k2); --k1) sr += Energy(k1, k2);
    for (int32_t k2 = 0; k2 <= h - 1; ++k2)
        for (int32_t k1 = n1 / 2 + 1; k1 < n1 && k1 < n1 - bound(k2); ++k1) sr += Energy(k1, k2);

    if (sc < 1 && sr < 1) return -1;
    // Energy(0, 0) is the squared sum of the samples; at 30000 the two wedges together must reach
    // 100 to count as structure.
    if ((sc + sr) * 300 < Energy(0, 0)) return -1;
    if (sr == 0) return DBL_MAX;
    return sc / sr;
}

double CFFT::GetInverseDirectionRatio() const
{
    const double x = GetDirectionRatio();
    if (x == DBL_MAX) return 0;
    if (x == 0) return DBL_MAX;
    // The error value needs no test of its own, as 1 / -1 is -1 again.
    return 1 / x;
}

} // namespace Vantor
