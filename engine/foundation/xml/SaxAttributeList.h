// The attribute list a parser hands to startElement: names, types and values in document order.
// A name lookup finds the first entry of exactly that name (case-sensitive); a name or index that
// is not there gives the empty string.
#pragma once

#include "engine/foundation/xml/SaxInterfaces.h"

#include <deque>
#include <string>
#include <utility>

namespace SAX {

template <class charT>
class basic_AttributeListImpl : public basic_AttributeList<charT> {
public:
    using stringT = std::basic_string<charT>;

    void addAttribute(stringT name, stringT type, stringT value)
    {
        m_names.push_back(std::move(name));
        m_types.push_back(std::move(type));
        m_values.push_back(std::move(value));
    }

    int getLength() const override { return static_cast<int>(m_names.size()); }
    const stringT& getName(int index) const override { return At(m_names, index); }
    const stringT& getType(const stringT& name) const override { return At(m_types, IndexOf(name)); }
    const stringT& getType(int index) const override { return At(m_types, index); }
    const stringT& getValue(const stringT& name) const override { return At(m_values, IndexOf(name)); }
    const stringT& getValue(int index) const override { return At(m_values, index); }

private:
    int IndexOf(const stringT& name) const
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name) return static_cast<int>(i);
        return -1;
    }
    const stringT& At(const std::deque<stringT>& list, int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return m_empty;
        return list[static_cast<size_t>(index)];
    }

    std::deque<stringT> m_names;
    std::deque<stringT> m_types;
    std::deque<stringT> m_values;
    stringT m_empty;
};

} // namespace SAX
