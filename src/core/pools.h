// Fixed-capacity containers for handing records between threads: the pool list (a sorted list
// whose nodes all come from one pool made at creation) and the ring queue (a ring of
// equal-size records written by copy). After creation neither allocates, so the real-time
// tick, the render task and the I/O tasks can use them.
//
// Threads: each container carries its own small lock, held only while one node or one record
// is linked or copied, so any number of producers and consumers may use one container at
// once (the MIDI input ring, for instance, is written by several port tasks). Nothing is
// allocated and no I/O is done under the lock, so a writer never waits longer than one copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orv {

// ---------------------------------------------------------------------------------------------
// Pool list

// A node: two header words, then the element (element-size bytes, copied in).
struct SLISTNODE {
    SLISTNODE* next = nullptr;
    void* reserved = nullptr;

    unsigned char* element() { return reinterpret_cast<unsigned char*>(this) + sizeof(SLISTNODE); }
    const unsigned char* element() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(SLISTNODE); }
};

// Three-way compare of two elements: negative, zero or positive.
using SLinkedListCompareProc = int16_t (*)(const void* a, const void* b);

// Bytes one node takes in a pool of elements of `elementSize` bytes (header plus element,
// rounded up so that every element is aligned for any type). Owners that bring their own
// storage for the pool allocate capacity times this.
constexpr std::size_t SListNodeSize(std::size_t elementSize) {
    const std::size_t raw = sizeof(SLISTNODE) + elementSize;
    const std::size_t a = alignof(std::max_align_t);
    return (raw + a - 1) / a * a;
}

// The static record of its owner, e.g.
//   SLINKEDLIST SInternalBuffer{sizeof(THE_SEQ_CUE), 25, Compare};
// Nodes are linked in the order a compare function gives: a new element goes before the first
// element e with compare(e, new) > 0, else at the end, so equal elements keep their arrival
// order. Without a compare function creation installs one that always answers -1, which makes
// the list first in, first out.
struct SLINKEDLIST {
    int16_t elementSize = 0;
    int16_t capacity = 0;
    SLinkedListCompareProc compare = nullptr;
    uint8_t created = 0;
    SLISTNODE* activeHead = nullptr;
    // Before creation an owner may point this at its own storage for capacity nodes
    // (capacity * SListNodeSize(elementSize) bytes, aligned for std::max_align_t).
    SLISTNODE* freeList = nullptr;

    // Ours: the pool when creation allocated it, and the lock (see the top of this file).
    std::unique_ptr<unsigned char[]> pool{};
    std::mutex lock{};
};

// Makes the pool once; a second call does nothing. An allocation failure leaves an empty pool
// (every later take fails). Call it before any other thread uses the list.
void CreateSLinkedList(SLINKEDLIST* list);
bool IsSLinkedListInitialised(const SLINKEDLIST* list);

// Takes a free node, copies element-size bytes of `source` into it (zeroes it for a null
// source) and links it in order. Answers the stored element, or null when the pool is empty
// or the list was never created. The answer may be used only by a thread that knows no
// consumer takes the node meanwhile; hand-offs read elements back with TakeFirstActiveSNode.
void* MakeFreeNodeActive(SLINKEDLIST* list, const void* source);

// Unlinks `node` (whose predecessor is `previous`, null when node is the head) and puts it on
// the front of the free list. Answers the node that followed it; a null node answers null.
SLISTNODE* RemoveActiveSNode(SLINKEDLIST* list, SLISTNODE* previous, SLISTNODE* node);

// Moves the active head, if any, back to the front of the free list.
void RemoveFirstActiveSNode(SLINKEDLIST* list);

// The consumer's side of a hand-off: copies the first active element into `out` (when given)
// and returns its node to the pool, in one step. True when there was one.
bool TakeFirstActiveSNode(SLINKEDLIST* list, void* out);

// Copies the first active element into `out` without removing it. True when there was one.
bool PeekFirstActiveSNode(SLINKEDLIST* list, void* out);

// Number of active nodes.
int GetActiveSNodeCount(SLINKEDLIST* list);

// Walks the active list in order under the list's lock. `visit(element)` answers what to do
// with the node: keep it, remove it (its node goes back to the pool), or stop the walk (the
// node is kept). The visitor must not call other functions of this list.
namespace detail {
// Unlinks `node` (after `previous`, null for the head) and puts it on the front of the free
// list; answers the node that followed it. The caller holds the list's lock.
inline SLISTNODE* UnlinkActiveSNodeLocked(SLINKEDLIST* list, SLISTNODE* previous, SLISTNODE* node) {
    SLISTNODE* next = node->next;
    if (previous == nullptr)
        list->activeHead = next;
    else
        previous->next = next;
    node->next = list->freeList;
    list->freeList = node;
    return next;
}
}  // namespace detail

enum class SWalk { keep, remove, stop, removeAndStop };
template <typename Visit>
void WalkActiveSNodes(SLINKEDLIST* list, Visit&& visit) {
    if (list == nullptr)
        return;
    std::lock_guard<std::mutex> guard(list->lock);
    SLISTNODE* previous = nullptr;
    SLISTNODE* node = list->activeHead;
    while (node != nullptr) {
        const SWalk what = visit(static_cast<void*>(node->element()));
        SLISTNODE* next = node->next;
        if (what == SWalk::remove || what == SWalk::removeAndStop)
            detail::UnlinkActiveSNodeLocked(list, previous, node);
        else
            previous = node;
        if (what == SWalk::stop || what == SWalk::removeAndStop)
            return;
        node = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Ring queue

// The static record of its owner, e.g. CIRCULAR_QUEUE MidiInBuffer{400, sizeof(MIDICOMMAND)};
// A write never blocks and never moves the read position; equal read and write positions mean
// empty. A reader therefore sees at most capacity - 1 unread records, and when the writer gets
// a whole ring ahead the ring reads as empty and the unread records are lost (later writes are
// read from the old read position on). `count` is a bound for readers that walk back from the
// write position (the newest `count` records, newest first).
struct CIRCULAR_QUEUE {
    int32_t capacity = 0;    // records
    int32_t recordSize = 0;  // bytes per record
    uint8_t created = 0;
    uint32_t count = 0;      // records held, never above capacity
    std::unique_ptr<unsigned char[]> buffer{};
    int32_t lastSlot = 0;    // index of the last record of the buffer
    int32_t writePos = 0;    // index of the next record written
    int32_t readPos = 0;     // index of the next record read
    std::mutex lock{};
};

// With capacity and record size set, allocates the buffer once and empties the ring. Answers
// the queue, or null when the buffer cannot be allocated (the out-of-memory warning is set) or
// the sizes are not positive. A queue that already has a buffer is returned unchanged.
CIRCULAR_QUEUE* InitQueue(CIRCULAR_QUEUE* queue);

// When the queue is not yet created, sets capacity and record size and calls InitQueue.
// Answers 1.
int InitQueueTestInit(CIRCULAR_QUEUE* queue, int32_t capacity, int32_t recordSize);

// Copies one record in at the write position. Answers 0. A queue without a buffer ignores it.
int Queue(CIRCULAR_QUEUE* queue, const void* record);

// Copies the record at the read position out. 1 when one was copied, 0 when the ring is empty
// or has no buffer.
int DeQueue(CIRCULAR_QUEUE* queue, void* record);

// Ours. Copies the n-th newest record (0 = the last written) into `record`; false when n is
// not below the count. Used to show a ring newest first without taking records out.
bool CopyNewestQueueRecord(CIRCULAR_QUEUE* queue, uint32_t n, void* record);

// Ours. Empties the ring (read and write positions back to the first slot, count 0); the buffer
// is kept.
void ClearQueue(CIRCULAR_QUEUE* queue);

// Records held (the count field), read under the lock.
uint32_t GetQueueCount(CIRCULAR_QUEUE* queue);

}  // namespace orv
