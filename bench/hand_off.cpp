// LIBS: orv_core
// Cost of the thread hand-offs: a ring queue write+read and a pool list take+return per
// record, against the same copies into a plain unlocked ring as the baseline; and the cost of
// one log line. Prints each figure, the baseline and the ratio.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/logs.h"
#include "core/pools.h"

namespace {

struct Record {
    unsigned char bytes[156];  // the size of a cue record
};

template <typename F>
double NanosecondsPer(int n, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f(i);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / n;
}

volatile unsigned char gSink;

}  // namespace

int main() {
    using namespace orv;
    constexpr int kRounds = 2000000;
    Record in{};
    Record out{};

    // Baseline: the same two copies into a plain ring with no lock.
    static Record plain[400];
    int w = 0, r = 0;
    const double baseline = NanosecondsPer(kRounds, [&](int i) {
        in.bytes[0] = static_cast<unsigned char>(i);
        std::memcpy(&plain[w], &in, sizeof in);
        w = (w + 1) % 400;
        std::memcpy(&out, &plain[r], sizeof out);
        r = (r + 1) % 400;
        gSink = out.bytes[0];
    });

    CIRCULAR_QUEUE ring{400, sizeof(Record)};
    InitQueue(&ring);
    const double ringNs = NanosecondsPer(kRounds, [&](int i) {
        in.bytes[0] = static_cast<unsigned char>(i);
        Queue(&ring, &in);
        DeQueue(&ring, &out);
        gSink = out.bytes[0];
    });

    SLINKEDLIST pool{sizeof(Record), 50};
    CreateSLinkedList(&pool);
    const double poolNs = NanosecondsPer(kRounds, [&](int i) {
        in.bytes[0] = static_cast<unsigned char>(i);
        MakeFreeNodeActive(&pool, &in);
        TakeFirstActiveSNode(&pool, &out);
        gSink = out.bytes[0];
    });

    const double logNs = NanosecondsPer(200000, [](int i) { printToLog(kLogWrite, kLogJS, 0, 0, "bench line %d", i); });

    std::printf("baseline (unlocked ring copy in+out): %.1f ns/record\n", baseline);
    std::printf("ring queue Queue+DeQueue:             %.1f ns/record  ratio %.2f\n", ringNs, ringNs / baseline);
    std::printf("pool list take+return:                %.1f ns/record  ratio %.2f\n", poolNs, poolNs / baseline);
    std::printf("printToLog to a ring log:             %.1f ns/line\n", logNs);
    return 0;
}
