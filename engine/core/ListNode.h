#pragma once

namespace orvan {

// A node of a doubly linked list holding a pointer to its item. A list is a head node whose
// next chain holds the items. Deleting a node deletes the chain after it, never the items.
template <typename T>
struct ListNode {
    T* item = nullptr;
    ListNode* previous = nullptr;
    ListNode* next = nullptr;

    ListNode() = default;
    explicit ListNode(T* value) : item(value) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    virtual ~ListNode()
    {
        // Iterative, so that long chains cannot overflow the stack.
        ListNode* node = next;
        while (node) {
            ListNode* following = node->next;
            node->next = nullptr;
            delete node;
            node = following;
        }
    }

    // Adds a node for value at the end of the chain; returns it.
    ListNode* append(T* value)
    {
        ListNode* last = this;
        while (last->next)
            last = last->next;
        auto* node = new ListNode(value);
        node->previous = last;
        last->next = node;
        return node;
    }

    // Unlinks and deletes the item nodes after this head; the items stay.
    void deleteChain()
    {
        ListNode* node = next;
        next = nullptr;
        while (node) {
            ListNode* following = node->next;
            node->next = nullptr;
            delete node;
            node = following;
        }
    }

    template <typename F>
    void forEach(F&& f) const
    {
        for (ListNode* node = next; node; node = node->next)
            if (node->item)
                f(*node->item);
    }
};

} // namespace orvan
