// LIBS: orv_sequencer
// Cue dispatch delay on the real clock, and show load/save time.
//
// A list of 10,000 cues plays on the real-time tick (the device framework's 8/8/9 ms tick,
// play bar every third). A recording device stamps each cue when it is sent; the delay is the
// stamp minus the moment the cue was due (start + cue time). Cue times lie on play-bar ticks
// (multiples of 25 ms) and at most 9 fall on one tick, so the figure is the engine's own
// latency, not the 25 ms granularity of the play bar or its per-tick budget. The schedule is
// anchored at the earliest dispatch (no cue can leave before its deadline). Run alone, then
// with every core kept busy, and while another thread writes a 100,000-cue show over and over.
// Then a show of 100,000 cues is saved and loaded.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "devices/framework/device_table.h"
#include "devices/framework/realtime.h"
#include "devices/framework/services.h"
#include "platform/threads/threads.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/playbar.h"
#include "sequencer/register.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/tracklist.h"

using namespace orv;

namespace {

constexpr int kCues = 10000;
constexpr int kPlayBarTicks = 1200;  // 30 s
constexpr short kDevice = 40;

std::vector<int64_t> gStamps;  // monotonic ns per cue (Data1 = index)
std::atomic<int> gFired{0};
std::atomic<int64_t> gFirstPlayBarTick{0};

// The device's real-time work, which the sequencer's play-bar tick gives every device once per
// tick: notes when the first tick ran.
short NoteFirstPlayBarTick() {
    int64_t expected = 0;
    gFirstPlayBarTick.compare_exchange_strong(expected, platform::SystemMonotonicClock().Now());
    return 0;
}

short Stamp(THE_SEQ_CUE* cue) {
    const auto now = platform::SystemMonotonicClock().Now();
    const int i = static_cast<uint16_t>(cue->Data1) | (cue->Data2 << 16);
    if (i >= 0 && i < kCues)
        gStamps[static_cast<size_t>(i)] = now;
    gFired.fetch_add(1);
    return 1;
}

struct Figures {
    double median, p99, max;
};

// Four stopped lists of 25,000 cues each: the show that is saved.
void AddBigLists() {
    for (int l = 0; l < 4; ++l) {
        TRACK_DEF* list = CreateTrack(0, "Part");
        for (int i = 0; i < 25000; ++i) {
            THE_SEQ_CUE cue{};
            cue.DeviceType = kDevice;
            cue.Command = 1;
            cue.Data1 = static_cast<int16_t>(i);
            cue.CueStart = TicksToTime(i * 3);
            cue.Comment = const_cast<char*>("Cue comment, with a comma");
            SeqLock lock(SequencerMutex());
            AddNode(2, 1, list->Cues, &cue, list->Cues->lastAdded);
        }
    }
}

Figures PlayOnce(bool savingMeanwhile = false) {
    ClearTrackListForTests();
    if (savingMeanwhile)
        AddBigLists();
    TRACK_DEF* list = CreateTrack(0, "Bench");
    std::vector<int64_t> dueTicks(kCues);
    for (int i = 0; i < kCues; ++i) {
        const int64_t playBarTick = 1 + static_cast<int64_t>(i) * (kPlayBarTicks - 1) / kCues;
        dueTicks[static_cast<size_t>(i)] = playBarTick * 3;
        THE_SEQ_CUE cue{};
        cue.DeviceType = kDevice;
        cue.Command = 1;
        cue.Data1 = static_cast<int16_t>(i & 0xFFFF);
        cue.Data2 = static_cast<int16_t>(i >> 16);
        cue.CueStart = TicksToTime(playBarTick * 3);
        SeqLock lock(SequencerMutex());
        AddNode(1, 0, list->Cues, &cue);
    }
    gStamps.assign(kCues, 0);
    gFired = 0;
    StartSequence(list);
    ResetRealTimeForTests();  // the first tick is a play-bar tick
    gFirstPlayBarTick = 0;
    InitRealTimeProcess();
    std::atomic<bool> playing{true};
    int saves = 0;
    std::thread saver;
    if (savingMeanwhile)
        saver = std::thread([&playing, &saves] {
            while (playing.load()) {
                const std::string text = ShowText();
                saves += text.empty() ? 0 : 1;
            }
        });
    while (gFired.load() < kCues)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    playing = false;
    if (saver.joinable())
        saver.join();
    StopRealTimeProcess();
    if (savingMeanwhile)
        std::printf("  (%d whole-show writes of 100,000 cues ran meanwhile)\n", saves);
    // The tick wakes at absolute deadlines 25 ms apart, so no cue can go out before its
    // deadline: the earliest dispatch relative to its cue time anchors the schedule (the tick
    // thread's own start-up is not the engine's latency).
    int64_t start = gFirstPlayBarTick.load() - 25'000'000;
    for (int i = 0; i < kCues; ++i)
        start = std::min(start, gStamps[static_cast<size_t>(i)] - dueTicks[static_cast<size_t>(i)] * 1'000'000'000 / 120);
    std::vector<double> delays;
    delays.reserve(kCues);
    for (int i = 0; i < kCues; ++i) {
        const int64_t due = start + dueTicks[static_cast<size_t>(i)] * 1'000'000'000 / 120;
        delays.push_back(static_cast<double>(gStamps[static_cast<size_t>(i)] - due) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    return {delays[delays.size() / 2], delays[delays.size() * 99 / 100], delays.back()};
}

void Print(const char* what, const Figures& f, double target) {
    std::printf("%-28s median %7.3f ms  p99 %7.3f ms  max %7.3f ms  | baseline (target p99) %5.1f ms  ratio %.3f\n",
                what, f.median, f.p99, f.max, target, f.p99 / target);
}

}  // namespace

int main() {
    InitDeviceList();
    CONTROL_DEVICE recorder{};
    recorder.ControlOut = Stamp;
    recorder.RealTimeProcess = NoteFirstPlayBarTick;
    recorder.commandCount = 2;
    RegisterDevice(kDevice, &recorder, 0);
    RegisterSequencer();
    CreateCueManagementBuffers();

    std::printf("cue dispatch delay, %d cues over %d play-bar ticks (%.0f s) on the real clock\n", kCues,
                kPlayBarTicks, kPlayBarTicks * 0.025);
    Print("idle", PlayOnce(), 2.0);
    RegisterLoadSaveDataList(GetTheTrackList());
    Print("while the show is saved", PlayOnce(true), 25.0);

    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        load.emplace_back([&busy] {
            volatile uint64_t x = 0;
            while (busy.load(std::memory_order_relaxed))
                x = x * 6364136223846793005ULL + 1;
        });
    char label[64];
    std::snprintf(label, sizeof label, "all %u cores loaded", cores);
    Print(label, PlayOnce(), 25.0);
    busy = false;
    for (std::thread& t : load)
        t.join();

    // Show of 100,000 cues: 4 lists of 25,000.
    ClearTrackListForTests();
    AddBigLists();
    const std::string folder = std::filesystem::temp_directory_path() / "orv-bench-cues";
    std::filesystem::create_directories(folder);
    const FILE_SPEC spec = FileSpecFromPath(folder + "/bench.show");
    auto t0 = std::chrono::steady_clock::now();
    const bool saved = SaveShowFSSpec(&spec);
    auto t1 = std::chrono::steady_clock::now();
    ClearTrackListForTests();
    LINKEDLIST* registry[1] = {nullptr};
    const bool loaded = DoLoadFileFSSpec(0, &spec, 1, registry);
    auto t2 = std::chrono::steady_clock::now();
    int count = 0;
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
        count += GetLinkedListElementCount(NodeTrack(n)->Cues);
    const double saveMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double loadMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::printf("show of 100,000 cues (%ju bytes): save %.1f ms%s, load %.1f ms%s (%d cues back) | baseline 1000 ms  "
                "ratios %.3f / %.3f\n",
                static_cast<uintmax_t>(std::filesystem::file_size(spec.path())), saveMs, saved ? "" : " FAILED", loadMs,
                loaded ? "" : " FAILED", count, saveMs / 1000.0, loadMs / 1000.0);
    std::filesystem::remove_all(folder);
    return 0;
}
