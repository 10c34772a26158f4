// The render task and the movie thread of the running program, each on a thread of its own as the
// program runs them headless, while layers keep loading and switching movies of different sizes,
// a still, a live input, another layer's picture and a missing file. The layers' movies pass
// between the two threads on every switch; the TSan build runs this test to show those hand-offs
// are race-free.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "engine/texture_load.h"
#include "program_media_server.h"

namespace {

using namespace orv;

constexpr int kLayers = 4;
constexpr int kLibrary = 1;

class ProgramMovieThreadsGl : public orvtest::ProgramMediaServer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramMediaServer::SetUp());
        // Two movies of different sizes and codecs and a still.
        orvtest::MovieSpec small;
        small.frames = 20;
        orvtest::MovieSpec wide;
        wide.codec = "h264";
        wide.width = 96;
        wide.height = 32;
        wide.frames = 20;
        orvtest::MovieSpec still;
        still.codec = "png";
        still.frames = 1;
        still.width = 40;
        still.height = 30;
        ASSERT_NO_FATAL_FAILURE(AddMovie(1, "small", small));
        ASSERT_NO_FATAL_FAILURE(AddMovie(2, "wide", wide));
        ASSERT_NO_FATAL_FAILURE(AddMovie(3, "still", still));
        ASSERT_NO_FATAL_FAILURE(StartMediaServer(kLayers));
    }
};

TEST_F(ProgramMovieThreadsGl, LayersSwitchMoviesWhileTheRenderTaskDrawsThem) {
    for (int layer = 0; layer < kLayers; ++layer) {
        Set(layer, kParamIntensity, 1.0f);
        Set(layer, kParamSize, 1.0f);
        Set(layer, kParamPlayMode, 2.0f);  // looping forward
        Show(layer, kLibrary, 1);
    }
    ASSERT_TRUE(RenderFrames(3, 20.0)) << "the render task draws on its own thread";
    // Sources a layer switches between: each movie size, the still, a live input, another layer's
    // picture and a file the library does not have.
    struct Source {
        int library, file;
    };
    const Source sources[] = {{kLibrary, 1}, {kLibrary, 2}, {kLibrary, 3}, {255, 0}, {254, 1}, {254, 2}, {kLibrary, 9}};
    std::mt19937 random(16);
    for (int step = 0; step < 60; ++step) {
        const int layer = static_cast<int>(random() % kLayers);
        const Source& s = sources[random() % std::size(sources)];
        Show(layer, s.library, s.file);
        // Now and then the same again and back, within one frame.
        if (step % 7 == 0) Show(layer, kLibrary, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(step % 3 == 0 ? 1 : 25));
    }
    // Every layer ends on a movie: each loads it and plays (its textures rotate).
    for (int layer = 0; layer < kLayers; ++layer) Show(layer, kLibrary, layer % 2 == 0 ? 1 : 2);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int layer = 0; layer < kLayers; ++layer) {
        const ONEGLMOVIE* m = GetGLMovie(layer);
        const int32_t key = (kLibrary << 16) | (layer % 2 == 0 ? 1 : 2);
        while ((m->loadedMovieKey.load() != key || m->frameCount.load() != 20 || m->textureLoadState.load() == kBlack) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(m->loadedMovieKey.load(), key) << "layer " << layer;
        EXPECT_EQ(m->frameCount.load(), 20) << "layer " << layer;
        EXPECT_NE(m->textureLoadState.load(), kBlack) << "layer " << layer;
    }
    const int32_t played = GetGLMovie(0)->playedFrames.load();
    ASSERT_TRUE(RenderFrames(10, 30.0));
    EXPECT_GT(GetGLMovie(0)->playedFrames.load(), played) << "the movie plays on";
}

// The process's threads by scheduling: (policy, real-time priority) -> how many, with the
// names of the real-time ones, read from the kernel's view of each thread.
struct ThreadSchedules {
    std::map<std::pair<int, int>, int> count;
    std::string realTimeNames;  // " tid (name)@priority" of each thread not time-shared
};
ThreadSchedules ReadThreadSchedules() {
    ThreadSchedules out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;  // the thread has ended
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        std::string field;
        int policy = -1, rtPriority = -1;
        // After the name come fields 3 onwards; the real-time priority is field 40, the policy 41.
        for (int n = 3; n <= 41 && fields >> field; ++n) {
            if (n == 40) rtPriority = std::stoi(field);
            if (n == 41) policy = std::stoi(field);
        }
        if (policy < 0) continue;
        ++out.count[{policy, rtPriority}];
        if (policy != 0) out.realTimeNames += " " + line.substr(0, close + 1) + "@" + std::to_string(rtPriority);
    }
    return out;
}

// The movie thread and the render task run at real-time priority where the system grants it; the
// threads they start do not: the movies' decoding pipelines and the decoders' own worker threads
// (a dozen busy real-time threads per movie would leave the menus and the network inputs almost
// no processor), nor the remote machines' port that the render task opens.
TEST_F(ProgramMovieThreadsGl, ThreadsTheRenderTaskAndTheMovieThreadStartRunAtNormalPriority) {
    for (int layer = 0; layer < kLayers; ++layer) {
        Set(layer, kParamIntensity, 1.0f);
        Set(layer, kParamPlayMode, 2.0f);  // looping forward
        Show(layer, kLibrary, layer % 2 == 0 ? 1 : 2);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int layer = 0; layer < kLayers; ++layer)
        while (GetGLMovie(layer)->playedFrames.load() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int layer = 0; layer < kLayers; ++layer)
        ASSERT_GE(GetGLMovie(layer)->playedFrames.load(), 3) << "layer " << layer << " plays";
    const ThreadSchedules schedules = ReadThreadSchedules();
    constexpr int kFifo = 1, kMovieThread = 39, kRenderTask = 40;
    if (schedules.count.count({kFifo, kMovieThread}) == 0)
        GTEST_SKIP() << "the system does not grant real-time priority here";
    EXPECT_EQ(schedules.count.at({kFifo, kMovieThread}), 1)
        << "only the movie thread runs at its priority; real-time threads:" << schedules.realTimeNames;
    EXPECT_EQ(schedules.count.count({kFifo, kRenderTask}) ? schedules.count.at({kFifo, kRenderTask}) : 0, 1)
        << "only the render task runs at its priority; real-time threads:" << schedules.realTimeNames;
}

}  // namespace
