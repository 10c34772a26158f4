// The media devices and the movie players as the program starts them, for the tests of the players,
// their stage windows and the media devices' cue cells on the offscreen toolkit: the registration,
// the players' panel with its players, cues sent as the tick sends them, and a counting movie.
// Header only; for tests that link the media devices, the device framework, the sequencer and the
// shell.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "devices/media/register.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace orvtest {

// The shell, the sequencer, the device framework and the media devices registered as the program
// registers them, on fresh settings and an empty device list.
inline void RegisterMediaDevicesAsTheProgramDoes() {
    orv::RegisterShell();
    ResetFramework();
    orv::LoadPreferencesFile(orv::kPrefsSettings);
    StartTheSequencer();
    orv::RegisterDeviceFramework();
    orv::InitDeviceList();
    orv::PanelKinds().Clear();
    orv::RegisterMediaDevices();
}

// What RegisterMediaDevicesAsTheProgramDoes registered, let go again.
inline void UnregisterMediaDevices() {
    orv::PanelKinds().Clear();
    StopTheSequencer();
    ResetFramework();
}

// The movie players' panel made and `players` players started, as the program's panel set-up
// makes them (the demo folder enables two). Call it under ASSERT_NO_FATAL_FAILURE.
inline void StartMoviePlayers(int players) {
    const orv::PanelKindRow* movies = orv::PanelKinds().Find(orv::kPanelMovie);
    ASSERT_NE(movies, nullptr);
    movies->make();
    ASSERT_EQ(orv::SetNumberControlPanelDevices(orv::kMoviePanelKind, players), 1);
    orv::InitMoviesDevice();
    ASSERT_EQ(orv::GetNumMovies(), players);
}

// The players, their stages, their panel and their windows let go.
inline void ResetMoviePlayers() {
    orv::ResetMoviesForTests(0);
    orv::ResetPreviewStagesForTests();
    orv::ResetMoviePanelForTests();
    orv::ResetMovieWindowsForTests();
}

// A movie device cue for `player` (0 is player 1).
inline orv::THE_SEQ_CUE MovieCue(short player, short command) {
    orv::THE_SEQ_CUE c{};
    c.DeviceType = orv::kMovieDevice;
    c.DeviceID = player;
    c.Command = command;
    return c;
}

// A cue as the tick hands it to the players, then the main thread's update of the players.
inline void SendMovieCue(orv::THE_SEQ_CUE cue) {
    orv::MoviesRealTimeControlOut(&cue);
    orv::xUpdateAnyMovies();
}

// A 10-second 320 x 240 movie at 25 frames a second in `folder`/`name` whose frame n has red n mod
// 256, no green and blue 128, with what `more` adds to ffmpeg's command line after the picture
// input (a subtitle input and its maps, say); its path, or "" when ffmpeg could not make it.
inline std::string MakeCountingMovie(const std::filesystem::path& folder, const std::string& name, const std::string& more = "") {
    if (!HaveProgram("ffmpeg")) return "";
    const std::string path = (folder / name).string();
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"nullsrc=s=320x240:r=25:d=10,format=rgb24,"
                                "geq=r='mod(N\\,256)':g=0:b=128\" " + more + "-c:v qtrle -movie_timescale 600 '" + path +
                                "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? path : "";
}

}  // namespace orvtest
