// Two-dimensional real forward FFT of N1 x N2 samples (powers of two, at most 1024 each) and the
// direction ratio of its spectrum: whether a patch is dominated by structure varying along its
// second axis (large ratio) or its first (small ratio).
//
// The transform is done by a library loaded by name from the program's folder on first use (one
// attempt per process). Without it every Transform returns false and callers use a neutral ratio.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Vantor {

class CFFT {
public:
    CFFT(int32_t n1, int32_t n2);
    virtual ~CFFT() = default;
    CFFT(const CFFT&) = delete;
    CFFT& operator=(const CFFT&) = delete;

    // Row pointers (N1 rows of N2 samples, each with room for N2 + 2 doubles); null when not valid.
    double** GetData() { return m_valid ? m_rows.data() : nullptr; }
    int32_t GetSize1() const { return m_n1; }
    int32_t GetSize2() const { return m_n2; }
    bool IsValid() const { return m_valid; }

    // Forward transform in place: row k1 then holds F[k1][k2], k2 = 0..N2/2, as (real, imaginary).
    bool Transform();

    // Energy with the second-axis frequency dominant over that with the first dominant; -1 for an
    // empty or nearly flat spectrum, the largest double when the second sum is 0.
    double GetDirectionRatio() const;
    // 1 / GetDirectionRatio, with 0 and the largest double swapped and -1 kept.
    double GetInverseDirectionRatio() const;

private:
    double Energy(int32_t k1, int32_t k2) const;

    int32_t m_n2;
    int32_t m_n1;
    std::vector<int32_t> m_ip;
    std::vector<double> m_block;
    std::vector<double*> m_rows;
    std::vector<double> m_w;
    bool m_valid = false;
};

// The library the transform loads; by default libquilvant-fft2d.so in the program's folder. Takes
// effect only before the first Transform of the process.
void SetFFTLibraryPath(const std::filesystem::path& path);

} // namespace Vantor
