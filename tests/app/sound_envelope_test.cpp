// The timeline's sound button as the program wires it: a chosen movie's sound becomes the cue
// list's envelope, two level bytes a tick; a movie without sound or a cancelled choice leaves the
// list as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/wiring.h"
#include "sequencer/seams.h"
#include "sequencer/track.h"
#include "shell/filedialogs.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;

std::string gChosen;
bool Choose(FileDialogKind, std::string* path) {
    if (gChosen.empty()) return false;
    *path = gChosen;
    return true;
}

TEST(SoundEnvelope, TheSoundButtonLoadsAChosenMoviesEnvelope) {
    if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg to make the movies";
    WireProgram(WiringOptions{false});
    SetFileDialogScript(Choose);
    orvtest::TempDir dir;
    auto movie = [&](const char* name, bool audio, int tone) {
        orvtest::MovieSpec spec;
        spec.frames = 60;  // two seconds
        spec.audio = audio;
        spec.toneHz = tone;
        const auto path = dir.path() / name;
        std::string log;
        EXPECT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
        return path.string();
    };
    struct Case {
        const char* what;
        std::string path;  // empty: the chooser is cancelled
        bool loaded;
        bool loud;  // a tone swings far from the zero line; silence stays on it
    };
    const Case cases[] = {
        {"tone", movie("tone.mov", true, 440), true, true},
        {"silence", movie("silent.mov", true, 0), true, false},
        {"no sound track", movie("mute.mov", false, 0), false, false},
        {"cancelled", "", false, false},
    };
    for (const Case& c : cases) {
        TRACK_DEF list{};
        gChosen = c.path;
        EXPECT_EQ(ClockSeam().LoadMovieEnvelopeIntoTrack(&list), c.loaded) << c.what;
        if (!c.loaded) {
            EXPECT_EQ(list.Envelope, nullptr) << c.what;
            EXPECT_EQ(list.EnvelopeCount, 0) << c.what;
            continue;
        }
        ASSERT_NE(list.Envelope, nullptr) << c.what;
        EXPECT_NEAR(list.EnvelopeCount, 240, 3) << c.what << ": two seconds at 120 ticks a second";
        const int middle = list.EnvelopeCount / 2;
        const uint8_t high = list.Envelope[middle * 2], low = list.Envelope[middle * 2 + 1];
        EXPECT_GE(high, low) << c.what << ": the loudest level comes first";
        if (c.loud) {
            // The generated tone has an amplitude of 1/8: about 16 levels either side of 128.
            EXPECT_NEAR(high, 144, 2) << c.what;
            EXPECT_NEAR(low, 112, 2) << c.what;
        } else {
            EXPECT_EQ(high, 128) << c.what;
            EXPECT_EQ(low, 128) << c.what;
        }
        std::free(list.Envelope);
    }
    SetFileDialogScript(nullptr);
}

}  // namespace
