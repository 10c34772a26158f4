#include "devices/media/register.h"

#include "core/seam.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_files.h"
#include "devices/media/audio_panels.h"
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

}  // namespace

void RegisterMediaDevices() { RegisterAudioPlayback(); }

}  // namespace orv
