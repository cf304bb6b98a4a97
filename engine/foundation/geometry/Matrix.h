// CMatrix<T>: a counted rows x columns grid of values stored row by row (element (row, column) is
// element column + row * columns), every element value-initialised. At() checks its indices.
// Copies take the size and the elements (and a count of their own).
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

    // Takes every element of other when both have the same numbers of rows and columns and at least
    // one row; otherwise nothing changes and the answer is false.
    bool CopyValues(const CMatrix& other)
    {
        if (m_rows == 0 || m_rows != other.m_rows || m_columns != other.m_columns) return false;
        m_elements = other.m_elements;
        return true;
    }

    // A matrix of the same size whose every element is this one's minus value.
    template <class U>
    CMatrix Subtract(const U& value) const
    {
        CMatrix result(*this);
        for (T& element : result.m_elements) element = element - value;
        return result;
    }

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
