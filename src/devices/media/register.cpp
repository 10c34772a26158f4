#include "devices/media/register.h"

#include "core/seam.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_files.h"
#include "devices/media/audio_panels.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "engine/seams.h"
#include "sequencer/seams.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

namespace {

// ---- Audio playback channels ----------------------------------------------------------------
void MakeCoreAudioPanelKind() { MakeCoreAudioWindow(); }
// The layers' audio play mode follows a channel's position.
bool LayerClockCATime(int32_t channel, ORV_CLOCK_TIME* time) {
    if (channel < 0 || channel >= GetNumCA()) return false;
    ENCODED_SMPTE_FRAME t{};
    if (!GetCATime(static_cast<int16_t>(channel), &t)) return false;
    if (time != nullptr) *time = ORV_CLOCK_TIME{t.hours, t.mins, t.secs, t.frames};
    return true;
}
void RegisterAudioPlayback() {
    RegisterPanelKind(kPanelCoreAudio, &MakeCoreAudioPanelKind, Subsystem::DevicesMedia);
    SeamFiller fill(Subsystem::DevicesMedia);
    // Clock sources 300 + n of the cue lists: the channels' play positions, located and started
    // by a chasing list.
    fill(ClockSeam().GetCATime, &GetCAClockTime);
    fill(ClockSeam().SetCACurrentTime, &SetCACurrentTime);
    fill(ClockSeam().SetCAPlayStop, &SetCAPlayStop);
    fill(ClockSeam().GetNumCA, &GetNumCA);
    fill(EngineClocks().GetCATime, &LayerClockCATime);
    AddIdlePassRow(Subsystem::DevicesMedia, 30, &CAPanelsIdle);  // the channel panel shown on its own
}
// ---- end of the audio playback channels -------------------------------------------------------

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
    RegisterAudioPlayback();
}

}  // namespace orv
