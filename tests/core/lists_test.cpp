/*
 * Exercises a doubly linked list of raw, fixed-size elements through a fixture that supplies its
 * compare, delete and message callbacks. The callbacks take no context argument, so they report to
 * the running test through one global pointer, which SetUp aims at the fixture's record and
 * TearDown clears after emptying the list. The tests build lists from small integer keys, then
 * check order, back links, element count, messages sent and top row. A second list made inside a
 * test reports into the same record, and TearDown does not empty it.
 */
#include "core/lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orv {
namespace {

// An element as owners keep them: a sort key, a tag that tells equal keys apart, and a text
// the element owns (freed by the delete function, copied by message 11).
struct Item {
    int key;
    // Not looked at by CompareItems: items with equal keys compare as 0 whatever their tags, so
    // the tags show whether inserting and sorting keep equal keys in order.
    int tag;
    char* text;
};

struct Owner {
    // In order of arrival. Plain adds send messages too, so tests clear this just before the step
    // they check.
    std::vector<int16_t> messages;
    int deleted = 0;
    int16_t refuseDelete = 0;  // answer to message 20
};
Owner* gOwner = nullptr;

// Compares instead of subtracting: a difference could overflow int, and cutting it to 16 bits
// would make keys 65536 and 0 look equal.
int16_t CompareItems(const void* a, const void* b) {
    const int ka = static_cast<const Item*>(a)->key;
    const int kb = static_cast<const Item*>(b)->key;
    return static_cast<int16_t>(ka < kb ? -1 : (ka > kb ? 1 : 0));
}

// Frees only what the element owns, not the element itself, whose storage belongs to the node. An
// item without text is fine, since delete[] accepts null.
void DeleteItem(void* element) {
    auto* item = static_cast<Item*>(element);
    delete[] item->text;
    item->text = nullptr;
    if (gOwner)
        ++gOwner->deleted;
}

int16_t ItemMessages(int16_t message, char* text, void* element) {
    if (gOwner)
        gOwner->messages.push_back(message);
    // For this message the text argument is not a string but the source element, and element is
    // the new copy. A source without text leaves copy->text as it was.
    if (message == kListMsgDeepCopy) {
        const auto* source = reinterpret_cast<const Item*>(text);
        auto* copy = static_cast<Item*>(element);
        if (source->text) {
            copy->text = new char[std::strlen(source->text) + 1];
            std::strcpy(copy->text, source->text);
        }
        return 0;
    }
    // A nonzero answer refuses the deletion; 0 allows it.
    if (message == kListMsgMayDelete)
        return gOwner ? gOwner->refuseDelete : 0;
    return 0;
}

class LinkedListTest : public ::testing::Test {
protected:
    void SetUp() override { gOwner = &owner; }
    void TearDown() override {
        // A list with kListOwnerDecides keeps refused elements, so the refusal is lifted before
        // emptying. gOwner is cleared last because the deletions still call back into the owner.
        owner.refuseDelete = 0;
        DeleteAllListElements(&list);
        gOwner = nullptr;
    }

    // The item lives on this function's stack and has no text, so the node must hold its own copy
    // of the bytes. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void Add(int key, int tag, int16_t mode = 0, LISTNODE* after = nullptr) {
        Item item{key, tag, nullptr};
        ASSERT_EQ(AddNode(mode, 0, &list, &item, after), 1);
    }
    // The (key, tag) pairs in list order, walked both ways to check the back links too.
    std::vector<std::pair<int, int>> Walk() {
        std::vector<std::pair<int, int>> forward;
        // Found by walking rather than with GetLastNode, so the way back starts exactly where the
        // way forward ended.
        LISTNODE* last = nullptr;
        for (LISTNODE* n = GetFirstNode(&list); n; n = GetNextNode(n)) {
            auto* item = static_cast<Item*>(n->element());
            forward.emplace_back(item->key, item->tag);
            last = n;
        }
        std::vector<std::pair<int, int>> backward;
        for (LISTNODE* n = last; n; n = GetPriorNode(n)) {
            auto* item = static_cast<Item*>(n->element());
            // Inserting at the front turns the backward walk into list order, so the two vectors
            // can be compared directly.
            backward.insert(backward.begin(), {item->key, item->tag});
        }
        EXPECT_EQ(forward, backward) << "next and previous links disagree";
        return forward;
    }
    // Nth(1) is the head and Nth(3) takes two steps. An index past the end gives null.
    LISTNODE* Nth(int index) {  // 1-based
        LISTNODE* n = GetFirstNode(&list);
        while (n && --index > 0)
            n = GetNextNode(n);
        return n;
    }
    // -1 stands for a null node, so tests must not use it as a real key.
    int KeyOf(LISTNODE* n) { return n ? static_cast<Item*>(n->element())->key : -1; }

    Owner owner;
    // Flags 0 give a sorted list whose owner is not asked before a deletion.
    LINKEDLIST list{0, sizeof(Item), CompareItems, DeleteItem, ItemMessages};
};

using Order = std::vector<std::pair<int, int>>;

TEST_F(LinkedListTest, SortedInsertKeepsEqualElementsInArrivalOrder) {
    Add(5, 1);
    Add(3, 1);
    Add(5, 2);
    Add(1, 1);
    Add(5, 3);
    Add(3, 2);
    // The second 3 arrives after all the others but lands behind the first 3 and ahead of the 5s:
    // a sorted insert goes after its equals.
    EXPECT_EQ(Walk(), (Order{{1, 1}, {3, 1}, {3, 2}, {5, 1}, {5, 2}, {5, 3}}));
    EXPECT_EQ(GetLinkedListElementCount(&list), 6);
}

TEST_F(LinkedListTest, AddModesLinkWhereAsked) {
    Add(50, 0, 1);  // mode 1 into an empty list: becomes the head
    EXPECT_EQ(KeyOf(GetFirstNode(&list)), 50);
    Add(10, 0, 1);  // mode 1 appends whatever the order
    Add(30, 0, 2, Nth(1));  // after the first
    Add(99, 0, 2, nullptr);  // at the head
    // Not in key order, which shows that modes 1 and 2 ignore the compare function. Mode 2 with no
    // node to follow put 99 ahead of the old head.
    EXPECT_EQ(Walk(), (Order{{99, 0}, {50, 0}, {30, 0}, {10, 0}}));

    list.flags = kListUnsorted;  // unsorted lists append on a sorted insert
    Add(0, 0, 0);
    // By key, 0 would have become the head; being last shows that it was appended.
    EXPECT_EQ(KeyOf(GetLastNode(&list)), 0);
}

TEST_F(LinkedListTest, DetachedAddIsCountedUntilInserted) {
    Add(1, 0);
    Add(3, 0);
    // Mode 3 creates and counts a node without linking it, so the count says 3 while a walk finds
    // 2.
    ASSERT_EQ(AddNode(3, 0, &list, nullptr), 1);
    LISTNODE* pending = list.lastAdded;
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(static_cast<Item*>(pending->element())->key, 0) << "a node without source starts zeroed";
    EXPECT_EQ(GetLinkedListElementCount(&list), 3);
    EXPECT_EQ(Walk().size(), 2u);

    // InsertNode takes the position from the key, so the key must be set before the call.
    static_cast<Item*>(pending->element())->key = 2;
    InsertNode(&list, pending);
    EXPECT_EQ(Walk(), (Order{{1, 0}, {2, 0}, {3, 0}}));
    // InsertNode leaves the count alone, as the detached add has already raised it.
    EXPECT_EQ(GetLinkedListElementCount(&list), 3);
}

TEST_F(LinkedListTest, MessagesAndDeepCopy) {
    Item source{7, 0, new char[6]};
    std::strcpy(source.text, "seven");
    owner.messages.clear();
    ASSERT_EQ(AddNode(0, 0x10001, &list, &source), 1);  // only the low 16 bits count
    EXPECT_EQ(owner.messages, (std::vector<int16_t>{kListMsgDeepCopy, kListMsgCountChanged}));
    auto* copy = static_cast<Item*>(GetFirstNode(&list)->element());
    ASSERT_NE(copy->text, source.text);
    EXPECT_STREQ(copy->text, "seven");
    // Freeing the source at once is only possible because the copy has a buffer of its own.
    delete[] source.text;
    // The next add makes no deep copy, so a pointer left here would end up in the new element and
    // be freed again by DeleteItem.
    source.text = nullptr;

    owner.messages.clear();
    // The low 16 bits of 0x10000 are 0, so no deep copy is asked for and only the count message
    // arrives.
    ASSERT_EQ(AddNode(0, 0x10000, &list, &source), 1);
    EXPECT_EQ(owner.messages, (std::vector<int16_t>{kListMsgCountChanged}));

    // Deleting one node sends no message 12; deleting all sends one first.
    owner.messages.clear();
    EXPECT_EQ(DeleteListNode(&list, GetFirstNode(&list)), 1);
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(owner.deleted, 1);
    DeleteAllListElements(&list);
    EXPECT_EQ(owner.messages, (std::vector<int16_t>{kListMsgCountChanged}));
    EXPECT_EQ(GetLinkedListElementCount(&list), 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.lastAdded, nullptr);
}

TEST_F(LinkedListTest, OwnerMayRefuseDeletionOnlyWhenItDecides) {
    for (int k = 1; k <= 3; ++k)
        Add(k, 0);
    owner.refuseDelete = 1;
    EXPECT_EQ(DeleteListNode(&list, Nth(2)), 1) << "without flag 0x40 the owner is not asked";
    EXPECT_EQ(GetLinkedListElementCount(&list), 2);

    list.flags = kListOwnerDecides;
    owner.messages.clear();
    // A refusal returns 0 after a single question and leaves the links and the count unchanged.
    EXPECT_EQ(DeleteListNode(&list, Nth(1)), 0);
    EXPECT_EQ(owner.messages, (std::vector<int16_t>{kListMsgMayDelete}));
    EXPECT_EQ(Walk(), (Order{{1, 0}, {3, 0}}));
    EXPECT_EQ(GetLinkedListElementCount(&list), 2);

    // Deleting all keeps what the owner refuses rather than losing it.
    DeleteAllListElements(&list);
    EXPECT_EQ(Walk(), (Order{{1, 0}, {3, 0}}));
    EXPECT_EQ(GetLinkedListElementCount(&list), 2);
    EXPECT_EQ(GetListTopNode(&list), GetFirstNode(&list));
    owner.refuseDelete = 0;
    DeleteAllListElements(&list);
    EXPECT_EQ(GetLinkedListElementCount(&list), 0);
    EXPECT_EQ(GetFirstNode(&list), nullptr);
}

TEST_F(LinkedListTest, DeletingTheTopRowMovesItToANeighbour) {
    for (int k = 1; k <= 3; ++k)
        Add(k, 0);
    list.topRow = Nth(2);
    DeleteListNode(&list, Nth(2));
    EXPECT_EQ(KeyOf(list.topRow), 3) << "the next node when there is one";
    // Key 3 has become the second node and is also the top row. With nothing after it, the top row
    // falls back to key 1.
    DeleteListNode(&list, Nth(2));
    EXPECT_EQ(KeyOf(list.topRow), 1) << "the previous node at the end of the list";
    DeleteListNode(&list, Nth(1));
    EXPECT_EQ(list.topRow, nullptr);
    EXPECT_EQ(list.head, nullptr);
}

TEST_F(LinkedListTest, DeletingTheLastAddedNodeForgetsIt) {
    Add(1, 0);
    DeleteListNode(&list, list.lastAdded);
    // Otherwise the list would keep a pointer to a freed node.
    EXPECT_EQ(list.lastAdded, nullptr);
}

TEST_F(LinkedListTest, MoveAndCopyBetweenLists) {
    LINKEDLIST other{0, sizeof(Item), CompareItems, DeleteItem, ItemMessages};
    for (int k : {2, 4, 6})
        Add(k, 0);
    Item odd{5, 9, nullptr};
    AddNode(0, 0, &other, &odd);

    owner.messages.clear();
    MoveNode(&other, &list, Nth(3));  // 6 moves over
    // One message for each list, as both counts change; the two lists share one record.
    EXPECT_EQ(owner.messages, (std::vector<int16_t>{kListMsgCountChanged, kListMsgCountChanged}));
    EXPECT_EQ(Walk(), (Order{{2, 0}, {4, 0}}));
    EXPECT_EQ(GetLinkedListElementCount(&list), 2);
    EXPECT_EQ(GetLinkedListElementCount(&other), 2);
    EXPECT_EQ(KeyOf(GetLastNode(&other)), 6);

    // Destination first, then source, as with MoveNode; the source keeps its node.
    CopyNode(&list, &other, GetFirstNode(&other));  // 5 copied back, sorted
    EXPECT_EQ(Walk(), (Order{{2, 0}, {4, 0}, {5, 9}}));
    EXPECT_EQ(GetLinkedListElementCount(&other), 2);

    // Moving with no destination leaves the node detached for the caller.
    LISTNODE* loose = GetFirstNode(&other);
    MoveNode(nullptr, &other, loose);
    EXPECT_EQ(GetLinkedListElementCount(&other), 1);
    InsertNode(&list, loose);
    // InsertNode does not count, and MoveNode had already taken the node off the other list's
    // count, so the caller adds it here.
    list.count++;
    EXPECT_EQ(Walk(), (Order{{2, 0}, {4, 0}, {5, 9}, {5, 9}}));
    DeleteAllListElements(&other);
}

TEST_F(LinkedListTest, ResortAfterKeysChange) {
    for (int k : {10, 20, 30, 40})
        Add(k, 0);
    // Key 20 already stands between its neighbours, so nothing moves and the answer is false.
    EXPECT_FALSE(ResortListNode(&list, Nth(2)));
    static_cast<Item*>(Nth(2)->element())->key = 35;
    EXPECT_TRUE(ResortListNode(&list, Nth(2)));
    EXPECT_EQ(Walk(), (Order{{10, 0}, {30, 0}, {35, 0}, {40, 0}}));

    // Change several keys, then resort the whole list: stable for equal keys.
    int tags = 0;
    for (LISTNODE* n = GetFirstNode(&list); n; n = GetNextNode(n)) {
        auto* item = static_cast<Item*>(n->element());
        // The keys 10, 30, 35, 40 become 1, 0, 0, 1 with tags 1 to 4, so a stable sort gives tags
        // 2, 3, 1, 4.
        item->key = (item->key == 10 || item->key == 40) ? 1 : 0;
        item->tag = ++tags;
    }
    list.topRow = Nth(3);
    LISTNODE* top = list.topRow;
    ResortLinkedList(&list);
    EXPECT_EQ(Walk(), (Order{{0, 2}, {0, 3}, {1, 1}, {1, 4}}));
    // The top row stays with its node, which has moved from third to second place, and not with
    // its position.
    EXPECT_EQ(list.topRow, top);
    EXPECT_EQ(GetLinkedListElementCount(&list), 4);

    list.flags = kListUnsorted;
    static_cast<Item*>(Nth(1)->element())->key = 100;
    EXPECT_FALSE(ResortListNode(&list, Nth(1))) << "an unsorted list never resorts";
}

TEST_F(LinkedListTest, IndexesAndNoneArguments) {
    for (int k = 1; k <= 4; ++k)
        Add(k, 0);
    EXPECT_EQ(GetListNodeIndex(&list, Nth(3)), 3);
    EXPECT_EQ(GetListNodeIndex(&list, nullptr), 0);
    LINKEDLIST other{0, sizeof(Item), CompareItems, DeleteItem, ItemMessages};
    Item stray{9, 0, nullptr};
    AddNode(0, 0, &other, &stray);
    EXPECT_EQ(GetListNodeIndex(&list, GetFirstNode(&other)), 4) << "not in the list: the nodes walked";
    DeleteAllListElements(&other);

    // No top row has been set yet, and that counts as the first row.
    EXPECT_EQ(FindElementTopRowIndex(&list), 1);
    list.topRow = Nth(3);
    EXPECT_EQ(FindElementTopRowIndex(&list), 3);
    EXPECT_EQ(KeyOf(GetLastNode(&list)), 4);
    SetTopRowToListHead(&list);
    EXPECT_EQ(list.topRow, list.head);

    EXPECT_EQ(GetFirstNode(nullptr), nullptr);
    EXPECT_EQ(GetLinkedListElementCount(nullptr), 0);
    EXPECT_EQ(GetLastNode(nullptr), nullptr);
    EXPECT_EQ(AddNode(0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(DeleteListNode(&list, nullptr), 0);
    EXPECT_EQ(ScrollLinkedList(false, nullptr, 3, 5, 1), 0);
}

TEST_F(LinkedListTest, TopNodeDefaultsToHead) {
    EXPECT_EQ(GetListTopNode(&list), nullptr);
    Add(1, 0);
    EXPECT_EQ(list.topRow, nullptr);
    // Asking for the top node also stores the head as the top row, as the next check shows.
    EXPECT_EQ(GetListTopNode(&list), list.head);
    EXPECT_EQ(list.topRow, list.head);
}

TEST_F(LinkedListTest, ScrollStopsAtTheEnds) {
    for (int k = 1; k <= 10; ++k)
        Add(k, 0);
    // The lowest top row reachable by scrolling down is count - rows + 1: with 10 nodes and 4 rows
    // that is 7, so moving down 5 from row 5 stops after 2.
    struct Case {
        int top;      // 1-based top row before
        int rows;
        int delta;
        int newTop;   // 1-based top row after
    };
    const Case cases[] = {
        {2, 4, -5, 1},   // up by 5 from the second row moves one
        {1, 4, -1, 1},   // at the head nothing moves up
        {1, 4, 3, 4},    // down freely
        {5, 4, 5, 7},    // down only while a node is below the 4-row window (rows 7-10 shown)
        {7, 4, 1, 7},    // the last row is shown already
        {3, 20, 2, 3},   // a window longer than the list never scrolls down
        {4, 4, 0, 4},
    };
    for (const Case& c : cases) {
        list.topRow = Nth(c.top);
        // With true as first argument the call answers 1 or 0 for whether the list would move;
        // with false it moves the list and returns the new 1-based top row.
        const int wouldMove = ScrollLinkedList(true, &list, c.top, c.rows, c.delta);
        EXPECT_EQ(list.topRow, Nth(c.top)) << "a test-only scroll moves nothing";
        EXPECT_EQ(wouldMove, c.newTop != c.top ? 1 : 0) << "top " << c.top << " delta " << c.delta;
        EXPECT_EQ(ScrollLinkedList(false, &list, c.top, c.rows, c.delta), c.newTop) << "top " << c.top << " delta " << c.delta;
        EXPECT_EQ(list.topRow, Nth(c.newTop));
    }
}

TEST_F(LinkedListTest, FindNodeForDisplayModes) {
    for (int k = 1; k <= 10; ++k)
        Add(k, 0);
    list.topRow = Nth(3);
    struct Case {
        int16_t mode;
        int node;  // 1-based
        int16_t rows;
        // 0 when the node is within the window, 1 when it is not. With top row 3 and 4 rows the
        // window is nodes 3 to 6, so node 6 is shown in row 4.
        int16_t answer;
        int16_t row;
        int newTop;
    };
    const Case cases[] = {
        {0, 3, 4, 0, 1, 3},  // the top row itself
        {0, 6, 4, 0, 4, 3},  // last shown row
        {0, 7, 4, 1, 4, 3},  // just below: other modes give the rows walked
        {0, 1, 20, 1, 8, 3}, // above the top row: the window runs out after 8 nodes
        {1, 7, 4, 1, 0, 3},  // mode 1: row 0
        {1, 1, 4, 1, 0, 3},  // above the top row is not shown either
        {2, 9, 4, 1, 1, 9},  // mode 2 scrolls it to the top
    };
    for (const Case& c : cases) {
        // Mode 2 moves the top row, so each case starts again from the third node.
        list.topRow = Nth(3);
        // A value no case expects, so a row that was never written would show up.
        int16_t row = -7;
        EXPECT_EQ(FindNodeForDisplay(c.mode, &list, Nth(c.node), c.rows, &row), c.answer) << "node " << c.node;
        EXPECT_EQ(row, c.row) << "node " << c.node;
        EXPECT_EQ(list.topRow, Nth(c.newTop)) << "node " << c.node;
    }
    int16_t row = -7;
    EXPECT_EQ(FindNodeForDisplay(0, nullptr, Nth(1), 4, &row), 1);
    EXPECT_EQ(row, -7) << "a none list leaves row alone";
    EXPECT_EQ(FindNodeForDisplay(0, &list, nullptr, 4, &row), 1);
    EXPECT_EQ(row, 0);
    row = -7;
    // A window of no rows shows nothing, not even the top row itself.
    EXPECT_EQ(FindNodeForDisplay(0, &list, Nth(3), 0, &row), 1);
    EXPECT_EQ(row, 0);
}

TEST_F(LinkedListTest, CountStopsAtSixteenBits) {
    LINKEDLIST small{kListUnsorted, sizeof(int), nullptr, nullptr, nullptr};
    // Setting the count alone reaches the limit without building the nodes. The add must be
    // refused before it links anything or sets lastAdded.
    small.count = kMaxListElements;  // pretend it is full
    int v = 1;
    EXPECT_EQ(AddNode(1, 0, &small, &v), 0);
    EXPECT_EQ(small.head, nullptr);
    EXPECT_EQ(small.lastAdded, nullptr);
}

}  // namespace
}  // namespace orv
