// CTileNode: a locked tile in a view's cache (the tile access record with list links), and
// CTileNodeList: an intrusive doubly linked list of nodes, so moving a node between the free and
// in-use lists never allocates. A node is in at most one list at a time. Not thread-safe.
#pragma once

#include "engine/imagestore/TileAccess.h"

#include <cstdint>
#include <utility>

namespace Vantor {

class CTileNode : public CTileAccess {
public:
    // Takes over the record's tile and lock; the node's own tile is unlocked first. Links stay.
    void Assign(CTileAccess&& access) { static_cast<CTileAccess&>(*this) = std::move(access); }

    CTileNode* next = nullptr;
    CTileNode* previous = nullptr;
};

class CTileNodeList {
public:
    CTileNode* GetHead() const { return m_head; }
    CTileNode* GetTail() const { return m_tail; }
    uint32_t GetCount() const { return m_count; }

    void PushFront(CTileNode* node)
    {
        node->previous = nullptr;
        node->next = m_head;
        (m_head ? m_head->previous : m_tail) = node;
        m_head = node;
        ++m_count;
    }

    void Remove(CTileNode* node)
    {
        (node->previous ? node->previous->next : m_head) = node->next;
        (node->next ? node->next->previous : m_tail) = node->previous;
        node->next = node->previous = nullptr;
        --m_count;
    }

    void Clear()
    {
        while (m_head) Remove(m_head);
    }

private:
    CTileNode* m_head = nullptr;
    CTileNode* m_tail = nullptr;
    uint32_t m_count = 0;
};

} // namespace Vantor
