// CMatrix<T>: a counted rows x columns grid of values stored row by row (element (row, column) is
// element column + row * columns), every element value-initialised. At() checks its indices.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace Vantor {

template <class T>
class CMatrix : public CRefCount {
public:
    CMatrix(uint32_t rows, uint32_t columns)
        : m_rows(rows), m_columns(columns), m_elements(static_cast<size_t>(rows) * columns)
    {
    }

    uint32_t GetRows() const { return m_rows; }
    uint32_t GetColumns() const { return m_columns; }

    // std::out_of_range for an index outside the matrix.
    T& At(uint32_t row, uint32_t column) { return m_elements[Index(row, column)]; }
    const T& At(uint32_t row, uint32_t column) const { return m_elements[Index(row, column)]; }

    std::span<T> Elements() { return m_elements; }
    std::span<const T> Elements() const { return m_elements; }

private:
    size_t Index(uint32_t row, uint32_t column) const
    {
        if (row >= m_rows || column >= m_columns) throw std::out_of_range("matrix index out of range");
        return column + static_cast<size_t>(row) * m_columns;
    }

    uint32_t m_rows;
    uint32_t m_columns;
    std::vector<T> m_elements;
};

} // namespace Vantor
