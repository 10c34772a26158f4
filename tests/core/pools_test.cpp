#include "core/pools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace orv {
namespace {

struct Cue {
    int32_t time;
    int32_t serial;
};

int16_t CompareCueTimes(const void* a, const void* b) {
    const int32_t ta = static_cast<const Cue*>(a)->time;
    const int32_t tb = static_cast<const Cue*>(b)->time;
    return static_cast<int16_t>(ta < tb ? -1 : (ta > tb ? 1 : 0));
}

std::vector<int32_t> Serials(SLINKEDLIST& list) {
    std::vector<int32_t> out;
    for (SLISTNODE* n = list.activeHead; n; n = n->next)
        out.push_back(reinterpret_cast<Cue*>(n->element())->serial);
    return out;
}

TEST(PoolListTest, CapacityIsFixedAndNodesReturnToThePool) {
    SLINKEDLIST list{sizeof(Cue), 3};
    Cue c{0, 1};
    EXPECT_EQ(MakeFreeNodeActive(&list, &c), nullptr) << "nothing is taken before creation";
    EXPECT_FALSE(IsSLinkedListInitialised(&list));
    CreateSLinkedList(&list);
    EXPECT_TRUE(IsSLinkedListInitialised(&list));
    for (int i = 1; i <= 3; ++i) {
        c.serial = i;
        void* stored = MakeFreeNodeActive(&list, &c);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::memcmp(stored, &c, sizeof c), 0);
    }
    c.serial = 4;
    EXPECT_EQ(MakeFreeNodeActive(&list, &c), nullptr);
    EXPECT_EQ(Serials(list), (std::vector<int32_t>{1, 2, 3})) << "the default compare keeps arrival order";

    RemoveFirstActiveSNode(&list);
    EXPECT_NE(MakeFreeNodeActive(&list, &c), nullptr);
    EXPECT_EQ(Serials(list), (std::vector<int32_t>{2, 3, 4}));

    // A second creation must not reset the list.
    CreateSLinkedList(&list);
    EXPECT_EQ(Serials(list), (std::vector<int32_t>{2, 3, 4}));

    // A null source gives a zeroed element.
    RemoveFirstActiveSNode(&list);
    auto* zeroed = static_cast<Cue*>(MakeFreeNodeActive(&list, nullptr));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed->time, 0);
    EXPECT_EQ(zeroed->serial, 0);
}

TEST(PoolListTest, SortedByCompareWithEqualsInArrivalOrder) {
    SLINKEDLIST list{sizeof(Cue), 8, CompareCueTimes};
    CreateSLinkedList(&list);
    const Cue cues[] = {{30, 1}, {10, 2}, {30, 3}, {20, 4}, {10, 5}};
    for (const Cue& c : cues)
        MakeFreeNodeActive(&list, &c);
    EXPECT_EQ(Serials(list), (std::vector<int32_t>{2, 5, 4, 1, 3}));

    // Remove a middle node and the head by their predecessors.
    SLISTNODE* second = list.activeHead->next;
    SLISTNODE* after = RemoveActiveSNode(&list, second, second->next);  // serial 4
    EXPECT_EQ(reinterpret_cast<Cue*>(after->element())->serial, 1);
    RemoveActiveSNode(&list, nullptr, list.activeHead);
    EXPECT_EQ(Serials(list), (std::vector<int32_t>{5, 1, 3}));
    EXPECT_EQ(RemoveActiveSNode(&list, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetActiveSNodeCount(&list), 3);

    // The walk removes what the visitor asks for and keeps the rest.
    WalkActiveSNodes(&list, [](void* e) { return static_cast<Cue*>(e)->time == 30 ? SWalk::remove : SWalk::keep; });
    EXPECT_EQ(Serials(list), (std::vector<int32_t>{5}));
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(MakeFreeNodeActive(&list, &cues[0]), nullptr) << "every removed node went back to the pool";
    EXPECT_EQ(MakeFreeNodeActive(&list, &cues[0]), nullptr);
}

TEST(PoolListTest, OwnerStorageIsUsedAndCleared) {
    alignas(std::max_align_t) static unsigned char storage[2 * SListNodeSize(sizeof(Cue))];
    std::memset(storage, 0xAB, sizeof storage);
    SLINKEDLIST list{sizeof(Cue), 2};
    list.freeList = reinterpret_cast<SLISTNODE*>(storage);
    CreateSLinkedList(&list);
    EXPECT_FALSE(list.pool) << "no pool of our own when the owner brings storage";
    auto* a = static_cast<unsigned char*>(MakeFreeNodeActive(&list, nullptr));
    auto* b = static_cast<unsigned char*>(MakeFreeNodeActive(&list, nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GE(a, storage);
    EXPECT_LT(b, storage + sizeof storage);
    EXPECT_EQ(MakeFreeNodeActive(&list, nullptr), nullptr);
}

TEST(RingQueueTest, OrderEmptyAndOverflow) {
    CIRCULAR_QUEUE q{4, sizeof(int32_t)};
    int32_t v = 0;
    EXPECT_EQ(Queue(&q, &v), 0) << "a queue never initialised ignores writes";
    EXPECT_EQ(DeQueue(&q, &v), 0);
    EXPECT_EQ(q.count, 0u);

    ASSERT_EQ(InitQueue(&q), &q);
    for (int32_t i = 1; i <= 3; ++i)
        Queue(&q, &i);
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(DeQueue(&q, &v), 1);
        EXPECT_EQ(v, i);
    }
    EXPECT_EQ(DeQueue(&q, &v), 0);

    // Exactly a full ring ahead: the read position is caught up, so it reads as empty.
    for (int32_t i = 10; i < 14; ++i)
        Queue(&q, &i);
    EXPECT_EQ(DeQueue(&q, &v), 0);
    EXPECT_EQ(q.count, 4u);

    // One more: read from the old read position on, the newest write first.
    int32_t w = 14;
    Queue(&q, &w);
    ASSERT_EQ(DeQueue(&q, &v), 1);
    EXPECT_EQ(v, 14);
    EXPECT_EQ(DeQueue(&q, &v), 0);
}

TEST(RingQueueTest, NewestFirstWalkAndClear) {
    CIRCULAR_QUEUE q{4, sizeof(int32_t)};
    EXPECT_EQ(InitQueueTestInit(&q, 4, sizeof(int32_t)), 1);
    for (int32_t i = 1; i <= 6; ++i)
        Queue(&q, &i);
    EXPECT_EQ(GetQueueCount(&q), 4u);
    std::vector<int32_t> newest;
    int32_t v = 0;
    for (uint32_t n = 0; CopyNewestQueueRecord(&q, n, &v); ++n)
        newest.push_back(v);
    EXPECT_EQ(newest, (std::vector<int32_t>{6, 5, 4, 3}));

    ClearQueue(&q);
    EXPECT_EQ(GetQueueCount(&q), 0u);
    EXPECT_EQ(DeQueue(&q, &v), 0);
    EXPECT_FALSE(CopyNewestQueueRecord(&q, 0, &v));

    // A second init keeps the buffer and the positions.
    Queue(&q, &v);
    unsigned char* buffer = q.buffer.get();
    EXPECT_EQ(InitQueue(&q), &q);
    EXPECT_EQ(InitQueueTestInit(&q, 99, 1), 1);
    EXPECT_EQ(q.buffer.get(), buffer);
    EXPECT_EQ(q.capacity, 4);
    EXPECT_EQ(DeQueue(&q, &v), 1);

    CIRCULAR_QUEUE bad{0, 4};
    EXPECT_EQ(InitQueue(&bad), nullptr) << "a ring without capacity cannot be made";
}

// Producers and a consumer on one pool list and one ring at the same time, as the real-time
// tick and the main thread use them. Under ThreadSanitizer this shows the hand-off is clean;
// everywhere it shows nothing is duplicated, torn or lost except what a full pool drops.
TEST(HandOffStressTest, PoolListManyProducersOneConsumer) {
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 20000;
    SLINKEDLIST list{sizeof(Cue), 64};
    CreateSLinkedList(&list);

    std::atomic<int> producersDone{0};
    std::atomic<int> accepted{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                Cue c{p, i};
                while (MakeFreeNodeActive(&list, &c) == nullptr)
                    std::this_thread::yield();  // full pool: this test wants every cue through
                accepted.fetch_add(1);
            }
            producersDone.fetch_add(1);
        });
    }
    std::vector<int> nextExpected(kProducers, 0);
    int received = 0;
    bool inOrder = true;
    Cue c{};
    while (true) {
        if (TakeFirstActiveSNode(&list, &c)) {
            ++received;
            if (c.time < 0 || c.time >= kProducers || c.serial != nextExpected[c.time]) {
                inOrder = false;
            } else {
                ++nextExpected[c.time];
            }
        } else if (producersDone.load() == kProducers && GetActiveSNodeCount(&list) == 0) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : producers)
        t.join();
    EXPECT_TRUE(inOrder) << "each producer's cues come out in the order it queued them";
    EXPECT_EQ(received, kProducers * kPerProducer);
    EXPECT_EQ(accepted.load(), received);
}

TEST(HandOffStressTest, RingSeveralWritersOneReader) {
    struct Record {
        int32_t writer;
        int32_t serial;
        int32_t check;  // writer ^ serial: a torn record shows here
    };
    constexpr int kWriters = 3;
    constexpr int kPerWriter = 30000;
    CIRCULAR_QUEUE q{400, sizeof(Record)};
    ASSERT_NE(InitQueue(&q), nullptr);

    std::atomic<int> done{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kPerWriter; ++i) {
                Record r{w, i, w ^ i};
                Queue(&q, &r);
            }
            done.fetch_add(1);
        });
    }
    std::vector<int> last(kWriters, -1);
    bool clean = true;
    int received = 0;
    Record r{};
    while (true) {
        if (DeQueue(&q, &r)) {
            ++received;
            if (r.writer < 0 || r.writer >= kWriters || (r.writer ^ r.serial) != r.check)
                clean = false;
            else
                last[r.writer] = r.serial;
        } else if (done.load() == kWriters) {
            break;  // empty after every writer finished: nothing more comes
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : writers)
        t.join();
    EXPECT_TRUE(clean) << "no record is torn";
    // How many arrive depends on how far the writers got ahead (a reader a whole ring behind
    // loses what it had not read), so only the bounds are fixed.
    EXPECT_LE(received, kWriters * kPerWriter) << "never more records out than went in";
    EXPECT_LE(GetQueueCount(&q), 400u);
    // The ring is still sound afterwards: one more record goes through on its own.
    Record marker{7, 7, 0};
    Queue(&q, &marker);
    ASSERT_EQ(DeQueue(&q, &r), 1);
    EXPECT_EQ(r.writer, 7);
    EXPECT_EQ(DeQueue(&q, &r), 0);
}

}  // namespace
}  // namespace orv
