// LINKEDLIST, the general container: a doubly linked list of fixed-size elements copied in by
// value, kept sorted by the owner's compare function (or in insertion order), with the owner's
// delete function freeing what an element owns and the owner's numbered-message function
// through which the list, the show file and the list panes talk to the owner. The header also
// remembers the top row a list pane shows, so scrolling state lives with the list.
//
// Threads: lists belong to the main thread. A list that the real-time tick or another task
// reads is not changed while that runs; its owner arranges this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// List flags.
enum : int16_t {
    kListSubLists = 1,         // each element owns a sub-list (its nodes are the sub-elements)
    kListOwnerSubElements = 2, // the owner enumerates each element's sub-elements itself
    kListUnsorted = 4,         // new elements go to the end whatever the compare function says
    kListExtraRecords = 0x20,  // the owner writes extra records of its own per element
    kListOwnerDecides = 0x40   // message 1 says whether an element is written; message 20 may veto a deletion
};

// Messages to the owner's messages function (message, text argument, element argument).
// Messages 11, 12 and 20 come from this module; the others from the show-file writer and
// reader and from the list panes.
enum : int16_t {
    kListMsgElementText = 1,      // text: line buffer; element: the element -> its show-file line
    kListMsgDisplayText = 2,      // text: buffer; element: the element -> its display text
    kListMsgParseElement = 3,     // text: the line after "["; element: the list -> make an element
    kListMsgSectionName = 4,      // text: name buffer (first byte cleared) -> the section name
    kListMsgParseSubElement = 5,  // text: the line after "@"
    kListMsgSubElementText = 6,   // text: buffer, cleared; element: the sub-element (or none)
    kListMsgSubDisplayText = 7,   // text: buffer; element: the sub-element
    kListMsgElementEnd = 8,       // the "]" line: the current element is complete
    kListMsgNextSubElement = 9,
    kListMsgSelectElement = 10,
    kListMsgDeepCopy = 11,        // text: the source element; element: the new element
    kListMsgCountChanged = 12,    // the element count (or order) changed
    kListMsgLoadEnded = 13,
    kListMsgLoadBegins = 14,
    kListMsgRewindExtras = 16,
    kListMsgMoreExtras = 17,
    kListMsgExtraText = 18,
    kListMsgParseExtra = 19,
    kListMsgMayDelete = 20        // text: the element; a non-zero answer keeps it
};

// Sizes of the buffers the show-file writer and reader pass in the text argument.
inline constexpr std::size_t kListLineBufferSize = 10000;
inline constexpr std::size_t kListSectionNameSize = 256;

// A node: next, previous, then the element (element-size bytes, copied by value).
struct LISTNODE {
    LISTNODE* next = nullptr;
    LISTNODE* prev = nullptr;

    void* element() { return reinterpret_cast<unsigned char*>(this) + sizeof(LISTNODE); }
    const void* element() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(LISTNODE); }
};

using ListCompareProc = int16_t (*)(const void* a, const void* b);  // three-way
using ListDeleteProc = void (*)(void* element);                     // frees what the element owns
using ListMessagesProc = int16_t (*)(int16_t message, char* text, void* element);

// Usually a static record of its owner:
//   LINKEDLIST TheTrackList{0, sizeof(TRACK_DEF), CompareTracks, DeleteTrack, TrackMessages};
struct LINKEDLIST {
    int16_t flags = 0;
    int16_t elementSize = 0;
    ListCompareProc compare = nullptr;
    ListDeleteProc deleteProc = nullptr;
    ListMessagesProc messages = nullptr;
    LISTNODE* head = nullptr;
    LISTNODE* topRow = nullptr;     // first node a list pane shows; none stands for the head
    LISTNODE* lastAdded = nullptr;  // the node made by the most recent AddNode
    int16_t count = 0;
};

// Lists hold at most this many elements (16-bit count).
inline constexpr int16_t kMaxListElements = 32767;

// Sends a message to the list's owner; 0 when the list or its messages function is none.
int16_t SendListMessage(LINKEDLIST* list, int16_t message, char* text, void* element);

// Adding, moving, removing.

// Allocates a zeroed node, makes it the last added node, copies element-size bytes from
// source (when given), sends message 11 when deepCopy's low 16 bits are non-zero, counts it,
// sends message 12, then links it by mode: 0 sorted insert; 1 after the last node (sorted
// insert into an empty list); 2 after `after`, or at the head when after is none; 3 not at
// all (the caller fills the element through lastAdded and links it with InsertNode).
// Answers 1 when added, 0 when no node was made (allocation failure: the out-of-memory
// warning is set; or the list is full) and the last added node becomes none.
int16_t AddNode(int16_t mode, long deepCopy, LINKEDLIST* list, const void* source, LISTNODE* after = nullptr);

// Sorted insert of a detached node (count unchanged): before the first element e with
// compare(e, new) > 0, else at the end; unsorted lists append. Equal elements keep their
// insertion order.
void InsertNode(LINKEDLIST* list, LISTNODE* node);
// Links a detached node after `after`, or at the head when after is none (count unchanged).
void AddAfterNode(LINKEDLIST* list, LISTNODE* node, LISTNODE* after);
// Unlinks node (count unchanged, node kept). When it is the top display row, the top row
// moves to the next node, or to the previous one when there is no next.
void CutTheNodeFromList(LINKEDLIST* list, LISTNODE* node);
// Unlinks, calls the delete function, frees the node and counts it out. With flag 0x40 the
// owner may refuse through message 20: then 0 and nothing changes. No message 12.
int16_t DeleteListNode(LINKEDLIST* list, LISTNODE* node);
// Sends message 12 and deletes every node. Elements whose deletion the owner refuses stay in
// the list (nothing is lost); the top row goes back to the head and the last added node is
// cleared.
LINKEDLIST* DeleteAllListElements(LINKEDLIST* list);
// Unlinks node from source (when given: count - 1, message 12) and inserts it sorted into
// destination (when given: count + 1, message 12). With no destination it stays detached.
void MoveNode(LINKEDLIST* destination, LINKEDLIST* source, LISTNODE* node);
// AddNode(0, deep copy, destination, element of node) when destination is given.
void CopyNode(LINKEDLIST* destination, LINKEDLIST* source, LISTNODE* node);
// In a sorted list, when node is out of order with a neighbour, cuts it and inserts it again
// from the head. True when it moved.
bool ResortListNode(LINKEDLIST* list, LISTNODE* node);
// Re-inserts every node in its current order (a stable insertion sort); top row and count
// unchanged.
void ResortLinkedList(LINKEDLIST* list);

// Walking.
LISTNODE* GetFirstNode(const LINKEDLIST* list);
LISTNODE* GetNextNode(const LISTNODE* node);
LISTNODE* GetPriorNode(const LISTNODE* node);
int16_t GetLinkedListElementCount(const LINKEDLIST* list);
// The top display row; when none, the head becomes it first.
LISTNODE* GetListTopNode(LINKEDLIST* list);
// The last node, walking from the top display row.
LISTNODE* GetLastNode(const LINKEDLIST* list);
// 1-based position of node; 0 for none; the number of nodes walked when it is not linked.
int16_t GetListNodeIndex(const LINKEDLIST* list, const LISTNODE* node);

// Display rows (list panes).
void SetTopRowToListHead(LINKEDLIST* list);
// 1-based position of the top display row (1 when there is none).
int16_t FindElementTopRowIndex(const LINKEDLIST* list);
// 0 when node is among `rows` rows shown from the top row (row = its 1-based display row);
// 1 otherwise: mode 1 sets row 0, mode 2 makes node the top row and sets row 1, other modes
// set row to the rows walked. A none list answers 1 and leaves row; a none node, an empty
// list or rows <= 0 answer 1 with row 0.
int16_t FindNodeForDisplay(int16_t mode, LINKEDLIST* list, LISTNODE* node, int16_t rows, int16_t* row);
// Moves the top row by delta rows (up: not past the head; down: only while a node exists below
// the `rows`-row window) and answers topIndex plus the rows moved. With testOnly nothing
// moves and the answer is 1 when the top row would move, else 0. A none list answers 0.
int32_t ScrollLinkedList(bool testOnly, LINKEDLIST* list, int32_t topIndex, int32_t rows, int32_t delta);

}  // namespace orv
