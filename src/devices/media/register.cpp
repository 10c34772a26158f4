#include "devices/media/register.h"

#include "core/seam.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "engine/seams.h"
#include "sequencer/seams.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

namespace {

// ---- Movie players and their preview stages ----
void MakeMoviePanelKind() { MakeMovieWindow(); }
void MovieSetPlayStop(int16_t n, int16_t state) { SetMoviePlayStop(n, state); }
int16_t ListClockMovies() { return GetNumMovies(); }

void FillMovieSeams() {
    SeamFiller fill(Subsystem::DevicesMedia);
    fill(EventLoopWork().UpdateAnyMovies, &UpdateAnyMovies);
    fill(EventLoopWork().IsQuickTimeEvent, &IsQuickTimeEvent);
    fill(EngineMediaServer().DoEnterMovies, &DoEnterMovies);
    // Clock sources 200 + n: the players' movie times, which a list may also locate and start.
    fill(ClockSeam().GetThisMovieTime, &GetThisMovieTime);
    fill(ClockSeam().SetMovieCurrentTime, &SetMovieCurrentTime);
    fill(ClockSeam().SetMoviePlayStop, &MovieSetPlayStop);
    fill(ClockSeam().GetNumMovies, &ListClockMovies);
}

void RegisterMovieDevices() {
    RegisterPanelKind(kPanelMovie, &MakeMoviePanelKind, Subsystem::DevicesMedia);
    FillMovieSeams();
    AddIdlePassRow(Subsystem::DevicesMedia, 10, &MoviePanelIdle);  // the movie panel's time, slider and buttons
    AddIdlePassRow(Subsystem::DevicesMedia, 11, &PreviewPanelIdle);  // the stages' full-screen lights
}
// ---- end of the movie players ----

}  // namespace

void RegisterMediaDevices() {
    RegisterMovieDevices();
}

}  // namespace orv
