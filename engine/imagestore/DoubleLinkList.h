// An intrusive doubly linked list: nodes carry their own links, so moving a node between lists
// never allocates. The head is the oldest entry when nodes are appended at the tail.
// Not thread-safe: the owner of the lists guards them.
#pragma once

#include <cstdint>

namespace Vantor {

template <class T>
struct CDoubleLinkListNode {
    T* m_prev = nullptr;
    T* m_next = nullptr;
};

// T derives from CDoubleLinkListNode<T>; a node is in at most one list at a time.
template <class T>
class CDoubleLinkList {
public:
    T* Head() const { return m_head; }
    T* Tail() const { return m_tail; }
    uint32_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    void PushTail(T* node)
    {
        node->m_prev = m_tail;
        node->m_next = nullptr;
        (m_tail ? m_tail->m_next : m_head) = node;
        m_tail = node;
        ++m_count;
    }

    void PushHead(T* node)
    {
        node->m_prev = nullptr;
        node->m_next = m_head;
        (m_head ? m_head->m_prev : m_tail) = node;
        m_head = node;
        ++m_count;
    }

    // After the node at, or at the head when at is null.
    void InsertAfter(T* at, T* node)
    {
        if (!at) return PushHead(node);
        node->m_prev = at;
        node->m_next = at->m_next;
        (at->m_next ? at->m_next->m_prev : m_tail) = node;
        at->m_next = node;
        ++m_count;
    }

    void Remove(T* node)
    {
        (node->m_prev ? node->m_prev->m_next : m_head) = node->m_next;
        (node->m_next ? node->m_next->m_prev : m_tail) = node->m_prev;
        node->m_prev = node->m_next = nullptr;
        --m_count;
    }

    void Clear()
    {
        while (m_head) Remove(m_head);
    }

private:
    T* m_head = nullptr;
    T* m_tail = nullptr;
    uint32_t m_count = 0;
};

} // namespace Vantor
