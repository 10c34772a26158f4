/*
 * Keeps doubly linked lists by relinking nodes, with the element count held apart from the links.
 * InsertNode, AddAfterNode and CutTheNodeFromList change pointers only; AddNode, DeleteListNode
 * and MoveNode pair them with Count, so a caller who links or cuts directly must keep the count
 * right. The owner's callbacks run in the middle of these operations, so their order decides what
 * a callback can see. A null topRow stands for the head. No lock is taken here.
 */
#include "core/lists.h"

#include <cstring>
#include <new>

#include "core/util.h"

namespace orv {

namespace {

// Nodes are one block: the two links, then the element. They are made zero-filled and given
// back only through FreeNode.
LISTNODE* AllocateNode(int16_t elementSize) {
    // A negative element size counts as zero; cast to size_t it would become a huge request. With
    // 8-byte pointers, a 24-byte element gives a block of 16 + 24 = 40 bytes.
    const std::size_t size = sizeof(LISTNODE) + static_cast<std::size_t>(elementSize > 0 ? elementSize : 0);
    void* block = ::operator new(size, std::nothrow);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    return ::new (block) LISTNODE{};
}

// No destructor runs for the element, so whatever it owns must be released first, as
// DeleteListNode does through deleteProc.
void FreeNode(LISTNODE* node) {
    if (node != nullptr)
        ::operator delete(static_cast<void*>(node));
}

// Guards the calls to compare: a list without a compare function counts as unsorted even when the
// flag is clear.
bool IsSorted(const LINKEDLIST* list) { return list->compare != nullptr && (list->flags & kListUnsorted) == 0; }

LISTNODE* LastLinked(const LINKEDLIST* list) {
    LISTNODE* n = list->head;
    if (n == nullptr)
        return nullptr;
    while (n->next != nullptr)
        n = n->next;
    return n;
}

void Count(LINKEDLIST* list, int delta) {
    // The sum is made in int so that 32767 + 1 and 0 - 1 are clamped to the range instead of
    // wrapping in 16 bits.
    const int n = list->count + delta;
    list->count = static_cast<int16_t>(n < 0 ? 0 : (n > kMaxListElements ? kMaxListElements : n));
}

}  // namespace

int16_t SendListMessage(LINKEDLIST* list, int16_t message, char* text, void* element) {
    if (list == nullptr || list->messages == nullptr)
        return 0;
    return list->messages(message, text, element);
}

// ---------------------------------------------------------------------------------------------
// Adding, moving, removing

void InsertNode(LINKEDLIST* list, LISTNODE* node) {
    if (list == nullptr || node == nullptr)
        return;
    node->next = nullptr;
    node->prev = nullptr;
    LISTNODE* previous = nullptr;
    LISTNODE* e = list->head;
    if (IsSorted(list)) {
        // Passing equal elements is what keeps their insertion order: a new 5 put into 3, 5, 7
        // stops at 7 and lands behind the old 5.
        while (e != nullptr && list->compare(e->element(), node->element()) <= 0) {
            previous = e;
            e = e->next;
        }
    } else {
        previous = LastLinked(list);
        e = nullptr;
    }
    node->prev = previous;
    node->next = e;
    if (previous == nullptr)
        list->head = node;
    else
        previous->next = node;
    if (e != nullptr)
        e->prev = node;
}

void AddAfterNode(LINKEDLIST* list, LISTNODE* node, LISTNODE* after) {
    if (list == nullptr || node == nullptr)
        return;
    if (after == nullptr) {
        node->prev = nullptr;
        node->next = list->head;
        if (list->head != nullptr)
            list->head->prev = node;
        list->head = node;
        return;
    }
    node->prev = after;
    node->next = after->next;
    if (after->next != nullptr)
        after->next->prev = node;
    after->next = node;
}

int16_t AddNode(int16_t mode, long deepCopy, LINKEDLIST* list, const void* source, LISTNODE* after) {
    if (list == nullptr)
        return 0;
    if (list->count >= kMaxListElements) {
        list->lastAdded = nullptr;
        return 0;
    }
    LISTNODE* node = AllocateNode(list->elementSize);
    // Set before the null test, so a failed allocation also clears it and a mode 3 caller cannot
    // pick up an older node.
    list->lastAdded = node;
    if (node == nullptr) {
        SetOutOfMemoryWarning();
        return 0;
    }
    if (source != nullptr && list->elementSize > 0)
        std::memcpy(node->element(), source, static_cast<std::size_t>(list->elementSize));
    // Only the low 16 bits count, so 0x10000 asks for no deep copy. The message follows the byte
    // copy, when pointers inside the new element still equal those of the source.
    if ((deepCopy & 0xFFFF) != 0)
        SendListMessage(list, kListMsgDeepCopy, static_cast<char*>(const_cast<void*>(source)), node->element());
    // The node is counted and announced before it is linked: a message 12 handler sees the new
    // count, but a walk from the head does not reach the node yet.
    Count(list, +1);
    SendListMessage(list, kListMsgCountChanged, nullptr, nullptr);
    switch (mode) {
        case 0:
            InsertNode(list, node);
            break;
        case 1:
            if (list->head == nullptr)
                InsertNode(list, node);
            else
                AddAfterNode(list, node, LastLinked(list));
            break;
        case 2:
            AddAfterNode(list, node, after);
            break;
        case 3:
            break;  // left detached for the caller to fill and link
        default:
            InsertNode(list, node);
            break;
    }
    return 1;
}

void CutTheNodeFromList(LINKEDLIST* list, LISTNODE* node) {
    if (list == nullptr || node == nullptr)
        return;
    // Must come before the links are cleared, since the replacement row is read from them. Cutting
    // the only node leaves the top row null.
    if (list->topRow == node)
        list->topRow = node->next != nullptr ? node->next : node->prev;
    // A node without a predecessor is the head only if head points to it; without that test,
    // cutting a detached node would empty the list.
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (list->head == node)
        list->head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

int16_t DeleteListNode(LINKEDLIST* list, LISTNODE* node) {
    if (list == nullptr || node == nullptr)
        return 0;
    // The owner is asked before anything changes. A list without a messages function answers 0,
    // which lets the deletion go ahead.
    if ((list->flags & kListOwnerDecides) != 0 &&
        SendListMessage(list, kListMsgMayDelete, static_cast<char*>(node->element()), nullptr) != 0)
        return 0;
    CutTheNodeFromList(list, node);
    if (list->lastAdded == node)
        list->lastAdded = nullptr;  // never leave a pointer to a freed node behind
    // The element is still allocated here but already unlinked, and the count still includes it.
    if (list->deleteProc != nullptr)
        list->deleteProc(node->element());
    FreeNode(node);
    Count(list, -1);
    return 1;
}

LINKEDLIST* DeleteAllListElements(LINKEDLIST* list) {
    if (list == nullptr)
        return list;
    SendListMessage(list, kListMsgCountChanged, nullptr, nullptr);
    LISTNODE* node = list->head;
    while (node != nullptr) {
        // Read first because the node may be freed below. The owner's callbacks must not delete
        // this neighbour, or the walk would continue in freed memory.
        LISTNODE* next = node->next;
        // A refused node stays linked: the owner still needs it, and dropping it from the list
        // would lose it for good.
        DeleteListNode(list, node);
        node = next;
    }
    list->topRow = list->head;
    list->lastAdded = nullptr;
    return list;
}

// The block itself changes lists, with no copy and no call to deleteProc, so the element must suit
// the destination's compare and delete functions. With the same list as source and destination the
// node is sorted in again and the count ends unchanged.
void MoveNode(LINKEDLIST* destination, LINKEDLIST* source, LISTNODE* node) {
    if (node == nullptr)
        return;
    if (source != nullptr) {
        CutTheNodeFromList(source, node);
        Count(source, -1);
        SendListMessage(source, kListMsgCountChanged, nullptr, nullptr);
    }
    if (destination != nullptr) {
        InsertNode(destination, node);
        Count(destination, +1);
        SendListMessage(destination, kListMsgCountChanged, nullptr, nullptr);
    }
}

void CopyNode(LINKEDLIST* destination, LINKEDLIST* /*source*/, LISTNODE* node) {
    if (destination == nullptr || node == nullptr)
        return;
    // The destination's element size decides how many bytes are read, so the node's element must
    // be at least that long.
    AddNode(0, 1, destination, node->element());
}

bool ResortListNode(LINKEDLIST* list, LISTNODE* node) {
    if (list == nullptr || node == nullptr || !IsSorted(list))
        return false;
    // Looks at the two neighbours only, which is enough when the rest of the list is in order: in
    // 2, 9, 5 the node 9 compares above 5 and is moved to the end.
    const bool afterNext = node->next != nullptr && list->compare(node->element(), node->next->element()) > 0;
    const bool beforePrev = node->prev != nullptr && list->compare(node->element(), node->prev->element()) < 0;
    if (!afterNext && !beforePrev)
        return false;
    CutTheNodeFromList(list, node);
    InsertNode(list, node);
    return true;
}

void ResortLinkedList(LINKEDLIST* list) {
    if (list == nullptr)
        return;
    LISTNODE* node = list->head;
    // The list is rebuilt from empty: 3, 1, 2 grows as 3, then 1 3, then 1 2 3. Each next link is
    // saved first because InsertNode overwrites it.
    list->head = nullptr;
    while (node != nullptr) {
        LISTNODE* next = node->next;
        InsertNode(list, node);
        node = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Walking

LISTNODE* GetFirstNode(const LINKEDLIST* list) { return list != nullptr ? list->head : nullptr; }
LISTNODE* GetNextNode(const LISTNODE* node) { return node != nullptr ? node->next : nullptr; }
LISTNODE* GetPriorNode(const LISTNODE* node) { return node != nullptr ? node->prev : nullptr; }
int16_t GetLinkedListElementCount(const LINKEDLIST* list) { return list != nullptr ? list->count : 0; }

LISTNODE* GetListTopNode(LINKEDLIST* list) {
    if (list == nullptr)
        return nullptr;
    if (list->topRow == nullptr)
        list->topRow = list->head;
    return list->topRow;
}

LISTNODE* GetLastNode(const LINKEDLIST* list) {
    if (list == nullptr)
        return nullptr;
    // Starting at the top row shortens the walk, but relies on that node being linked in this
    // list.
    LISTNODE* n = list->topRow != nullptr ? list->topRow : list->head;
    if (n == nullptr)
        return nullptr;
    while (n->next != nullptr)
        n = n->next;
    return n;
}

int16_t GetListNodeIndex(const LINKEDLIST* list, const LISTNODE* node) {
    if (node == nullptr || list == nullptr)
        return 0;
    int index = 0;
    for (const LISTNODE* n = list->head; n != nullptr; n = n->next) {
        ++index;
        if (n == node)
            return static_cast<int16_t>(index);
    }
    // An unlinked node gets the same answer as the last one: 3 in a list of three.
    return static_cast<int16_t>(index);
}

// ---------------------------------------------------------------------------------------------
// Display rows

void SetTopRowToListHead(LINKEDLIST* list) {
    if (list != nullptr)
        list->topRow = list->head;
}

int16_t FindElementTopRowIndex(const LINKEDLIST* list) {
    if (list == nullptr || list->topRow == nullptr)
        return 1;
    const int16_t index = GetListNodeIndex(list, list->topRow);
    return index > 0 ? index : 1;
}

int16_t FindNodeForDisplay(int16_t mode, LINKEDLIST* list, LISTNODE* node, int16_t rows, int16_t* row) {
    if (list == nullptr)
        return 1;
    int16_t scratch = 0;
    int16_t& out = row != nullptr ? *row : scratch;
    LISTNODE* top = list->topRow != nullptr ? list->topRow : list->head;
    if (node == nullptr || top == nullptr || rows <= 0) {
        out = 0;
        return 1;
    }
    int16_t walked = 0;
    // With 3 rows and the second node on top, the fourth node is found at display row 3, while the
    // fifth is not found and leaves walked at 3.
    for (LISTNODE* n = top; n != nullptr && walked < rows; n = n->next) {
        ++walked;
        if (n == node) {
            out = walked;
            return 0;
        }
    }
    if (mode == 1) {
        out = 0;
    } else if (mode == 2) {
        list->topRow = node;
        out = 1;
    } else {
        out = walked;
    }
    return 1;
}

int32_t ScrollLinkedList(bool testOnly, LINKEDLIST* list, int32_t topIndex, int32_t rows, int32_t delta) {
    if (list == nullptr)
        return 0;
    LISTNODE* top = list->topRow != nullptr ? list->topRow : list->head;
    if (top == nullptr)
        return testOnly ? 0 : topIndex;

    // The node just below the window of `rows` rows starting at n, or none.
    auto belowWindow = [rows](LISTNODE* n) {
        for (int32_t i = 0; i < rows && n != nullptr; ++i)
            n = n->next;
        return n;
    };

    // Only the sign of delta matters here, as one possible step is enough for a yes.
    if (testOnly) {
        if (delta < 0)
            return top->prev != nullptr ? 1 : 0;
        if (delta > 0)
            return belowWindow(top) != nullptr ? 1 : 0;
        return 0;
    }

    int32_t moved = 0;
    if (delta < 0) {
        // Stops at the head: delta -5 with two nodes above gives moved = -2, so topIndex 3 becomes
        // 1.
        while (moved > delta && top->prev != nullptr) {
            top = top->prev;
            --moved;
        }
    } else {
        // Stops when the last node fills the bottom row: with five nodes, 3 rows and the first on
        // top, delta 10 moves two rows. Each step walks the window again.
        while (moved < delta && belowWindow(top) != nullptr) {
            top = top->next;
            ++moved;
        }
    }
    list->topRow = top;
    return topIndex + moved;
}

}  // namespace orv
