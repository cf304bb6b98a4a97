/*
 * Codes a row greedily from left to right, choosing a run or a literal at each segment start and
 * appending to what the output already holds. The row 5 5 7 becomes 255 5 0 7, four bytes.
 */
#include "engine/bitmapio/psd/PackBits.h"

namespace Vantor::BitmapIOInternal {

namespace {

constexpr size_t kLongestRun = 127;
constexpr size_t kLongestLiteral = 128;

} // namespace

size_t PackBitsEncode(std::span<const uint8_t> row, std::vector<uint8_t>& output)
{
    const size_t before = output.size();
    const size_t n = row.size();
    size_t i = 0;
    while (i < n) {
        if (n - i >= 2 && row[i] == row[i + 1]) {
            size_t run = 2;
            while (i + run < n && run < kLongestRun && row[i + run] == row[i]) ++run;
            output.push_back(uint8_t(1 - int(run)));
            output.push_back(row[i]);
            i += run;
            continue;
        }
        const size_t start = i;
        while (i < n && i - start < kLongestLiteral) {
            const size_t left = n - i;
            if (left == 1) break;
            if (left == 2 && row[i] == row[i + 1]) break;
            if (left >= 3 && row[i] == row[i + 1] && row[i + 1] == row[i + 2]) break;
            ++i;
        }
        // Also makes a lone last byte a literal of its own; otherwise the segment would be empty
        // and i would stay put.
        if (n - i == 1 && i - start < kLongestLiteral) ++i;
        output.push_back(uint8_t(i - start - 1));
        output.insert(output.end(), row.begin() + ptrdiff_t(start), row.begin() + ptrdiff_t(i));
    }
    return output.size() - before;
}

} // namespace Vantor::BitmapIOInternal
