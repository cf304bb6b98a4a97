// Statistics over two lists of 16-bit luminance samples taken at the same points; -1 marks a
// sample that could not be read.
//
// CorrelateSamples: over the first count pairs, those whose first entry is -1 are skipped (the
// second is not tested); the sums are exact 64-bit integers. With c pairs left, fewer than the
// minimum gives false, score 0 and count unchanged. Otherwise the score is cov² / (varA·varB)
// signed as cov (1 when both lists are constant, 0 when only one is), count becomes c, true.
// ComputeDifferenceDeviation: the standard deviation of B − A over the pairs where neither is -1.
// ComputeMeanDifference: |mean(B) − mean(A)|, each mean over its own entries that are not -1.
// Both are false, leaving the result alone, when fewer pairs (entries) than the minimum count.
#pragma once

#include <cstdint>
#include <span>

namespace Vantor {

bool CorrelateSamples(std::span<const int32_t> a, std::span<const int32_t> b, int32_t& count, double& score,
                      int32_t minimumPairs);
bool ComputeDifferenceDeviation(std::span<const int32_t> a, std::span<const int32_t> b, int32_t count, double& result,
                                int32_t minimumPairs);
bool ComputeMeanDifference(std::span<const int32_t> a, std::span<const int32_t> b, int32_t count, double& result,
                           int32_t minimumCount);

} // namespace Vantor
