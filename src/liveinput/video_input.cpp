/*
 * Brings pictures from capture devices and grabber boards into one locked buffer per channel, and
 * hands them out as textures or pixel copies. Panel messages load the settings and start the
 * inputs; the idle timer then polls the device channels that something has shown within the last
 * second. A frame is converted if need be, cropped, smeared or skipped, and repeated for channels
 * that copy its channel. Consumers fetch the picture later, and their asking is what keeps a
 * device channel capturing. TheSG holds settings and open devices, VideoInputBuffers the pictures,
 * and a serial number tells when a texture is out of date.
 */
#include "liveinput/video_input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "layers/seams.h"
#include "control/control_seams.h"
#include "core/logs.h"
#include "liveinput/framestore.h"
#include "liveinput/hardware_probe.h"
#include "liveinput/input_panels.h"
#include "liveinput/render_timers.h"
#include "outputs/mix_buffers.h"
#include "platform/gl/gl.h"
#include "liveinput/capture_board.h"
#include "liveinput/frame_grabber.h"
#include "liveinput/frame_grabber_settings.h"
#include "shell/eventloop.h"

namespace orv {

namespace media = platform::media;

namespace {

constexpr uint32_t kPixelFormatBGRA = 0x42475241;  // 'BGRA'
constexpr uint32_t kPixelFormatYUVS422 = 0x79757673;  // 'yuvs'

// The clamp has to come before the cast, because converting a float outside 0 to 255 to a byte is
// undefined. The cast then cuts off the fraction, so 254.9 becomes 254.
uint8_t ClampByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Video-range YUV 4:2:2 to BGRA.
void YUVS422ToBGRA(const uint8_t* src, int w, int h, size_t stride, std::vector<uint8_t>* out) {
    out->resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint8_t* d = out->data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = src + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            // Two neighbouring pixels share one group of four bytes and its U and V. For x = 5 the
            // group starts at byte 8 of the row and the pixel's own luma is the group's third
            // byte, byte 10.
            const uint8_t* pair = row + static_cast<size_t>(x / 2) * 4;
            // Luma 16 becomes 0 and luma 235 becomes 1.164 * 219, about 254.9; U and V of 128 mean
            // no colour. Strong colours go past the range: luma 235 with U at 240 gives about 481
            // for blue, which ClampByte holds at 255.
            const float Y = 1.164f * (static_cast<float>(pair[(x & 1) ? 2 : 0]) - 16.0f);
            const float U = static_cast<float>(pair[1]) - 128.0f, V = static_cast<float>(pair[3]) - 128.0f;
            *d++ = ClampByte(Y + 2.018f * U);
            *d++ = ClampByte(Y - 0.813f * V - 0.391f * U);
            *d++ = ClampByte(Y + 1.596f * V);
            *d++ = 255;
        }
    }
}
// Indices into a layer's parameters, read by FrameAlpha. A layer shows a buffer when its library
// parameter is 255 and its file parameter equals the buffer's number.
constexpr int kParamPlaybackSpeed = 1, kParamLibrary = 28, kParamFile = 29;

ONESGINPUT TheSG[kMaxVideoInputs];
// Stays 0 until InitSGDevice has counted the panels. The loops over inputs stop at this number
// rather than at the size of TheSG, so before that they do nothing.
std::atomic<int16_t> numSG{0};
std::atomic<int32_t> maxVideoInputs{kMaxVideoChannels};
std::vector<SG_DEVICE_INPUT_ENTRY> theSGInputDeviceList;
int32_t possibleDeviceInputAvailableCount = 0;
// Indexed by the flat channel number that GetSGMultiChannelIndex also takes. Each buffer has its
// own lock, which covers the picture, its sizes and the texture made from it.
PBUFFER_VIDEO_INPUT VideoInputBuffers[kMaxVideoChannels];
bool gTimerOn = false;
std::chrono::steady_clock::time_point gTimerInstalled;
std::chrono::steady_clock::time_point gLastIdle;

void CopyText(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

// When each buffer's picture was last asked for, in steady-clock nanoseconds (0: never). Whatever
// shows a channel (a layer, the frame store, a panel) asks for its picture every time it draws; a
// capture channel that nothing asked for within kShownHold makes no frames until something does.
constexpr std::chrono::milliseconds kShownHold{1000};
std::array<std::atomic<int64_t>, kMaxVideoChannels> gLastShown{};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
bool ShownLately(int32_t n, int64_t now) {
    // Relaxed order is enough because the time stands alone and announces no other data. A picture
    // asked for at 10.0 s still counts as shown at 10.9 s and no longer at 11.0 s, since the
    // comparison is strict.
    const int64_t at = gLastShown[static_cast<size_t>(n)].load(std::memory_order_relaxed);
    return at != 0 && now - at < std::chrono::duration_cast<std::chrono::nanoseconds>(kShownHold).count();
}

// The 5 ms idle timer: first 2 s after installation, then every 5 ms, on the main thread.
void VideoInputTimerAction() {
    if (!gTimerOn) return;  // the timer is not installed
    const auto now = std::chrono::steady_clock::now();
    if (now - gTimerInstalled < std::chrono::seconds(2)) return;
    if (now - gLastIdle < std::chrono::milliseconds(5)) return;
    // Stored before the work, so the 5 ms run from the start of one pass to the start of the next.
    // The time begins at the clock's zero, which lets the first pass through as soon as the 2 s
    // are over.
    gLastIdle = now;
    VideoInputNullProcess(0);
}

void InstallVideoInputTimer() {
    gTimerInstalled = std::chrono::steady_clock::now();
    gTimerOn = true;
}

// ---- Settings ----------------------------------------------------------------------------------

template <typename T>
void Get1(const char* key, int32_t i, T* field) {
    // The field's own size goes along with its address, so the same template serves byte switches
    // and 32-bit numbers. The type of the field therefore decides how wide the read is.
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, i, sizeof(T), field);
}
template <typename T>
void Get2(const char* key, int32_t i, int32_t j, T* field) {
    GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, sizeof(T), field);
}
void Put2(const char* key, int32_t i, int32_t j, int32_t v) {
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, v);
}
void GetText2(const char* key, int32_t i, int32_t j, char* out, size_t size) {
    char buffer[256] = {};
    // The text is read into a local buffer and copied only when the read reports success, so a
    // missing key leaves the caller's text as it was.
    if (GetCStringWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, buffer, sizeof buffer)) CopyText(out, size, buffer);
}

constexpr const char* kControlKeys[7] = {"VideoInputChannel/Bright",     "VideoInputChannel/contrast",
                                         "VideoInputChannel/hue",        "VideoInputChannel/sharpness",
                                         "VideoInputChannel/saturation", "VideoInputChannel/whiteLevel",
                                         "VideoInputChannel/blackLevel"};
// Control slots in key order (the keys name white before black).
constexpr int kControlSlotOfKey[7] = {0, 1, 2, 3, 4, 6, 5};
constexpr const char* kCropKeys[6] = {"VideoInputChannel/topCrop",   "VideoInputChannel/bottomCrop",
                                      "VideoInputChannel/leftCrop",  "VideoInputChannel/rightCrop",
                                      "VideoInputChannel/leftOffset", "VideoInputChannel/topOffset"};
// The order of this table must match kCropKeys, since loading and saving pair key k with field k.
// The index is not checked and has to lie in 0 to 5.
int32_t* CropField(MULTI_CHANNEL_INPUT& c, int k) {
    int32_t* f[6] = {&c.topCrop, &c.bottomCrop, &c.leftCrop, &c.rightCrop, &c.leftOffset, &c.topOffset};
    return f[k];
}

const char* SourceKindText(int32_t kind) {
    switch (kind) {
    case 0: return "OFF";
    case 1: return "QTSG";
    case 2: return "LFG Direct";
    case 3: return "Copy";
    default: return "N/A";
    }
}

constexpr const char* kFXKeys[6] = {"VideoInputChannel/videoInputcolourFX",     "VideoInputChannel/videoInputColourChanR",
                                     "VideoInputChannel/videoInputColourChanG",  "VideoInputChannel/videoInputColourChanB",
                                     "VideoInputChannel/videoInputSmearFX",      "VideoInputChannel/videoInputSmearFXMix"};

void LoadSGSettings() {
    GetPhoenixPrefs();
    const int16_t n = numSG.load();
    for (int16_t i = 0; i < n; ++i) {
        ONESGINPUT& s = TheSG[i];
        Get1("VideoInput/inputOn", i, &s.on);
        Get1("VideoInput/inputCropIsOn", i, &s.cropOn);
        Get1("VideoInput/inputFXIsOn", i, &s.fxOn);
        Get1("VideoInput/previewOn", i, &s.previewOn);
        Get1("VideoInput/whichOutput", i, &s.output);
        char name[256] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "VideoInput/sgName", i, name, sizeof name))
            CopyText(s.name, sizeof s.name, name);
        for (int16_t j = 0; j < kMaxVideoChannels; ++j) {
            MULTI_CHANNEL_INPUT& c = s.capture.channels[j];
            Get2("VideoInputChannel/inputOn", i, j, &c.on);
            Get2("VideoInputChannel/Res", i, j, &c.bufferFlags);
            Get2("VideoInputChannel/sgVideoInputType", i, j, &c.sourceKind);
            Get2("VideoInputChannel/thisProxyChannelIndex", i, j, &c.copiedChannel);
            Get2("VideoInputChannel/whichLFGInput", i, j, &c.frameGrabberInput);
            Get2("VideoInputChannel/whichPhoenixInput", i, j, &c.boardInput);
            Get2("VideoInputChannel/whichDecklinkInput", i, j, &c.sdiInput);
            Get2("VideoInputChannel/whichDecklinkInputType", i, j, &c.sdiInputType);
            Get2("VideoInputChannel/Format", i, j, &c.format);
            GetText2("VideoInputChannel/SourceName", i, j, c.sourceName, sizeof c.sourceName);
            GetText2("VideoInputChannel/SourceInputName", i, j, c.sourceInputName, sizeof c.sourceInputName);
            Get2("VideoInputChannel/Source", i, j, &c.source);
            // Stored values land in wantedControls and reach the device only when
            // SeqGrabberMultiSetoutputIndex opens the channel. Key 5, the white level, goes to
            // slot 6 and key 6 to slot 5; SaveSGSettings uses the same table, so the two cannot
            // get swapped between runs.
            for (int k = 0; k < 7; ++k) Get2(kControlKeys[k], i, j, &c.wantedControls[kControlSlotOfKey[k]]);
            for (int k = 0; k < 6; ++k) Get2(kCropKeys[k], i, j, CropField(c, k));
            GetText2("VideoInputChannel/Name", i, j, s.name, sizeof s.name);
            StartupLogDetail("PREFS VideoInputChannel/%d/inputOn=%s sgVideoInput=%s proxyChannelIndex=%d LFG = %d Phoenix = %d "
                        "decklink %d = %d \t\t\nSourceName=%s SourceInputName=%s Source=%d topCrop=%d bottomCrop=%d "
                        "\t\t\nleftCrop=%d rightCrop=%d leftOffset=%d topOffset=%d\n",
                        j, c.on ? "YES" : "NO", SourceKindText(c.sourceKind), c.copiedChannel, c.frameGrabberInput,
                        c.boardInput, c.sdiInput, c.sdiInputType, c.sourceName, c.sourceInputName, c.source, c.topCrop,
                        c.bottomCrop, c.leftCrop, c.rightCrop, c.leftOffset, c.topOffset);
            LoadVideoInputChannelFXPrefs(i, j);
            // Set before the read so that the preview is on when no setting is stored for the
            // channel.
            c.hudPreview = 1;
            Get2("VideoInputChannel/videoInputHUDPreview", i, j, &c.hudPreview);
        }
    }
    // Inputs start in a second pass, once the settings of all inputs and channels are in place,
    // because starting an input reads its channels' kinds, names and formats at once.
    for (int16_t i = 0; i < n; ++i) {
        TheSG[i].capture.inputNumber = i;
        if (TheSG[i].on) VideoInputOnOff(i, true);
    }
}

void SaveSGSettings() {
    SavePhoenixPrefs();
    const int16_t n = numSG.load();
    for (int16_t i = 0; i < n; ++i) {
        const ONESGINPUT& s = TheSG[i];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoInput/inputOn", i, s.on);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoInput/inputCropIsOn", i, s.cropOn);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoInput/inputFXIsOn", i, s.fxOn);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoInput/previewOn", i, s.previewOn);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoInput/whichOutput", i, s.output);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "VideoInput/sgName", i, s.name);
        for (int16_t j = 0; j < kMaxVideoChannels; ++j) {
            const MULTI_CHANNEL_INPUT& c = s.capture.channels[j];
            Put2("VideoInputChannel/inputOn", i, j, c.on);
            Put2("VideoInputChannel/sgVideoInputType", i, j, c.sourceKind);
            Put2("VideoInputChannel/thisProxyChannelIndex", i, j, c.copiedChannel);
            Put2("VideoInputChannel/whichLFGInput", i, j, c.frameGrabberInput);
            Put2("VideoInputChannel/whichPhoenixInput", i, j, c.boardInput);
            Put2("VideoInputChannel/whichDecklinkInput", i, j, c.sdiInput);
            Put2("VideoInputChannel/whichDecklinkInputType", i, j, c.sdiInputType);
            Put2("VideoInputChannel/videoInputHUDPreview", i, j, c.hudPreview);
            Put2("VideoInputChannel/Res", i, j, c.bufferFlags);
            Put2("VideoInputChannel/Format", i, j, c.format);
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "VideoInputChannel/SourceName", i, j, c.sourceName);
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "VideoInputChannel/SourceInputName", i, j, c.sourceInputName);
            Put2("VideoInputChannel/Source", i, j, c.source);
            // What is saved is the value in use, not the wanted one, so changes made through
            // SGVDSetControl come back at the next load.
            for (int k = 0; k < 7; ++k) Put2(kControlKeys[k], i, j, c.currentControls[kControlSlotOfKey[k]]);
            // CropField hands out a pointer to a field that can be written, hence the cast; the
            // value is only read here.
            for (int k = 0; k < 6; ++k) Put2(kCropKeys[k], i, j, *CropField(const_cast<MULTI_CHANNEL_INPUT&>(c), k));
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "VideoInputChannel/Name", i, j, s.name);
            SaveVideoInputChannelFXPrefs(i, j);
        }
    }
}

// ---- Capture channel set-up ----------------------------------------------------------------------

// The capture size for a source size: 1600 x 1200 becomes 640 x 480; wider than 1920 is halved
// (quartered when half is still wider).
void ChannelBounds(int sw, int sh, int* w, int* h) {
    if (sw == 1600 && sh == 1200) {
        sw = 640;
        sh = 480;
    }
    if (sw > 1920) {
        // A width of 3840 has a half of exactly 1920, so it is divided by 2 and 3840 x 2160
        // becomes 1920 x 1080. A width of 4096 has a half of 2048, still too wide, so 4096 x 2160
        // becomes 1024 x 540.
        const int div = (sw / 2 > 1920) ? 4 : 2;
        sw /= div;
        sh /= div;
    }
    *w = sw;
    *h = sh;
}

// The slot number is used directly as the enum value. The slots of wantedControls, currentControls
// and controlAvailable must therefore follow the order of media::CaptureControl.
media::CaptureControl ControlOf(int slot) { return static_cast<media::CaptureControl>(slot); }

}  // namespace

void VideoInputIdle(short) { VideoInputTimerAction(); }

// ---- Device and panel -------------------------------------------------------------------------

short MakeSGControlWindow() {
    return RegisterControlPanel(kVideoInputPanelCode, kMaxVideoInputs, "Video Input#Quicktime#Video#For displaying Video input",
                                InitSGDevice);
}

void InitSGDevice() {
    // Clamped because TheSG has room for kMaxVideoInputs inputs only. With a count of 0 no device
    // is registered and the timer is not installed, so VideoInputIdle keeps returning without
    // work.
    const int16_t n = static_cast<int16_t>(std::clamp<int>(GetNumberControlPanelDevices(kVideoInputPanelCode), 0, kMaxVideoInputs));
    numSG.store(n);
    if (n == 0) return;
    CONTROL_DEVICE d{};
    d.ControlOut = [](THE_SEQ_CUE*) -> short { return 1; };
    d.DeviceString = SGDeviceString;
    d.DeviceMessages = SGMessages;
    d.commandCount = 1;
    d.window = GetSGWindowDef();
    RegisterDevice(kVideoInputDevice, &d, 0);
    for (int16_t i = 0; i < n; ++i) {
        for (auto& c : TheSG[i].capture.channels) {
            c.pixelFormat = kPixelFormatBGRA;
            // A size to start from; a grabber channel gets its real one when
            // SeqGrabberMultiSetoutputIndex has asked the device.
            c.width = c.height = 100;
        }
        TheSG[i].inputNumber = i;
    }
    InstallVideoInputTimer();
    OpenSGControlPanel();
}

// Checks against the size of the table, not against numSG, so it also returns records of inputs
// that have no panel. Many functions here use it as their range check before they index TheSG.
ONESGINPUT* GetSGInputPanel(int16_t input) {
    return (input >= 0 && input < kMaxVideoInputs) ? &TheSG[input] : nullptr;
}
int16_t GetNumSGInput() { return numSG.load(); }

// The switches are plain bytes in the record, reached through atomic_ref here and in the setters
// below. An input number outside the table reads as off, and setting one does nothing.
uint8_t GetIsVideoInputOn(int16_t n) { return GetSGInputPanel(n) ? std::atomic_ref<uint8_t>(TheSG[n].on).load() : 0; }
uint8_t GetIsVideoCropInputOn(int16_t n) { return GetSGInputPanel(n) ? std::atomic_ref<uint8_t>(TheSG[n].cropOn).load() : 0; }
uint8_t GetIsVideoInputFXOn(int16_t n) { return GetSGInputPanel(n) ? std::atomic_ref<uint8_t>(TheSG[n].fxOn).load() : 0; }
int16_t SetVideoInputOn(int16_t n, uint8_t on) {
    if (GetSGInputPanel(n)) std::atomic_ref<uint8_t>(TheSG[n].on).store(on ? 1 : 0);
    return 0;
}
int16_t SetVideoCropInputOn(int16_t n, uint8_t on) {
    if (GetSGInputPanel(n)) std::atomic_ref<uint8_t>(TheSG[n].cropOn).store(on ? 1 : 0);
    return 0;
}
int16_t SetVideoInputFXOn(int16_t n, uint8_t on) {
    if (GetSGInputPanel(n)) std::atomic_ref<uint8_t>(TheSG[n].fxOn).store(on ? 1 : 0);
    return 0;
}
uint8_t SetVideoDigitiseOnOff(int16_t n, uint8_t on) {
    if (n >= 0 && n < numSG.load()) TheSG[n].digitise = on;
    return on;
}

// Starts or stops the capture only and leaves the input's `on` flag alone; callers that change the
// switch set the flag themselves. A start does not stop a running capture first, so a restart is a
// call with false and then one with true. An unknown input gives -1.
int16_t VideoInputOnOff(int16_t n, bool on) {
    ONESGINPUT* s = GetSGInputPanel(n);
    if (!s) return -1;
    if (on) return static_cast<int16_t>(initSGMultiInput(&s->capture, n, s->output));
    return static_cast<int16_t>(shutDownSGInput(&s->capture));
}

int16_t VideoInputSGIdle(int16_t n) {
    if (n >= 0 && n < numSG.load()) doSGIdle(&TheSG[n].capture);
    return 1;
}

int16_t VideoInputNullProcess(int16_t caller) {
    if (caller != 0) return 0;  // only the video-input timer's own calls
    glPerformance(0, kTimerVideoInIdle);
    for (int16_t i = 0; i < numSG.load(); ++i)
        if (GetIsVideoInputOn(i)) VideoInputSGIdle(i);
    glPerformance(1, kTimerVideoInIdle);
    return 0;
}

int32_t SetMaxActiveVideoInputs(int16_t operation, int32_t value) {
    switch (operation) {
    case 1:
    case 4: return maxVideoInputs.load();
    case 2:
    case 3: {
        // The unsigned comparison catches negative values as well: -1 turns into a huge number and
        // gives 20. A value of 0 is kept, and GetSGMultiChannelIndex then finds no channel at all.
        const int32_t v = static_cast<uint32_t>(value) > 20u ? 20 : value;
        maxVideoInputs.store(v);
        return v;
    }
    case 5: return 1;
    case 7:
    case 8: return 20;
    default: return 0;
    }
}

int32_t GetTotalActiveSGMultiChannelInputs() { return maxVideoInputs.load(); }

// Turns a flat channel number into an input and a channel within it, each input taking up as many
// numbers as the channel limit. With a limit of 4 and two inputs, number 5 fails 5 < 4, passes 5 <
// 8 and gives channel 1 of the second input. Changing the limit therefore changes what a flat
// number means for every input after the first. Numbers past the last input give null and leave
// `local` unset.
MULTI_CHANNEL_INPUT* GetSGMultiChannelIndex(int32_t n, int32_t* local) {
    const int32_t m = maxVideoInputs.load();
    if (m <= 0 || n < 0) return nullptr;
    for (int16_t i = 0; i < numSG.load(); ++i) {
        if (n < (i + 1) * m) {
            const int32_t c = n - i * m;
            if (local) *local = c;
            return &TheSG[i].capture.channels[c];
        }
    }
    return nullptr;
}

char* SGDeviceString(THE_SEQ_CUE* cue, char* text) {
    // The text must have room for 64 bytes. Device 0 is written as "SG 1", and so is a null cue.
    if (text) std::snprintf(text, 64, "SG %d", (cue ? cue->DeviceID : 0) + 1);
    return text;
}

short SGMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
    case kDeviceMsgLoadSettings:
        StartupLogDetail("Init  Framestore \n");
        // Comes before the settings are read, because LoadSGSettings already starts the inputs
        // that were left on.
        InitializeVideoInputRecordPBuffers();
        LoadSGSettings();
        return 0;
    case kDeviceMsgRowHeight: return SGPanelHeight();
    case kDeviceMsgShutDown:
        for (int16_t i = 0; i < numSG.load(); ++i) {
            const uint8_t wasOn = TheSG[i].on;
            VideoInputOnOff(i, false);
            TheSG[i].on = wasOn;  // the saved flag is the one held before the stop
        }
        SaveSGSettings();
        return 0;
    case kDeviceMsgSaveSettings: SaveSGSettings(); return 0;
    case kDeviceMsgWebPanel: {
        // The input's block of the web control page: commands 200 and 201 of the machine device
        // switch video input 1.
        if (!args || !args->stream) return 0;
        const int16_t n = args->unit;
        const ControlWebSeam& web = ControlWeb();
        char division[64];
        std::snprintf(division, sizeof division, "panel_%d_%d", kVideoInputDevice, n);
        const int32_t on = GetSGInputPanel(n) ? GetIsVideoInputOn(n) : 0;
        web.InsertHTMLDeviceCommandButton(args->stream, "Video Input", 0, 0, 0, 0, 0, 5, nullptr);
        web.InsertHTMLDeviceCommandButton(args->stream, "On", 61, 0, 200, 0, on, 11, division);
        web.InsertHTMLDeviceCommandButton(args->stream, "Off", 61, 0, 201, 0, !on, 11, division);
        return 0;
    }
    default: return 0;
    }
}

std::string SGInfoText(int16_t input) {
    if (!GetIsVideoInputOn(input)) return "No Input";
    char text[64];
    // The number is the channel limit that SetMaxActiveVideoInputs sets, not a count of channels
    // that are delivering pictures.
    std::snprintf(text, sizeof text, "%d Video channels", GetTotalActiveSGMultiChannelInputs());
    return text;
}

void RemoteVideoInputOnOff(int16_t command, int16_t) {
    if (numSG.load() < 1) return;
    // A command that matches the present state changes nothing (no restart).
    if (command == 200 && !GetIsVideoInputOn(0)) {
        // Both calls are needed, here and for switching off: the flag is what the idle pass and
        // the panels ask for, while VideoInputOnOff does the actual starting and stopping.
        SetVideoInputOn(0, 1);
        VideoInputOnOff(0, true);
    } else if (command == 201 && GetIsVideoInputOn(0)) {
        VideoInputOnOff(0, false);
        SetVideoInputOn(0, 0);
    }
}

int16_t LoadVideoInputChannelFXPrefs(int16_t input, int16_t channel) {
    ONESGINPUT* s = GetSGInputPanel(input);
    if (!s || channel < 0 || channel >= kMaxVideoChannels) return 0;
    MULTI_CHANNEL_INPUT& c = s->capture.channels[channel];
    // These defaults stand where no setting is stored: full red, green and blue, no smear, and a
    // smear mix that shows the new picture entirely. They have to be set before the reads below.
    c.inputFX[1] = c.inputFX[2] = c.inputFX[3] = 255;
    c.inputFX[4] = 0;
    c.inputFX[5] = 255;
    for (int k = 0; k < 6; ++k) Get2(kFXKeys[k], input, channel, &c.inputFX[k]);
    // The mix and the three colours are later divided by 255 to give factors from 0 to 1, so
    // stored values outside a byte's range are pulled in here.
    c.inputFX[5] = std::clamp(c.inputFX[5], 0, 255);
    for (int k = 1; k <= 3; ++k) c.inputFX[k] = std::clamp(c.inputFX[k], 0, 255);
    return 0;
}

void SaveVideoInputChannelFXPrefs(int16_t input, int16_t channel) {
    const ONESGINPUT* s = GetSGInputPanel(input);
    if (!s || channel < 0 || channel >= kMaxVideoChannels) return;
    for (int k = 0; k < 6; ++k) Put2(kFXKeys[k], input, channel, s->capture.channels[channel].inputFX[k]);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetVideoInputFXKeysAutoInit(unsigned long, unsigned long* count) {
    static const PREFS_ATTRIBUTE_KEY_VALUE kKeys[] = {{"col fx", "Col fx", 0, 1}, {"Smear 1", "Smear 1", 1, 0}};
    // Written by hand, so it has to follow the number of rows in the table.
    if (count) *count = 2;
    return kKeys;
}

// ---- Capture channels ---------------------------------------------------------------------------

void CreateSGInputDeviceList() {
    // The list is built once and kept, so devices plugged in later do not appear while it has
    // entries. An empty list is looked up again at the next start of an input.
    if (!theSGInputDeviceList.empty()) return;
    const std::vector<media::CaptureDeviceDesc> devices = media::ListCaptureDevices();
    std::printf("SG Init --- count %d Current %d\n", static_cast<int>(devices.size()), 0);
    for (size_t d = 0; d < devices.size(); ++d) {
        const media::CaptureDeviceDesc& dev = devices[d];
        std::printf("\tSG Dev input %d--- index %s %s\n", static_cast<int>(d), dev.name.c_str(), dev.available ? "Available" : "N/A");
        if (!dev.available) continue;
        ++possibleDeviceInputAvailableCount;
        for (size_t k = 0; k < dev.inputs.size(); ++k) {
            // The availability list may be shorter than the list of inputs; an input without an
            // entry counts as available.
            const bool avail = k >= dev.inputAvailable.size() || dev.inputAvailable[k];
            std::printf("\t\tSG input %d--- index %s %s\n", static_cast<int>(k), dev.inputs[k].c_str(), avail ? "Available" : "N/A");
            // Names are cut to 63 characters here, and the settings take the cut form from this
            // list, so the later comparison is between like texts. The device number counts
            // unavailable devices too, because OpenCaptureChannel is given the position in the
            // full list.
            if (theSGInputDeviceList.size() < static_cast<size_t>(kMaxCaptureDeviceInputs))
                theSGInputDeviceList.push_back({dev.name.substr(0, 63), dev.inputs[k].substr(0, 63), static_cast<int32_t>(d),
                                                static_cast<int32_t>(k)});
        }
    }
}

const std::vector<SG_DEVICE_INPUT_ENTRY>& GetSGInputDeviceList() { return theSGInputDeviceList; }

// Opens the device for one grabber channel and applies the stored settings to it. The device is
// found by its saved names and not by a number, so it is found again when the devices are listed
// in another order. The `grabber` flag must already be set, as initSGMultiInput does; otherwise
// nothing happens and the result is 0. With no matching device, or one that does not open, the
// channel is marked as not set up and the result is -1.
int32_t SeqGrabberMultiSetoutputIndex(ONESGINPUTCHANNEL* capture, int16_t channel, int16_t, int32_t standard, uint16_t) {
    if (!capture || !capture->grabber || channel < 0 || channel >= kMaxVideoChannels) return 0;
    MULTI_CHANNEL_INPUT& c = capture->channels[channel];
    const SG_DEVICE_INPUT_ENTRY* match = nullptr;
    if (c.sourceName[0])
        for (const auto& e : theSGInputDeviceList)
            if (e.device == c.sourceName && e.input == c.sourceInputName) {
                match = &e;
                break;
            }
    std::string why;
    if (match) c.capture = media::OpenCaptureChannel(match->deviceIndex, match->inputIndex, &why);
    if (!match || !c.capture) {
        c.capture.reset();
        c.setUp = 0;
        std::printf("SG output NOT Available\n");
        return -1;
    }
    media::CaptureChannel& cc = *c.capture;
    static constexpr media::CaptureStandard kStd[4] = {media::CaptureStandard::None, media::CaptureStandard::PAL,
                                                       media::CaptureStandard::SECAM, media::CaptureStandard::NTSC};
    // Standards 1, 2 and 3 stand for PAL, SECAM and NTSC; with 0 or any other number the device
    // keeps the standard it has.
    if (standard >= 1 && standard <= 3 && cc.SetStandard(kStd[standard]))
        std::printf("SG input format Standard - %s\n", standard == 1 ? "PAL" : standard == 2 ? "SECAM" : "NTSC");
    c.inputCount = static_cast<int16_t>(cc.inputCount());
    std::printf("SG input format count %d\n", c.inputCount);
    int16_t wanted = static_cast<int16_t>(match->inputIndex);
    if (wanted < 0 || wanted >= c.inputCount) wanted = 0;
    const bool selected = cc.SelectInput(wanted);
    std::printf("SG VD Try Set input %d : %s %d\n", wanted, selected ? "YES" : "NO", selected ? 0 : -1);
    // Read back from the device instead of taken from `wanted`, so the record shows the input
    // really in use even when the selection was refused.
    c.currentInput = c.source = static_cast<int16_t>(cc.input());
    for (int k = 0; k < 7; ++k) {
        uint16_t v = 0;
        // Being able to read a control is the test for whether the device has it.
        c.controlAvailable[k] = cc.GetControl(ControlOf(k), &v) ? 1 : 0;
        if (c.controlAvailable[k]) {
            c.currentControls[k] = v;
            // A wanted value of 0 means that nothing was stored, and the device's own value stays.
            // If the device refuses a wanted value, currentControls also keeps the value read just
            // before.
            if (c.wantedControls[k] != 0 && cc.SetControl(ControlOf(k), c.wantedControls[k])) c.currentControls[k] = c.wantedControls[k];
        }
    }
    int sw = 0, sh = 0, w = 0, h = 0;
    cc.sourceSize(&sw, &sh);
    ChannelBounds(sw, sh, &w, &h);
    // The reduced size is requested from the device itself, so the frames already arrive small and
    // need no scaling here.
    cc.SetFrameSize(w, h);
    std::printf("SG --- Source video bounds %d %d %d %d\n", 0, 0, sw, sh);
    std::printf("SG --- channel bounds %d %d %d %d\n", 0, 0, w, h);
    c.sourceWidth = static_cast<int16_t>(std::min(sw, 32767));
    c.sourceHeight = static_cast<int16_t>(std::min(sh, 32767));
    c.width = static_cast<int16_t>(std::min(w, 32767));
    c.height = static_cast<int16_t>(std::min(h, 32767));
    c.setUp = 1;
    c.frameCount = 0;
    return 0;
}

// A copy opens no device. Its pictures come from TakeVideoInputFrame, which draws each frame of
// the source channel into the copy's buffer as well, so here it only has to count as set up and
// give up any device it held.
void SetSequenceGrabberChannelUsingProxyInput(ONESGINPUTCHANNEL* capture, int16_t channel) {
    MULTI_CHANNEL_INPUT& c = capture->channels[channel];
    c.setUp = 1;
    c.capture.reset();
    for (int k : {0, 1, 4, 5}) c.controlAvailable[k] = 0;
}

int32_t initSGMultiInput(ONESGINPUTCHANNEL* capture, int16_t input, int16_t output) {
    if (!capture) return -1;
    std::printf("Init Video Input %d\n", input);
    // Must be set before the channels are opened, since SeqGrabberMultiSetoutputIndex does nothing
    // without it; doSGIdle tests it too.
    capture->grabber = 1;
    CreateSGInputDeviceList();
    int32_t lastError = 0;
    const int32_t active = std::min(maxVideoInputs.load(), kMaxVideoChannels);
    // Only the grabber case sets lastError, so a grabber channel that cannot be opened ends the
    // loop and the channels after it are not started.
    for (int16_t j = 0; j < active && lastError == 0; ++j) {
        MULTI_CHANNEL_INPUT& c = capture->channels[j];
        c.channelNumber = j;
        if (!c.on) continue;  // a channel switched off captures nothing
        switch (c.sourceKind) {
        case kSourceGrabber: lastError = SeqGrabberMultiSetoutputIndex(capture, j, output, c.format, c.bufferFlags); break;
        case kSourceCopy: SetSequenceGrabberChannelUsingProxyInput(capture, j); break;
        // A board that does not start leaves its channel without pictures; the others go on.
        case kSourceFrameGrabber: LFG4StartChannel(capture, j, c.frameGrabberInput); break;
        case kSourceBoard: SG_Phoenix_Init(capture, j, c.boardInput); break;
        default: break;  // SDI inputs are not built here
        }
    }
    std::printf("SG Start record %d --- err %d \n", input, 0);
    return 0;
}

int32_t shutDownSGInput(ONESGINPUTCHANNEL* capture) {
    if (!capture) return 0;
    bool boards = false;
    // The two board stops take no channel or input, so they act on the boards as a whole. They are
    // called only when a channel of this input is set to a board, and either kind leads to both
    // calls.
    for (const MULTI_CHANNEL_INPUT& c : capture->channels)
        boards = boards || c.sourceKind == kSourceFrameGrabber || c.sourceKind == kSourceBoard;
    if (boards) {
        LFG4Stop();
        SG_Phoenix_ShutDown();
    }
    for (MULTI_CHANNEL_INPUT& c : capture->channels) {
        // Dropping the pointer lets go of the capture device. The picture buffers are not touched,
        // so the last picture can still be fetched after a stop.
        c.capture.reset();
        c.setUp = 0;
        c.frameCount = 0;
    }
    capture->grabber = 0;
    return 0;
}

void NoteVideoInputShown(int32_t buffer) {
    if (buffer >= 0 && buffer < kMaxVideoChannels) gLastShown[static_cast<size_t>(buffer)].store(NowNs(), std::memory_order_relaxed);
}

static bool ChannelShownAt(int32_t buffer, int64_t now) {
    if (buffer < 0 || buffer >= kMaxVideoChannels) return false;
    if (ShownLately(buffer, now)) return true;
    // A copy of the channel that is shown needs the channel's frames.
    for (int32_t p = 0; p < kMaxVideoChannels; ++p) {
        // If channel 7 copies channel 3, a layer that draws 7 keeps 3 capturing although nobody
        // asks for 3 itself. Only direct copies are looked at, which matches TakeVideoInputFrame:
        // it passes a frame on by one step and no further.
        const MULTI_CHANNEL_INPUT* copy = GetSGMultiChannelIndex(p, nullptr);
        if (copy && p != buffer && copy->sourceKind == kSourceCopy && copy->copiedChannel == buffer && ShownLately(p, now))
            return true;
    }
    return false;
}

bool VideoInputChannelShown(int32_t buffer) { return ChannelShownAt(buffer, NowNs()); }

void doSGIdle(ONESGINPUTCHANNEL* capture) {
    if (!capture || !capture->grabber) return;
    // Both boards get their turn before the test for shown channels, which holds back grabber
    // channels only.
    LFG4Idle(capture);
    SG_Phoenix_Idle();
    // Read once, so that all channels of this pass are judged against the same moment.
    const int64_t now = NowNs();
    for (int16_t j = 0; j < kMaxVideoChannels; ++j) {
        MULTI_CHANNEL_INPUT& c = capture->channels[j];
        if (c.sourceKind != kSourceGrabber || !c.capture || !ChannelShownAt(j, now)) continue;
        media::CaptureFrame f;
        // Without a new frame the buffer is left alone and keeps its last picture.
        if (!c.capture->Grab(&f) || !f.pixels) continue;
        ++c.frameCount;
        // The channel's own buffer is handed over when it offers it: no copy of the picture.
        if (f.storage && f.storage->data() == f.pixels)
            HandOverVideoInputPicture(j, f.storage, static_cast<int16_t>(f.width), static_cast<int16_t>(f.height),
                                      c.bufferFlags);
        else
            SetUppBufferMultiChanVideoInputTexture(j, f.pixels, kPixelFormatBGRA, static_cast<int16_t>(f.width),
                                                   static_cast<int16_t>(f.height), c.bufferFlags);
    }
}

void SetSGMultiInputFormatStandard(int32_t n, int32_t standard) {
    MULTI_CHANNEL_INPUT* c = GetSGMultiChannelIndex(n, nullptr);
    if (!c || !c->capture) return;
    static constexpr media::CaptureStandard kStd[4] = {media::CaptureStandard::None, media::CaptureStandard::PAL,
                                                       media::CaptureStandard::SECAM, media::CaptureStandard::NTSC};
    // The format is recorded only when the device accepts the standard, so a refused choice is not
    // saved with the settings.
    if (standard >= 1 && standard <= 3 && c->capture->SetStandard(kStd[standard])) c->format = standard;
}

// Builds the source menu, in which each item's value says what was chosen: the place in the device
// list from 0, copies from 1000, frame-grabber inputs from 2000, board inputs from 3000 and off as
// 10000. SGInputSelectInputDeviceFromDeviceListMenu takes the same ranges apart, so both must
// change together, and the device list has to stay shorter than 1000 entries.
std::vector<SG_MENU_ITEM> SGInputDeviceMenuItems(const MULTI_CHANNEL_INPUT* c) {
    std::vector<SG_MENU_ITEM> items;
    items.push_back({"Input Off", 10000, false, true});
    // Starting at 0 means that no separator follows "Input Off" when the first entry belongs to
    // device 0; after that, each change of device gets one.
    int32_t previousDevice = 0;
    for (size_t e = 0; e < theSGInputDeviceList.size(); ++e) {
        const SG_DEVICE_INPUT_ENTRY& en = theSGInputDeviceList[e];
        if (en.deviceIndex != previousDevice) items.push_back({"-", -1, false, false});
        previousDevice = en.deviceIndex;
        // Menu control characters in the names would make separators or styles.
        auto clean = [](std::string t) {
            // The test for zero comes first because strchr also finds the end of its own string. A
            // name such as "HD-Cam" is shown as "HD Cam"; the tick is still decided on the
            // unchanged names.
            for (char& ch : t)
                if (ch && std::strchr(";\r^!</(-", ch)) ch = ' ';
            return t;
        };
        const std::string text = clean(en.device) + " -- " + clean(en.input);
        const bool ticked = c && c->sourceKind == kSourceGrabber && en.device == c->sourceName && en.input == c->sourceInputName;
        items.push_back({text, static_cast<int32_t>(e), ticked, true});
    }
    items.push_back({"-", -1, false, false});
    for (int32_t k = 1; k <= 20; ++k)
        items.push_back({"Copy of Video input " + std::to_string(k), 1000 + k - 1,
                         c && c->sourceKind == kSourceCopy && c->copiedChannel == k - 1, true});
    // The frame-grabber inputs, in the direct mode.
    if (GetLFGDirectMode()) {
        items.push_back({"-", -1, false, false});
        for (int32_t k = 1; k <= GetLFGInputChannelCount(); ++k)
            items.push_back({"LFG Direct Input " + std::to_string(k), 2000 + k - 1,
                             c && c->sourceKind == kSourceFrameGrabber && c->frameGrabberInput == k - 1, true});
    }
    items.push_back({"-", -1, false, false});
    items.push_back({haveWeGotPhoenixCardString(), -1, false, false});
    for (int32_t k = 1; k <= 6; ++k)
        items.push_back({"Phoenix input " + std::to_string(k), 3000 + k - 1, c && c->sourceKind == kSourceBoard && c->boardInput == k - 1, true});
    bool any = false;
    for (const auto& it : items) any = any || it.ticked;
    // With nothing else ticked, "Input Off" gets the tick. That includes a channel whose saved
    // device is not in the list at present.
    if (!any) items[0].ticked = true;
    return items;
}

// Stores the chosen source in the channel and restarts video input 1 only where the change needs
// it. Value 1004, for instance, sets copiedChannel to 4 and the name "Copy Of Video Input 5".
// Going from one copied channel to another needs no restart, because the next frame of the new
// source is already drawn into the copy. Board inputs are restarted each time.
int16_t SGInputSelectInputDeviceFromDeviceListMenu(ONESGINPUTCHANNEL*, MULTI_CHANNEL_INPUT* c, int32_t value) {
    if (!c) return 0;
    bool restart = false;
    const int32_t oldKind = c->sourceKind;
    if (value >= 1000 && value <= 1019) {
        c->on = 1;
        c->sourceKind = kSourceCopy;
        c->copiedChannel = value - 1000;
        std::snprintf(c->sourceName, sizeof c->sourceName, "Copy Of Video Input %d", c->copiedChannel + 1);
        CopyText(c->sourceInputName, sizeof c->sourceInputName, "Copy");
        restart = oldKind != kSourceCopy;
    } else if (value >= 2000 && value < 2000 + GetLFGInputChannelCount()) {
        c->on = 1;
        c->sourceKind = kSourceFrameGrabber;
        c->frameGrabberInput = value - 2000;
        std::snprintf(c->sourceName, sizeof c->sourceName, "LFG Input %d", c->frameGrabberInput + 1);
        CopyText(c->sourceInputName, sizeof c->sourceInputName, "LFG");
        restart = true;
    } else if (value >= 3000 && value <= 3005) {
        c->on = 1;
        c->sourceKind = kSourceBoard;
        c->boardInput = value - 3000;
        std::snprintf(c->sourceName, sizeof c->sourceName, "Phoenix Input %d", c->boardInput + 1);
        CopyText(c->sourceInputName, sizeof c->sourceInputName, "Phoenix");
        restart = true;
    } else if (value == 10000) {
        CopyText(c->sourceName, sizeof c->sourceName, "Off");
        CopyText(c->sourceInputName, sizeof c->sourceInputName, "Off");
        c->sourceKind = kSourceOff;
        c->on = 0;
        restart = oldKind != kSourceOff;
    } else if (value >= 0 && value < static_cast<int32_t>(theSGInputDeviceList.size())) {
        const SG_DEVICE_INPUT_ENTRY& e = theSGInputDeviceList[static_cast<size_t>(value)];
        // Both comparisons have to be made before the new names are written over the old ones
        // further down.
        const bool deviceChanged = e.device != c->sourceName;
        const bool inputChanged = e.input != c->sourceInputName;
        c->on = 1;
        c->sourceKind = kSourceGrabber;
        // Another input on an open device is switched at once, and only a new device or a new kind
        // of source leads to a restart.
        if ((deviceChanged || inputChanged) && c->capture) {
            c->capture->SelectInput(e.inputIndex);
            c->currentInput = c->source = static_cast<int16_t>(e.inputIndex);
        }
        CopyText(c->sourceName, sizeof c->sourceName, e.device.c_str());
        CopyText(c->sourceInputName, sizeof c->sourceInputName, e.input.c_str());
        restart = deviceChanged || (oldKind != kSourceGrabber);
    }
    if (restart && numSG.load() > 0) {
        // Stopping first closes the devices, so that the start opens them afresh from the new
        // settings.
        VideoInputOnOff(0, false);
        VideoInputOnOff(0, true);
    }
    return 0;
}

int16_t SGVDGetControl(MULTI_CHANNEL_INPUT* c, int control, uint16_t* value) {
    if (!c || control < 0 || control >= 7) return 0;
    if (c->sourceKind == kSourceGrabber && c->capture) {
        uint16_t v = 0;
        // On failure the caller's value stays as it was, and the result is 0 either way, so the
        // caller should give `value` a sensible content beforehand.
        if (c->capture->GetControl(ControlOf(control), &v) && value) *value = v;
    }
    return 0;
}

int16_t SGVDSetControl(MULTI_CHANNEL_INPUT* c, int control, uint16_t value) {
    if (!c || control < 0 || control >= 7) return 0;
    if (c->sourceKind == kSourceGrabber && c->capture) c->capture->SetControl(ControlOf(control), value);
    // Stored even when no device is open, and it is this value that SaveSGSettings writes.
    c->currentControls[control] = value;
    return 0;
}

// ---- Video-input buffers ------------------------------------------------------------------------

namespace {

// The frame-skip alpha of a buffer from the Playback Speed of the first layer showing it (only
// with input FX on); -1 for the fade range, with *fade its amount.
float FrameAlpha(PBUFFER_VIDEO_INPUT& b, float* fade) {
    *fade = 0.0f;
    // Without input FX every frame is taken whole, whatever the layers' Playback Speed says.
    if (!GetIsVideoInputFXOn(0)) return 1.0f;
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t l = 0; l < layers; ++l) {
        // The layers are searched in order and the first one showing this buffer decides. Further
        // layers with the same channel have no say in the skipping, and with no such layer every
        // frame is taken.
        const ONEGLMOVIE* m = GetGLMovie(l);
        if (!m || TruncToInt32(m->parameters[kParamLibrary].value.load()) != 255 ||
            TruncToInt32(m->parameters[kParamFile].value.load()) != b.bufferNumber)
            continue;
        const int32_t v = TruncToInt32(m->parameters[kParamPlaybackSpeed].value.load());
        if (v == 0) return 1.0f;
        if (v == 1) return 0.0f;
        if (v >= 2 && v <= 15) {
            // Speeds 2 to 15 let a frame through each time the steps add up to 1. Speed 2 adds
            // 0.1, so about every tenth frame passes; speed 15 adds 1 and lets all through. The
            // small tolerance accepts a sum that rounding left just under 1.
            b.skipAccumulator += fRescale(static_cast<float>(v), 2, 15, 0.1f, 1.0f);
            if (b.skipAccumulator >= 1.0f - 1e-6f) {
                b.skipAccumulator = 0;
                return 1.0f;
            }
            return 0.0f;
        }
        if (v >= 16 && v <= 30) {
            // Speeds 16 to 30 alternate between running and holding: frames pass while the sum is
            // at most 0.5 and are held until it reaches 1. At speed 30 the sums are 0.3, 0.6, 0.9
            // and 1.2, so one frame in four passes; at 16, with steps of 0.05, about ten pass and
            // then about ten are held.
            b.skipAccumulator += fRescale(static_cast<float>(v), 16, 30, 0.05f, 0.3f);
            if (b.skipAccumulator >= 1.0f) {
                b.skipAccumulator = 0;
                return 0.0f;
            }
            return b.skipAccumulator <= 0.5f ? 1.0f : 0.0f;
        }
        if (v >= 31 && v <= 60) {
            *fade = fRescale(static_cast<float>(v), 31, 60, 0, 1);
            return -1.0f;
        }
        return 1.0f;
    }
    return 1.0f;
}

// The smear: the previous picture enlarged by 5 % about the centre at alpha 1 - mix, then the new
// picture at 80 % of its size about the centre at alpha mix (mix = smear mix / 255).
void DrawSmear(PBUFFER_VIDEO_INPUT& b, const MULTI_CHANNEL_INPUT* c, const uint8_t* src, int w, int h, bool field, int ox,
               int oy) {
    const int pw = b.pictureWidth, ph = b.pictureHeight;
    const float m = static_cast<float>(std::clamp(c->inputFX[5], 0, 255)) / 255.0f;
    const float cx = pw / 2.0f, cy = ph / 2.0f;
    auto blend = [](uint8_t* d, const uint8_t* s, float alpha) {
        // The source's own alpha scales the weight, so transparent pixels leave the picture below
        // as it is. All four bytes are blended, the alpha among them.
        const float a = alpha * s[3] / 255.0f;
        for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(std::lround(s[k] * a + d[k] * (1.0f - a)));
    };
    // A copy is needed because the loop writes into b.picture while it reads from other places of
    // the same picture; without it, pixels already blended would be blended in again.
    const std::vector<uint8_t> previous = b.picture;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // Works backwards from each target pixel to the pixel it shows, so the enlarged
            // picture has no holes. With a width of 100, column 0 reads column 2 and column 99
            // reads column 97.
            const int px = static_cast<int>(std::floor((x + 0.5f - cx) / 1.05f + cx));
            const int py = static_cast<int>(std::floor((y + 0.5f - cy) / 1.05f + cy));
            if (px < 0 || px >= pw || py < 0 || py >= ph) continue;
            blend(&b.picture[(static_cast<size_t>(y) * pw + x) * 4], &previous[(static_cast<size_t>(py) * pw + px) * 4], 1.0f - m);
        }
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // With a width of 100, columns 10 to 89 read columns 0 to 99 of the new picture.
            // Column 0 would read column -12 and is skipped, so the border keeps the enlarged
            // previous picture, which is what makes the trail.
            const int px = static_cast<int>(std::floor((x + 0.5f - cx) / 0.8f + cx)) - ox;
            const int py = static_cast<int>(std::floor((y + 0.5f - cy) / 0.8f + cy)) - oy;
            const int sy = field ? py * 2 : py;
            if (px < 0 || px >= w || py < 0 || sy >= h) continue;
            blend(&b.picture[(static_cast<size_t>(y) * pw + x) * 4], src + (static_cast<size_t>(sy) * w + px) * 4, m);
        }
}

// Redraws buffer b's picture from a captured frame with channel c's settings (the crop and FX
// switches of video input 1). `handOver`, when given, is the caller's buffer that holds `src`: a
// picture that replaces the whole picture unchanged takes its memory (and leaves the buffer's
// previous memory, of the same size, with the caller) instead of being copied.
void DrawIntoBuffer(PBUFFER_VIDEO_INPUT& b, const MULTI_CHANNEL_INPUT* c, const uint8_t* src, int w, int h, uint32_t flags,
                    std::vector<uint8_t>* handOver = nullptr) {
    b.flags = flags;
    const bool field = (flags & kBufferFieldMode) != 0;
    b.verticalScale = field ? 0.5f : 1.0f;
    const int pw = std::min(w, kVideoBufferWidth);
    // In field mode two source rows make one row of the picture, so a frame of 480 rows fills 240;
    // verticalScale records that.
    const int ph = std::min(field ? h / 2 : h, kVideoBufferHeight);
    if (pw <= 0 || ph <= 0) return;
    const size_t bytes = static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4;
    if (b.picture.size() != bytes || b.pictureWidth != pw || b.pictureHeight != ph) {
        b.picture.assign(bytes, 0);
        b.pictureWidth = static_cast<int16_t>(pw);
        b.pictureHeight = static_cast<int16_t>(ph);
        b.cleared = 0;
    }
    if (!b.cleared || (c && c->clearRequest)) {
        std::fill(b.picture.begin(), b.picture.end(), 0);
        b.cleared = 1;
        // A clear request is served once. The channel is passed as const, hence the cast to take
        // the request back.
        if (c) const_cast<MULTI_CHANNEL_INPUT*>(c)->clearRequest = 0;
    }
    float fade = 0;
    const float a = FrameAlpha(b, &fade);
    // Returning here also leaves pictureSerial unchanged, so the held picture is neither uploaded
    // again nor sent through the colour FX again.
    if (a == 0.0f) return;  // the picture holds
    // The crop switch governs the offsets as well as the bars: with it off the picture sits at the
    // origin whatever the channel's settings are.
    const bool crop = GetIsVideoCropInputOn(0) && c;
    const int ox = crop ? c->leftOffset : 0, oy = crop ? c->topOffset : 0;
    const float keep = a < 0 ? 1.0f - fade : 0.0f, take = a < 0 ? 1.0f - fade : 1.0f;
    const bool smear = a > 0 && c && GetIsVideoInputFXOn(0) && c->inputFX[4] == 1;
    if (smear) DrawSmear(b, c, src, w, h, field, ox, oy);
    // The common case, a whole picture in place: row copies.
    const bool plain = !smear && !field && a > 0 && ox == 0 && oy == 0;
    // A whole picture of the buffer's size with no crop bars to draw over it: the caller's memory
    // becomes the picture. The copies of this channel read `src` afterwards; it is the picture's
    // memory now, and only this producer writes it.
    const bool whole = plain && !crop && pw == w && ph == h && handOver && handOver->data() == src &&
                       handOver->size() == bytes;
    if (whole)
        b.picture.swap(*handOver);
    else if (plain)
        for (int y = 0; y < ph && y < h; ++y)
            std::memcpy(&b.picture[static_cast<size_t>(y) * static_cast<size_t>(pw) * 4], src + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
                        static_cast<size_t>(std::min(pw, w)) * 4);
    for (int y = 0; y < ph && !smear && !plain; ++y) {
        // A positive offset moves the picture towards higher rows: with topOffset 10, row 10 shows
        // source row 0. Target rows that fall outside the source are not written with new pixels.
        const int sy = y - oy;
        uint8_t* row = &b.picture[static_cast<size_t>(y) * static_cast<size_t>(pw) * 4];
        if (a < 0)
            for (int x = 0; x < pw * 4; ++x) row[x] = static_cast<uint8_t>(row[x] * keep);
        if (sy < 0 || sy >= (field ? h / 2 : h)) continue;
        const uint8_t* s0 = src + static_cast<size_t>(field ? sy * 2 : sy) * static_cast<size_t>(w) * 4;
        // In field mode row 3 of the picture is the mean of source rows 6 and 7. Otherwise both
        // pointers name the same row, and the mean below gives the value back unchanged.
        const uint8_t* s1 = field && sy * 2 + 1 < h ? s0 + static_cast<size_t>(w) * 4 : s0;
        for (int x = 0; x < pw; ++x) {
            const int sx = x - ox;
            if (sx < 0 || sx >= w) continue;
            uint8_t* d = row + static_cast<size_t>(x) * 4;
            for (int k = 0; k < 4; ++k) {
                const float v = (s0[sx * 4 + k] + s1[sx * 4 + k]) * 0.5f;
                d[k] = static_cast<uint8_t>(std::min(255.0f, (a < 0 ? d[k] : 0.0f) + v * take));
            }
        }
    }
    if (crop) {
        auto bar = [&](int x0, int y0, int x1, int y1) {
            // The limits are held to the picture, so a crop wider than the picture clears all of
            // it: with 720 columns, a left crop of 1000 ends at 720. A bar whose ends are the
            // wrong way round clears nothing.
            x0 = std::clamp(x0, 0, pw);
            x1 = std::clamp(x1, 0, pw);
            y0 = std::clamp(y0, 0, ph);
            y1 = std::clamp(y1, 0, ph);
            for (int y = y0; y < y1; ++y)
                std::memset(&b.picture[(static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x0)) * 4], 0,
                            static_cast<size_t>(std::max(0, x1 - x0)) * 4);
        };
        if (c->topCrop) bar(0, 0, w, c->topCrop);
        if (c->bottomCrop) bar(0, h - c->bottomCrop, w, h);
        if (c->leftCrop) bar(0, 0, c->leftCrop, h);
        if (c->rightCrop) bar(w - c->rightCrop, 0, w, h);
    }
    // Tells the readers that the picture has changed: GetVideoInputpBufferIDSize compares it with
    // the serial it last uploaded.
    ++b.pictureSerial;
}

}  // namespace

namespace {

// One frame of channel `buffer` into its buffer and those of its copies; `handOver` as for
// DrawIntoBuffer.
void TakeVideoInputFrame(int16_t buffer, const uint8_t* pixels, uint32_t pixelFormat, int16_t width, int16_t height,
                         uint16_t flags, std::vector<uint8_t>* handOver) {
    if (buffer < 0 || buffer >= kMaxVideoChannels) return;
    // Boards deliver 'yuvs' (Y0 U Y1 V, two bytes a pixel): made BGRA here, once per frame.
    thread_local std::vector<uint8_t> converted;
    if (pixelFormat == kPixelFormatYUVS422 && pixels && width > 0 && height > 0) {
        // Two pixels share four bytes: an odd last column has no bytes of its own.
        const size_t stride = static_cast<size_t>(width) * 2;
        width = static_cast<int16_t>(width & ~1);
        if (width == 0) return;
        YUVS422ToBGRA(pixels, width, height, stride, &converted);
        pixels = converted.data();
        // The converted picture is ours: the buffer may keep it, and the next frame is converted
        // into the memory it gives back.
        handOver = &converted;
    }
    glPerformance(0, kTimerVideoInTexture);
    PBUFFER_VIDEO_INPUT& b = VideoInputBuffers[buffer];
    // A call without a picture only records the flags and leaves the last picture standing. The
    // timing begun above must be ended on this way out as well.
    if (!pixels || width <= 0 || height <= 0) {
        std::lock_guard lock(b.lock);
        b.flags = flags;
        glPerformance(1, kTimerVideoInTexture);
        return;
    }
    {
        // The lock is released at the end of this block, before any copy's buffer is locked. No
        // two buffer locks are held at once in this function, so their order cannot matter.
        std::lock_guard lock(b.lock);
        if (!b.initialised) {
            b.bufferNumber = buffer;
            b.initialised = 1;
            b.ready = 1;
        }
        // Counts the frames that followed the first one of the same size, so the first frame and
        // each change of size set it to 0.
        if (width != b.previousWidth || height != b.previousHeight) b.frameCount = 0;
        else ++b.frameCount;
        b.width = b.previousWidth = width;
        b.height = b.previousHeight = height;
        DrawIntoBuffer(b, GetSGMultiChannelIndex(buffer, nullptr), pixels, width, height, flags, handOver);
    }
    // Copies of this channel take the same frame with their own settings.
    for (int32_t p = 0; p < kMaxVideoChannels; ++p) {
        MULTI_CHANNEL_INPUT* copy = GetSGMultiChannelIndex(p, nullptr);
        if (!copy || p == buffer || copy->sourceKind != kSourceCopy || copy->copiedChannel != buffer) continue;
        PBUFFER_VIDEO_INPUT& pb = VideoInputBuffers[p];
        std::lock_guard lock(pb.lock);
        if (!pb.initialised) {
            pb.bufferNumber = static_cast<int16_t>(p);
            pb.initialised = pb.ready = 1;
        }
        pb.width = width;
        pb.height = height;
        // A copy uses its own flags and crop and is given no memory to take over, because `pixels`
        // may by now be the source buffer's picture.
        DrawIntoBuffer(pb, copy, pixels, width, height, copy->bufferFlags);
    }
    glPerformance(1, kTimerVideoInTexture);
}

}  // namespace

void SetUppBufferMultiChanVideoInputTexture(int16_t buffer, const uint8_t* pixels, uint32_t pixelFormat, int16_t width,
                                            int16_t height, uint16_t flags) {
    TakeVideoInputFrame(buffer, pixels, pixelFormat, width, height, flags, nullptr);
}

void HandOverVideoInputPicture(int16_t buffer, std::vector<uint8_t>* pixels, int16_t width, int16_t height,
                               uint16_t flags) {
    if (!pixels) return;
    // Negative sizes count as 0, so they pass the size test and reach TakeVideoInputFrame, which
    // only records the flags. A vector larger than the picture is accepted too, but its rows are
    // copied, since only one of exactly the right size can be swapped in.
    const size_t bytes = static_cast<size_t>(std::max<int16_t>(width, 0)) * static_cast<size_t>(std::max<int16_t>(height, 0)) * 4;
    if (pixels->size() < bytes) return;  // not a whole picture of that size
    TakeVideoInputFrame(buffer, pixels->data(), kPixelFormatBGRA, width, height, flags, pixels);
}

PBUFFER_VIDEO_INPUT* GetVideoInputBuffer(int16_t buffer) {
    return (buffer >= 0 && buffer < kMaxVideoChannels) ? &VideoInputBuffers[buffer] : nullptr;
}

namespace {

// The input colour FX of the buffers (render task only): each buffer's offscreen image, made at
// its first use at the fixed buffer size, and what it was last drawn from.
struct INPUT_FX_IMAGE {
    PBUFFER_INFO image;
    uint64_t drawnSerial = 0;
    // The -1 values match no real choice, so the first comparison in ApplyInputColourFX differs
    // and the image is drawn.
    int32_t drawnFX[4] = {-1, -1, -1, -1};
    int32_t width = 0, height = 0;
    uint32_t source = 0;
};
std::array<INPUT_FX_IMAGE, kMaxVideoChannels> gInputFXImages;
// The private layer record that carries a channel's colour FX to the colour FX stage.
ONEGLMOVIE& InputFXLayer() {
    static ONEGLMOVIE layer;
    return layer;
}
// The drawing function receives only a layer and an image, so the record being drawn is passed
// through this pointer. It is set just around the call of DrawIntoPBufferUsing and is null at
// other times.
INPUT_FX_IMAGE* gDrawing = nullptr;

// Into the offscreen image: the captured picture through the channel's colour FX, upright at the
// image's origin.
void DrawInputFX(ONEGLMOVIE* layer, PBUFFER_INFO* image) {
    const float w = static_cast<float>(gDrawing->width), h = static_cast<float>(gDrawing->height);
    glViewport(0, 0, image->width, image->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the image, so the quad below is drawn at the picture's own size
    // without scaling.
    glOrtho(0, image->width, 0, image->height, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    LayersComposite().DoColourShader(2, layer, gDrawing->drawnFX[0]);
    // Selected anew, so that the picture is bound on unit 0 whichever unit the colour stage left
    // active.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gDrawing->source);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(0, 0);
    // Rectangle textures are addressed in pixels and not from 0 to 1, which is why the picture's
    // size serves as texture coordinate and as position.
    glTexCoord2f(0, h); glVertex2f(0, h);
    glTexCoord2f(w, h); glVertex2f(w, h);
    glTexCoord2f(w, 0); glVertex2f(w, 0);
    glEnd();
    if (layer->fragmentTarget) glDisable(layer->fragmentTarget);
    // GLenum is unsigned, so the loop ends at 1 and unit 0 is dealt with after it; a condition of
    // u >= 0 would never become false. Switching the units off keeps the colour stage's textures
    // out of later drawing.
    for (GLenum u = 3; u >= 1; --u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        if (layer->fragmentTarget) glDisable(layer->fragmentTarget);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
}

// With input FX on (video input 1's switch) and a colour FX chosen for the channel, the picture
// is drawn through it into the buffer's offscreen image once per new picture or FX change; the
// image's texture, or 0 when there is no FX to apply or no image could be made.
uint32_t ApplyInputColourFX(int32_t n, uint32_t source, int32_t w, int32_t h, uint64_t serial) {
    if (!GetIsVideoInputFXOn(0) || !LayersComposite().DoColourShader.filled()) return 0;
    const MULTI_CHANNEL_INPUT* c = GetSGMultiChannelIndex(n, nullptr);
    if (c == nullptr || c->inputFX[0] <= 0) return 0;
    INPUT_FX_IMAGE& fx = gInputFXImages[static_cast<size_t>(n)];
    // The image is made when a channel first needs it. If that fails, 0 is returned, the caller
    // shows the plain texture, and the next call tries again.
    if (!fx.image.made) {
        fx.image.width = kVideoBufferWidth;
        fx.image.height = kVideoBufferHeight;
        SetUpGLpBuffer(0, &fx.image);
        if (!fx.image.made) return 0;
    }
    const int32_t wanted[4] = {c->inputFX[0], c->inputFX[1], c->inputFX[2], c->inputFX[3]};
    // Several layers showing the same channel share one drawing: the second request finds the
    // serial, the texture and the four FX values unchanged and goes straight to the finished
    // image.
    if (fx.drawnSerial != serial || fx.source != source || !std::equal(wanted, wanted + 4, fx.drawnFX)) {
        std::copy(wanted, wanted + 4, fx.drawnFX);
        fx.drawnSerial = serial;
        fx.source = source;
        fx.width = std::min(w, kVideoBufferWidth);
        fx.height = std::min(h, kVideoBufferHeight);
        ONEGLMOVIE& layer = InputFXLayer();
        layer.currentTexture = source;
        layer.drawTextureWidth = static_cast<int16_t>(fx.width);
        layer.drawTextureHeight = static_cast<int16_t>(fx.height);
        // The channel's colours run from 0 to 255 and the layer's parameters from 0 to 1, so 128
        // becomes about 0.502. Red, green and blue go to parameters 8, 9 and 10.
        for (int k = 0; k < 3; ++k) layer.parameters[static_cast<size_t>(8 + k)].value = static_cast<float>(wanted[1 + k]) / 255.0f;
        gDrawing = &fx;
        DrawIntoPBufferUsing(&DrawInputFX, &layer, &fx.image);
        gDrawing = nullptr;
    }
    return fx.image.texture.load();
}

}  // namespace

// Returns the texture that shows channel n, uploading the picture first if it has changed, and
// with the colour FX applied when they are on. Needs a current GL context. A result of 0 means
// that there is no picture yet, and the sizes are then left unset.
uint32_t GetVideoInputpBufferIDSize(int32_t n, int32_t* width, int32_t* height) {
    if (n < 0 || n >= kMaxVideoChannels) return 0;
    // Noted before the test for an empty picture. A channel that nobody shows captures nothing, so
    // if only successful requests counted, a channel without a picture would never get its first
    // one.
    NoteVideoInputShown(n);
    PBUFFER_VIDEO_INPUT& b = VideoInputBuffers[n];
    // Held during the upload, so a capture cannot swap or rewrite the picture's memory while GL
    // reads it.
    std::lock_guard lock(b.lock);
    if (b.picture.empty()) return 0;
    if (b.uploadedSerial != b.pictureSerial || b.texture == 0) {
        if (b.texture == 0) glGenTextures(1, &b.texture);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, b.texture);
        // These settings belong to the GL context and other drawing may have changed them; the
        // picture's rows lie directly one after the other.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // New texture storage is made only when the size changes. A picture of the same size is
        // written into the existing storage.
        if (b.uploadedWidth != b.pictureWidth || b.uploadedHeight != b.pictureHeight) {
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, b.pictureWidth, b.pictureHeight, 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, b.picture.data());
            b.uploadedWidth = b.pictureWidth;
            b.uploadedHeight = b.pictureHeight;
        } else {
            glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, b.pictureWidth, b.pictureHeight, GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, b.picture.data());
        }
        b.uploadedSerial = b.pictureSerial;
    }
    if (width) *width = b.pictureWidth;
    if (height) *height = b.pictureHeight;
    if (const uint32_t withFX = ApplyInputColourFX(n, b.texture, b.pictureWidth, b.pictureHeight, b.pictureSerial)) {
        if (width) *width = std::min<int32_t>(b.pictureWidth, kVideoBufferWidth);
        if (height) *height = std::min<int32_t>(b.pictureHeight, kVideoBufferHeight);
        return withFX;
    }
    return b.texture;
}

float GetVideoInputAspectRatioCompensation(int32_t n) {
    if (n < 0 || n >= kMaxVideoChannels) return 1.0f;
    PBUFFER_VIDEO_INPUT& b = VideoInputBuffers[n];
    std::lock_guard lock(b.lock);
    // A buffer that has had no frame yet counts as full width, whatever its flags say.
    return (b.ready && (b.flags & kBufferHalfWidth)) ? 0.5f : 1.0f;
}

bool CopyVideoInputPicture(int16_t n, std::vector<uint8_t>* pixels, int* width, int* height, uint64_t* serial) {
    PBUFFER_VIDEO_INPUT* b = GetVideoInputBuffer(n);
    if (!b) return false;
    // Asking for the pixels keeps the channel capturing just as drawing it does, and as above the
    // request counts even when there is no picture yet.
    NoteVideoInputShown(n);
    std::lock_guard lock(b->lock);
    if (b->picture.empty()) return false;
    if (pixels) *pixels = b->picture;
    if (width) *width = b->pictureWidth;
    if (height) *height = b->pictureHeight;
    // Lets the caller tell on a later call whether the picture has changed. When the function
    // returns false, none of the results has been written.
    if (serial) *serial = b->pictureSerial;
    return true;
}

void ResetVideoInputsForTest() {
    // Has to come before the channels are reset, because shutDownSGInput looks at their source
    // kinds to decide whether the boards must be stopped.
    for (int16_t i = 0; i < kMaxVideoInputs; ++i) shutDownSGInput(&TheSG[i].capture);
    for (auto& s : TheSG) {
        s.inputNumber = 0;
        s.on = s.cropOn = s.fxOn = s.shownOn = s.previewOn = s.digitise = 0;
        s.output = 0;
        s.name[0] = 0;
        s.capture.inputNumber = 0;
        for (auto& c : s.capture.channels) c = MULTI_CHANNEL_INPUT{};
    }
    numSG.store(0);
    maxVideoInputs.store(kMaxVideoChannels);
    theSGInputDeviceList.clear();
    possibleDeviceInputAvailableCount = 0;
    for (auto& t : gLastShown) t.store(0);
    for (auto& b : VideoInputBuffers) {
        std::lock_guard lock(b.lock);
        b.bufferNumber = 0;
        b.flags = 0;
        b.frameCount = 0;
        b.skipAccumulator = 0;
        b.width = b.height = b.pictureWidth = b.pictureHeight = b.previousWidth = b.previousHeight = 0;
        b.initialised = b.ready = b.cleared = 0;
        b.picture.clear();
        b.pictureSerial = 0;
        // Both serials are now 0 and would look up to date; the texture name of 0 below is what
        // makes the next picture request upload again.
        b.uploadedSerial = 0;
        b.uploadedWidth = b.uploadedHeight = 0;
        b.texture = 0;  // the GL names went with their contexts
    }
}

}  // namespace orv
