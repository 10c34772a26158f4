#include "app/wiring.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "colourfx/catalogue.h"
#include "colourfx/register.h"
#include "colourfx/textures.h"
#include "control/register.h"
#include "control/usb_dmx.h"
#include "core/folders.h"
#include "core/seam.h"
#include "devices/av/register.h"
#include "devices/media/register.h"
#include "devices/framework/register.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/msc_trigger.h"
#include "devices/midi/register.h"
#include "engine/layer_panel_editing.h"
#include "engine/media_server_device.h"
#include "engine/play_modes.h"
#include "engine/register.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "layers/register.h"
#include "layers/seams.h"
#include "layers/text_drawing.h"
#include "library/library_seams.h"
#include "library/media_prefs.h"
#include "library/presets.h"
#include "library/register.h"
#include "library/sound_envelope.h"
#include "liveinput/register.h"
#include "models/exactmap/exactmap.h"
#include "models/register.h"
#include "outputs/output_panel_buttons.h"
#include "outputs/mix_screens.h"
#include "outputs/mix_settings.h"
#include "outputs/register.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/pixelmap_seams.h"
#include "pixelmap/register.h"
#include "hud/pages/page_seams.h"
#include "hud/pages/mix_windows.h"
#include "remote/register.h"
#include "remote/ip_remote.h"
#include "remote/remote_seams.h"
#include "sequencer/cue_searches.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/keypatch_keys.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "sequencer/seams.h"
#include "sequencer/track.h"
#include "shell/eventloop.h"
#include "shell/register.h"
#include "shell/window/Alerts.h"
#include "shell/startup.h"

namespace orv {

namespace {

bool gToolkitStarted = false;

bool PresetShowCue(const char* text) { return OrvanePresetSearchAllTracksForShowCueAndPlay(text) != 0; }

// Asks for a movie and gives the list its sound envelope: 120 entries a whole second, and the
// spare entry after them, as the show file keeps it. True when loaded; on a failure or a stop
// the list is left without an envelope, unless the movie could not be opened at all.
bool LoadMovieEnvelopeIntoTrack(TRACK_DEF* list) {
    std::string path;
    if (list == nullptr || !DialogSeam().ChooseOpenFile(&path) || path.empty()) return false;
    return LoadMovieEnvelopeFileIntoTrack(list, path);
}

}  // namespace

bool LoadMovieEnvelopeFileIntoTrack(TRACK_DEF* list, const std::string& path) {
    if (list == nullptr) return false;
    if (!std::filesystem::exists(path)) {
        VaAlert(0, "Could load movie for Envelope %d", -43);
        return false;
    }
    std::vector<MINMAX> envelope;
    long n = 0;
    const bool made = LoadMovieEnvelope(path, &envelope, &n);
    uint8_t* block = nullptr;
    if (made) {
        block = static_cast<uint8_t*>(std::calloc(envelope.size(), sizeof(MINMAX)));
        if (block == nullptr) {
            VaAlert(0, "Not enough Application memory to create CD envelope. Need %ld bytes", (n + 1) * 2);
        } else {
            for (size_t i = 0; i < envelope.size(); ++i) {
                block[2 * i] = envelope[i].max;
                block[2 * i + 1] = envelope[i].min;
            }
        }
    }
    SeqLock lock(SequencerMutex());
    std::free(list->Envelope);
    list->Envelope = block;
    list->EnvelopeCount = block != nullptr ? static_cast<int32_t>(n) : 0;
    return block != nullptr;
}

namespace {

// The library and the sequencer are siblings: neither may include the other.
void WireLibraryToSequencer() {
    SeamFiller fill(Subsystem::App);
    // The preset keys number their keys as the cue lists' key patches do.
    fill(LibraryKeyPatch().LookupPatchNumberFromScanCode, &LookupPatchNumberFromScanCode);
    // A preset plays its own show cue in the cue lists.
    fill(LibrarySequencer().OrvanePresetSearchAllTracksForShowCueAndPlay, &PresetShowCue);
    // The timeline's sound button: a chosen movie's sound envelope, decoded by the library.
    fill(ClockSeam().LoadMovieEnvelopeIntoTrack, &LoadMovieEnvelopeIntoTrack);
}

// Cue lists on clock sources 500 and up follow a media-server layer's movie position.
void LayerTimeForCueLists(int16_t layer, ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr) return;
    ORV_CLOCK_TIME time;
    if (layer >= 0 && layer < GetNumOrv3Layers()) GetOrvaneLayerTime(layer, &time);
    *out = ENCODED_SMPTE_FRAME{time.hours, time.minutes, time.seconds, time.frames};
}
void WireLayerTimesToSequencer() {
    SeamFiller fill(Subsystem::App);
    fill(ClockSeam().GetOrvaneLayerTime, &LayerTimeForCueLists);
    // The clock-source menu offers one source per layer.
    fill(ClockSeam().GetNumOrv3Layers, &GetNumOrv3Layers);
}

// A layer panel dragged out of becomes a cue the cue lists take (the engine cannot name them).
void WireLayerPanelToSequencer() {
    SeamFiller fill(Subsystem::App);
    fill(LayerPanelLists().SetUpDraggingTheSeqCue, &SetUpDraggingTheSeqCue);
}

// The machine settings (remote) save the colour FX list choice, a library below them that cannot
// name their table.
void WireColourFXToMachineSettings() {
    SeamFiller fill(Subsystem::App);
    fill(MachineSettings().SaveColourShaderPrefs, &SaveColourShaderPrefs);
}

// The machine-control device (remote) copies edge-blend curve presets into every mix.
void WireMixesToMachineCommands() {
    SeamFiller fill(Subsystem::App);
    fill(MachineCommands().KelmarScreenCommands, &KelmarScreenCommands);
    // Pixel mapping saves the mix settings with its own.
    fill(PixelMapServices().SaveKelmarSettings, &SaveKelmarSettings);
}

// The machine settings load and save the library's per-file media settings with their own.
void WireLibraryToMachineSettings() {
    SeamFiller fill(Subsystem::App);
    fill(MachineSettings().LoadMoviePrefsXMLSettings, &LoadMoviePrefsXMLSettings);
    fill(MachineSettings().SaveMoviePrefsXMLSettings, &SaveMoviePrefsXMLSettings);
    fill(MachineSettings().MediaPrefsXMLMessages, &MediaPrefsXMLMessages);
}

// Pixel mapping and the remote control are siblings: the machine do-commands 50 to 57 reach
// pixel mapping, and its primary/backup switch is relayed to the other machines.
void QueueCommandForOtherMachines(int16_t command) { RemoteRelay().OrvaneMachineQueueUpOutputCommand(command); }
// The machine control panel refreshes and shows pixel mapping's network status and counts its
// unit slots.
void CopyNetworkConnectionInfo(char* text, int32_t size) {
    char status[256] = {};
    GetNetworkConnectionInfo(status);
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", status);
}
int32_t PixelMapUnitSlots() { return kPixelUnitSlots; }
void WirePixelMapToRemote() {
    SeamFiller fill(Subsystem::App);
    fill(MachineCommands().DotmuraRemoteCommand, &DotmuraRemoteCommand);
    fill(PixelMapServices().OrvaneMachineQueueUpOutputCommand, &QueueCommandForOtherMachines);
    fill(MachinePanel().CheckNetworkConnection, &CheckNetworkConnection);
    fill(MachinePanel().GetNetworkConnectionHasChanged, &GetNetworkConnectionHasChanged);
    fill(RemoteStatus().GetNetworkConnectionInfo, &CopyNetworkConnectionInfo);
    fill(RemoteStatus().GetNumPixelMapUnitSlots, &PixelMapUnitSlots);
}

// The machine shut-down command closes the USB DMX widget of the control inputs.
void WireControlToMachineCommands() {
    SeamFiller fill(Subsystem::App);
    fill(MachineCommands().CloseDMXPepperoniInterface, &CloseDMXPepperoniInterface);
}

// Pixel mapping disables its HUD window while it is off, and selects HUD pages on the outputs.
void EnableDisablePixelMapHudWindow(int16_t window, uint8_t enable) { EnableDisableMultiHUDScreen(window, enable != 0); }
// Selects the page (and switches the HUD on when asked). Whether the page's window is shown is
// the saved window layout's: showing it here too put "pixel Mixes" back over every start's layout.
void SelectHudPage(int16_t output, int16_t page, int16_t subPage, uint8_t hudOn) {
    SetHUDScreenAndSubPage(output, page, subPage, hudOn != 0);
}

bool PixelMappingIsOn() { return GetIsDotmuraOn(); }

void WirePixelMapToHud() {
    SeamFiller fill(Subsystem::App);
    fill(HudPixelMap().GetIsDotmuraOn, &PixelMappingIsOn);
    fill(PixelMapServices().EnableDisableMultiHUDScreen, &EnableDisablePixelMapHudWindow);
    fill(PixelMapServices().SetHUDScreenAndSubPage, &SelectHudPage);
}

// The HUD pages read pixel mapping's state (the "DMX Artnet" page) and place its pixel mixes on the
// mix windows; pixel mapping reads each mix where its window drew it.
void WirePixelMapToHudPages() {
    SeamFiller fill(Subsystem::App);
    HudPagesPixelMapSeam& p = HudPagesPixelMap();
    fill(p.GetNetworkConnectionInfo, &GetNetworkConnectionInfo);
    fill(p.GetIsDotmuraOn, [] { return GetIsDotmuraOn(); });
    fill(p.GetIsDotmuraDMXOutputOn, [] { return GetIsDotmuraDMXOutputOn(); });
    fill(p.GetInBlackout, [] { return GetInBlackout(); });
    fill(p.GetIsDotlineMixActive, [](int16_t mix) { return GetIsDotlineMixActive(mix); });
    fill(p.GetOffsetsFromImageCentre, [](int16_t mix, int16_t* x, int16_t* y, int16_t* w, int16_t* h) {
        GetOffsetsFromImageCentre(mix, x, y, w, h);
    });
    fill(p.SetOffsetsFromImageCentre, [](int16_t mix, int16_t x, int16_t y, int16_t w, int16_t h) {
        SetOffsetsFromImageCentre(mix, x, y, w, h);
    });
    fill(p.GetLargestPixelMixReadSize, [](int32_t* w, int32_t* h) {
        if (w) *w = kDotmuraCanvasWidth;
        if (h) *h = kDotmuraCanvasHeight;
    });
    fill(PixelMapServices().GetPixelMixCompositedCentre, &GetDotmuraCompositedCentre);
}

// "Preset %d - %s\n%s - %s": the last activated preset's number, name, source and time.
bool FormatLastPresetForLayers(char* text, size_t size) {
    int16_t preset = 0, source = 0;
    if (!text || size == 0 || !GetLastActivatedPreset(&preset, &source)) return false;
    char name[256] = {};
    GetOrvaneIIIPresetName(preset, name);
    std::snprintf(text, size, "Preset %d - %s\n%s - %s", preset, name, GetPresetSourceString(source),
                  GetLastPresetTimeString().c_str());
    return true;
}

// The layers' gradient shutter takes its colours from the colour FX hue wheel, a library above it.
void WireHueWheelToLayers() {
    SeamFiller fill(Subsystem::App);
    fill(LayersDrawing().GetHueColour, &GetHueColour);
    // The system text FX shows the last MSC output cue of the MIDI devices.
    fill(LayersText().GetLastMSCOutputCue, &GetLastMSCOutputCue);
    // ... and what the MSC input triggers received last.
    fill(LayersText().FormatMSCInputTriggers, &FormatMSCInputTriggers);
    // ... and the last activated preset of the media library.
    fill(LayersText().FormatLastActivatedPreset, &FormatLastPresetForLayers);
}

// The output panels' buttons queue the output device's cues as panel presses of the cue lists.
void WireOutputsToSequencer() {
    SeamFiller fill(Subsystem::App);
    fill(OutputPanelActions().ControlPanelButtonPressSeqCue, &ControlPanelButtonPressSeqCue);
}

// Real windows when there is a display, offscreen windows otherwise (ORVANETZ_TOOLBOX chooses).
void StartWindowToolkit() {
    const char* display = std::getenv("DISPLAY");
    const std::string backend = (display && *display) ? "sdl" : "offscreen";
    if (!InitWindowToolkit(backend, ResourcesFolder())) return;
    gToolkitStarted = true;
}

// The machine-control device (remote) re-reads the exact-map settings, and its configuration
// writer asks the exact maps for their section.
void WireExactMapsToMachine() {
    SeamFiller fill(Subsystem::App);
    fill(MachineCommands().ReloadExactMapPrefs, &ReloadExactMapPrefs);
    fill(MachineSettings().MixExactMapMessages, &MixExactMapMessages);
}

// Every library fills the seams through which the lower ones reach it, lowest first.
void RegisterSubsystems() {
    RegisterShell();
    RegisterDeviceFramework();
    RegisterEngine();
    RegisterOutputs();
    RegisterLayers();
    RegisterColourFX();
    RegisterSequencer();
    RegisterMidiDevices();
    RegisterAVDevices();
    RegisterMediaDevices();
    RegisterLibrary();
    RegisterRemote();
    RegisterControl();
    RegisterPixelMap();
    RegisterLiveInput();
    RegisterModels();
    RegisterHudKit();
    RegisterHudPages();
    WireLibraryToSequencer();
    WireLayerTimesToSequencer();
    WireLayerPanelToSequencer();
    WirePixelMapToRemote();
    WireControlToMachineCommands();
    WirePixelMapToHud();
    WirePixelMapToHudPages();
    WireColourFXToMachineSettings();
    WireMixesToMachineCommands();
    WireLibraryToMachineSettings();
    WireHueWheelToLayers();
    WireOutputsToSequencer();
    WireExactMapsToMachine();
}

}  // namespace

bool WireProgram(const WiringOptions& options) {
    if (options.startWindowToolkit) StartWindowToolkit();
    RegisterSubsystems();
    return gToolkitStarted;
}

void UnwireProgram() {
    ShutdownControl();
    ShutdownIPRemote();
    if (gToolkitStarted) ShutdownWindowToolkit();
    gToolkitStarted = false;
}

}  // namespace orv
