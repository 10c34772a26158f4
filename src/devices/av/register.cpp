#include "devices/av/register.h"

#include "core/seam.h"
#include "devices/av/av_panels.h"
#include "devices/av/camera_control.h"
#include "devices/av/camera_panels.h"
#include "devices/av/client_addons.h"
#include "devices/av/custom_serial.h"
#include "devices/av/disc_player.h"
#include "devices/av/gen_serial_panel.h"
#include "devices/av/hospital.h"
#include "devices/av/hospital_panel.h"
#include "devices/av/router_repeater.h"
#include "devices/av/scaler.h"
#include "devices/av/scaler_panel.h"
#include "devices/av/script_device.h"
#include "devices/av/slide_projector.h"
#include "devices/av/sony_deck.h"
#include "devices/av/video_switcher.h"
#include "devices/framework/ports.h"
#include "devices/framework/services.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "liveinput/venue_buttons.h"
#include "pixelmap/pixelmap_seams.h"
#include "remote/remote_seams.h"
#include "sequencer/seams.h"
#include "shell/appleevents.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeGenSerialPanelKind() { MakeGenSerialControlWindow(); }
void MakeSonyPanelKind() { MakeSonySerialControlWindow(); }
void MakeExtronPanelKind() { MakeExtronControlWindow(); }
void MakeLV4300PanelKind() { MakeLV4300ControlWindow(); }
void MakeRouterPanelKind() { MakeRouterControlWindow(); }
void MakeScriptPanelKind() { MakeApplescriptControlWindow(); }
void MakeWebRemotePanelKind() { MakeWebRemoteControlWindow(); }
void MakeRepeaterPanelKind() { MakeRepeaterControlWindow(); }
// The slide projectors and the remote cameras.
void MakeEktaPanelKind() { MakeEktaControlWindow(); }
void MakeCameraPanelKind() { MakeCameraControlWindow(); }

int16_t ListClockDiscPlayers() { return GetNumLDVs(); }

// The layers' deck play modes read the deck times latched for the frame.
bool LayerClockSonyTime(int32_t deck, ORV_CLOCK_TIME* time, int32_t* rate) {
    int16_t t[4] = {};
    if (!GetSampledSonyTimeWithFrameRate(deck, t, rate)) return false;
    if (time != nullptr) *time = ORV_CLOCK_TIME{t[0], t[1], t[2], t[3]};
    return true;
}
void SampleDeckClocksEachFrame() { SampleSonyTimesNOW(); }
int16_t ListClockDecks() { return GetNumSony(); }

void FillAVSeams() {
    SeamFiller fill(Subsystem::DevicesAv);
    fill(AVDeviceServices().InitSerialInBuffers, &InitSerialInBuffers);
    // The shell's script service: no scripting component here, so it logs and runs nothing.
    fill(AVDeviceStartup().RunScriptFromText, &RunScriptFromText);
    // Command strings ("quorla(...") reset the port layer's reply mode before they run.
    fill(AppleEventActions().SetUserReply, &SetUserReply);
    // Every packet the port layer writes is offered to the repeaters.
    fill(AVDeviceServices().BrixRepeaterOutputEcho, &BrixRepeaterOutputEcho);
    fill(InputSeam().NextSerialInputCue, &NextSerialInputCue);
    // Clock sources 100 + n of the cue lists and the layers' play modes 30 to 33.
    fill(ClockSeam().GetSonyTime, &GetSonyTime);
    fill(ClockSeam().GetNumSony, &ListClockDecks);
    // Clock sources 150 + n: the disc players' frame numbers, which a list may also locate.
    fill(ClockSeam().GetLDP4300Time, &GetLDP4300Time);
    fill(ClockSeam().GetNumLDVs, &ListClockDiscPlayers);
    fill(ClockSeam().SetLDP4300CurrentTime, &SetLDP4300CurrentTime);
    fill(EngineClocks().GetSampledSonyTimeWithFrameRate, &LayerClockSonyTime);
    fill(EngineClocks().GetIsSonyPlaying, &GetIsSonyPlaying);
    AddFrameStep(FramePhase::SampleDeckClocks, &SampleDeckClocksEachFrame, Subsystem::DevicesAv);
}

// ---- The network scaler, the hospital client and the client add-ons --------------------------------

void MakeImageProPanelKind() { MakeImageProControlWindow(); }
void MakeMCHPanelKind() { MakeMCHControlWindow(); }
void MakeLundenPanelKind() { MakeLundenControlWindow(); }
void MakeZPAPanelKind() { MakeZPAControlWindow(); }

void RegisterNetAndClientDevices() {
    RegisterPanelKind(kPanelImagePro, &MakeImageProPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelMCH, &MakeMCHPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelLunden, &MakeLundenPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelZPA, &MakeZPAPanelKind, Subsystem::DevicesAv);
    SeamFiller fill(Subsystem::DevicesAv);
    // The machine-control start-up's hooks of the client installations: nothing to start here.
    fill(MachineSettings().Lunden_CreateUDPSocket, &Lunden_CreateUDPSocket);
    fill(MachineSettings().SearchForDMXAnimateFiles, &SearchForDMXAnimateFiles);
    // Pixel mapping's movement fixtures follow the "ML movement" FX; its balloon colour mode fills the store.
    fill(PixelMapServices().GetMLFixtureAdjust, &GetMLFixtureAdjustWhole);
    fill(PixelMapServices().PutInZPABallonStore, &PutInZPABallonStore);
    // The venue buttons of the inputs HUD.
    fill(LiveInputVenue().HUDClickOrbHUD, &HUDClickOrbHUD);
    fill(LiveInputVenue().VenueButtonLit, &VenueButtonLit);
    if (!GeometryDrawRows().Find(kMLMovementFX))
        GeometryDrawRows().Add(kMLMovementFX,
                               GeometryDrawRow{&DrawMLMovementAdjust, &GetMLMoveExtendedInformation,
                                               &WriteVisFXMLMoveModifierHTML},
                               Subsystem::DevicesAv);
    AddIdlePassRow(Subsystem::DevicesAv, 30, &ImageProPanelIdle);  // the scaler panel's status and lights
    AddIdlePassRow(Subsystem::DevicesAv, 31, &MCHPanelIdle);       // the hospital panel's buttons and lamps
}

}  // namespace

void RegisterAVDevices() {
    RegisterPanelKind(kPanelGenSerial, &MakeGenSerialPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelSonySerial, &MakeSonyPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelExtron, &MakeExtronPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelLV4300, &MakeLV4300PanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelRouter, &MakeRouterPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelApplescript, &MakeScriptPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelWebRemote, &MakeWebRemotePanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelRepeater, &MakeRepeaterPanelKind, Subsystem::DevicesAv);
    // The slide projectors and the remote cameras.
    RegisterPanelKind(kPanelEkta, &MakeEktaPanelKind, Subsystem::DevicesAv);
    RegisterPanelKind(kPanelCamera, &MakeCameraPanelKind, Subsystem::DevicesAv);
    AddIdlePassRow(Subsystem::DevicesAv, 44, &CameraPanelsIdle);  // the camera and projector panels
    FillAVSeams();
    AddIdlePassRow(Subsystem::DevicesAv, 10, &GenSerialPanelIdle);  // the custom serial panel's light
    AddIdlePassRow(Subsystem::DevicesAv, 20, &AVPanelsIdle);  // the deck, player, switcher and router panels
    RegisterNetAndClientDevices();
}

}  // namespace orv
