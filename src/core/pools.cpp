/*
 * Moves records between threads through two containers whose memory is set up once. A pool-list
 * node travels from the free chain to the active chain, where the compare function fixes its
 * place, and returns to the front of the free chain on removal. The ring copies records in at
 * writePos and out at readPos, both wrapping after lastSlot, while count serves readers that look
 * back from the newest record. Creation comes first: until then, adding to either container does
 * nothing. Helpers ending in Locked expect the container's mutex to be held, since it is not
 * recursive.
 */
#include "core/pools.h"

#include <cstring>
#include <new>

#include "core/util.h"

namespace orv {

namespace {

// Installed when an owner gives no compare function: every new element goes to the end.
int16_t DefaultSCompare(const void*, const void*) { return -1; }

SLISTNODE* NodeAt(unsigned char* storage, std::size_t stride, int i) {
    return reinterpret_cast<SLISTNODE*>(storage + stride * static_cast<std::size_t>(i));
}

// The first active node with its element copied to `out` (when given), or null when the
// list is empty; the caller holds the lock.
SLISTNODE* CopyFirstActiveLocked(SLINKEDLIST* list, void* out) {
    SLISTNODE* node = list->activeHead;
    if (node != nullptr && out != nullptr)
        std::memcpy(out, node->element(), static_cast<std::size_t>(list->elementSize));
    return node;
}

// Links a node into the active list by the compare function; the caller holds the lock.
void InsertActiveLocked(SLINKEDLIST* list, SLISTNODE* node) {
    node->next = nullptr;
    SLISTNODE* previous = nullptr;
    SLISTNODE* e = list->activeHead;
    // The existing element is the first argument and the new one the second. With a numeric
    // compare and active elements 10, 20, 20, a new 15 stops at the first 20 and lands after 10,
    // while a new 20 passes both and goes last.
    while (e != nullptr && list->compare(e->element(), node->element()) <= 0) {
        previous = e;
        e = e->next;
    }
    node->next = e;
    if (previous == nullptr)
        list->activeHead = node;
    else
        previous->next = node;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pool list

void CreateSLinkedList(SLINKEDLIST* list) {
    if (list == nullptr)
        return;
    std::lock_guard<std::mutex> guard(list->lock);
    if (list->created)
        return;
    // Set before the allocation, so a failure is final: a later call returns at the check above
    // and the pool stays empty.
    list->created = 1;
    list->activeHead = nullptr;
    if (list->compare == nullptr)
        list->compare = DefaultSCompare;
    if (list->capacity <= 0 || list->elementSize < 0) {
        list->freeList = nullptr;
        return;
    }
    // With a 16-byte header and 16-byte maximum alignment, a 12-byte element gives 28 raw bytes,
    // rounded up to a stride of 32.
    const std::size_t stride = SListNodeSize(static_cast<std::size_t>(list->elementSize));
    const std::size_t bytes = stride * static_cast<std::size_t>(list->capacity);
    // Until creation freeList may carry the owner's storage instead of a chain. In that case pool
    // stays null, so the list never frees memory it did not allocate.
    unsigned char* storage = reinterpret_cast<unsigned char*>(list->freeList);
    if (storage == nullptr) {
        list->pool.reset(new (std::nothrow) unsigned char[bytes]);
        storage = list->pool.get();
        if (storage == nullptr) {
            SetOutOfMemoryWarning();
            list->freeList = nullptr;
            return;
        }
    }
    std::memset(storage, 0, bytes);
    // Chains the nodes in storage order. With capacity 3, node 0 points to 1, 1 to 2, and 2 to
    // null, which later marks the pool as used up.
    for (int i = 0; i < list->capacity; ++i)
        NodeAt(storage, stride, i)->next = i + 1 < list->capacity ? NodeAt(storage, stride, i + 1) : nullptr;
    list->freeList = NodeAt(storage, stride, 0);
}

bool IsSLinkedListInitialised(const SLINKEDLIST* list) {
    if (list == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(const_cast<SLINKEDLIST*>(list)->lock);
    return list->created != 0;
}

void* MakeFreeNodeActive(SLINKEDLIST* list, const void* source) {
    if (list == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(list->lock);
    if (!list->created || list->freeList == nullptr)
        return nullptr;
    SLISTNODE* node = list->freeList;
    // Must happen before InsertActiveLocked, which overwrites node->next and would lose the rest
    // of the free chain.
    list->freeList = node->next;
    const auto size = static_cast<std::size_t>(list->elementSize);
    if (source != nullptr)
        std::memcpy(node->element(), source, size);
    else
        std::memset(node->element(), 0, size);
    // The element has to be filled by now, because the compare function reads it to find the
    // place.
    InsertActiveLocked(list, node);
    return node->element();
}

// Neither pointer is checked against the list, so `previous` must still be directly before `node`
// when the lock is taken. WalkActiveSNodes finds and unlinks under a single lock and has no such
// gap.
SLISTNODE* RemoveActiveSNode(SLINKEDLIST* list, SLISTNODE* previous, SLISTNODE* node) {
    if (list == nullptr || node == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(list->lock);
    return detail::UnlinkActiveSNodeLocked(list, previous, node);
}

void RemoveFirstActiveSNode(SLINKEDLIST* list) { TakeFirstActiveSNode(list, nullptr); }

bool TakeFirstActiveSNode(SLINKEDLIST* list, void* out) {
    if (list == nullptr)
        return false;
    // One lock covers both the copy and the unlink, so two consumers cannot receive the same
    // element.
    std::lock_guard<std::mutex> guard(list->lock);
    SLISTNODE* node = CopyFirstActiveLocked(list, out);
    if (node == nullptr)
        return false;
    detail::UnlinkActiveSNodeLocked(list, nullptr, node);
    return true;
}

bool PeekFirstActiveSNode(SLINKEDLIST* list, void* out) {
    if (list == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(list->lock);
    return CopyFirstActiveLocked(list, out) != nullptr;
}

int GetActiveSNodeCount(SLINKEDLIST* list) {
    if (list == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(list->lock);
    int n = 0;
    for (SLISTNODE* e = list->activeHead; e != nullptr; e = e->next)
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Ring queue

CIRCULAR_QUEUE* InitQueue(CIRCULAR_QUEUE* queue) {
    if (queue == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(queue->lock);
    if (queue->buffer)
        return queue;
    if (queue->capacity <= 0 || queue->recordSize <= 0)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(queue->capacity) * static_cast<std::size_t>(queue->recordSize);
    queue->buffer.reset(new (std::nothrow) unsigned char[bytes]);
    if (!queue->buffer) {
        SetOutOfMemoryWarning();
        return nullptr;
    }
    queue->readPos = 0;
    queue->writePos = 0;
    queue->lastSlot = queue->capacity - 1;
    queue->count = 0;
    // Set only on success, so after a failed attempt InitQueueTestInit may still choose other
    // sizes.
    queue->created = 1;
    return queue;
}

int InitQueueTestInit(CIRCULAR_QUEUE* queue, int32_t capacity, int32_t recordSize) {
    if (queue == nullptr)
        return 1;
    {
        // The inner scope releases the lock before InitQueue, which locks the same mutex itself.
        std::lock_guard<std::mutex> guard(queue->lock);
        if (queue->created)
            return 1;
        queue->capacity = capacity;
        queue->recordSize = recordSize;
    }
    InitQueue(queue);
    return 1;
}

int Queue(CIRCULAR_QUEUE* queue, const void* record) {
    if (queue == nullptr || record == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(queue->lock);
    if (!queue->buffer)
        return 0;
    const auto size = static_cast<std::size_t>(queue->recordSize);
    std::memcpy(queue->buffer.get() + static_cast<std::size_t>(queue->writePos) * size, record, size);
    if (queue->count < static_cast<uint32_t>(queue->capacity))
        ++queue->count;
    queue->writePos = queue->writePos >= queue->lastSlot ? 0 : queue->writePos + 1;
    return 0;
}

int DeQueue(CIRCULAR_QUEUE* queue, void* record) {
    if (queue == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(queue->lock);
    // Emptiness comes from the positions, not from count. With capacity 4, four unread writes
    // bring writePos back to 0, so this answers 0 although count is 4.
    if (!queue->buffer || queue->readPos == queue->writePos)
        return 0;
    const auto size = static_cast<std::size_t>(queue->recordSize);
    // A null `record` discards the oldest unread record: the positions and count still move.
    if (record != nullptr)
        std::memcpy(record, queue->buffer.get() + static_cast<std::size_t>(queue->readPos) * size, size);
    if (queue->count > 0)
        --queue->count;
    queue->readPos = queue->readPos >= queue->lastSlot ? 0 : queue->readPos + 1;
    return 1;
}

bool CopyNewestQueueRecord(CIRCULAR_QUEUE* queue, uint32_t n, void* record) {
    if (queue == nullptr || record == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(queue->lock);
    if (!queue->buffer || n >= queue->count)
        return false;
    // Walk back from the write position: the slot before it holds the newest record.
    const int64_t capacity = queue->capacity;
    // Signed 64-bit arithmetic lets the result go below zero, and % keeps that sign. With capacity
    // 5, writePos 1 and n 2, it gives -2, and adding 5 selects slot 3; the newer records are in
    // slots 0 and 4.
    int64_t slot = (static_cast<int64_t>(queue->writePos) - 1 - static_cast<int64_t>(n)) % capacity;
    if (slot < 0)
        slot += capacity;
    const auto size = static_cast<std::size_t>(queue->recordSize);
    std::memcpy(record, queue->buffer.get() + static_cast<std::size_t>(slot) * size, size);
    return true;
}

void ClearQueue(CIRCULAR_QUEUE* queue) {
    if (queue == nullptr)
        return;
    std::lock_guard<std::mutex> guard(queue->lock);
    // Both positions back to the first slot: a ring emptied often (the web server's log, once
    // per connection) then writes the same few records, which stay in the processor's cache.
    queue->readPos = 0;
    queue->writePos = 0;
    queue->count = 0;
}

uint32_t GetQueueCount(CIRCULAR_QUEUE* queue) {
    if (queue == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(queue->lock);
    return queue->count;
}

}  // namespace orv
