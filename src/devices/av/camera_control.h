// The camera control device (device slot 77, panel kind 1282): up to 8 remote cameras and camera
// control units. Each unit has a camera type (11 rows), which fixes its protocol (Panasonic AW
// serial 1, VISCA 10, Panasonic AW over HTTP 20, Pelco-D 30, camera control unit 40) and the
// parameters it offers. Cues, the panel and the DMX personalities 123 and 124 set a unit's
// current values; the builder turns the first value that differs from the one last sent into one
// command, and the sender on the play-bar tick paces the commands per protocol class (one
// serial command per 16 system ticks for classes 1, 30 and 40, per 4 for VISCA, one HTTP request
// per 5 ticks and unit). VISCA replies become captured input cues.
//
// Threads: cues and the sender on the tick, the reply parser on the port's input thread, DMX on
// the render task, the panel on the main thread. Values are atomics, each written whole; the
// queues are touched only by the tick.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

namespace platform { class TickClock; }
struct DMXINPUT_DEFS;
struct PREFS_ATTRIBUTE_KEY_VALUE;
// A key-table accessor (the attribute-key family's function type).
using CameraKeysAccessor = const PREFS_ATTRIBUTE_KEY_VALUE* (*)(unsigned long selector, unsigned long* count);

constexpr short kCameraDevice = 77;
constexpr short kCameraPanelKind = 1282;
constexpr short kMaxCameras = 8;
constexpr int kCameraParams = 23;
constexpr int kCameraQueueSize = 200;
constexpr uint32_t kCameraDMXInputKey = 123;
constexpr uint32_t kCameraExtViscaDMXInputKey = 124;

// Parameter numbers.
enum : int32_t {
    kCamPan = 1, kCamTilt = 2, kCamZoom = 3, kCamIris = 4, kCamFocus = 5, kCamWhiteBalance = 6, kCamGain = 7,
    kCamFocusMode = 12, kCamPanSpeed = 13, kCamTiltSpeed = 14, kCamExposureMode = 15, kCamShutter = 16,
    kCamExpComp = 19, kCamAddress = 21
};

// Protocol classes.
enum : int16_t { kCamClassNone = 0, kCamClassAWSerial = 1, kCamClassVisca = 10, kCamClassAWHttp = 20,
                 kCamClassPelcoD = 30, kCamClassCCU = 40 };

// Type flags.
enum : int32_t { kCamFlagAutoSelect = 1, kCamFlagVisca5DigitPan = 2, kCamFlagVisca4DigitPan = 4 };

// Edit kinds of a parameter row.
enum : int32_t { kCamEditFader = 0, kCamEditMenu = 1, kCamEditAddress = 3 };

struct CAMERA_PARAM_ROW {
    int32_t number;
    int32_t line;       // the panel pane that shows it (5 to 24)
    const char* name;
    int32_t editKind;
    int32_t unused[6];
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    int32_t step;
    int32_t dmxMinimum;
    int32_t dmxMaximum;
    CameraKeysAccessor keys;  // or null
};

struct CAMERA_TYPE {
    int16_t typeId;
    const char* name;
    const CAMERA_PARAM_ROW* rows;
    uint32_t rowCount;
    int16_t protocol;
    int32_t flags;
};
const std::array<CAMERA_TYPE, 11>& CameraTypes();

struct ONE_CAMERA_CONTROLLER;

struct ONE_CAMERA_COMMAND {
    int32_t kind = 0;  // 0 camera-select prefix, 1 command
    int32_t word = 0;
    int32_t length = 0;
    uint8_t data[512] = {};
    SERIALDEVICE* port = nullptr;
    ONE_CAMERA_CONTROLLER* owner = nullptr;  // web commands only
};

// A first-in-first-out queue over a fixed pool (no allocation after it is made).
class CameraCommandQueue {
public:
    bool Push(int32_t kind, const void* data, int32_t length, SERIALDEVICE* port, ONE_CAMERA_CONTROLLER* owner);
    // The head, or null when empty; Pop() returns it to the pool.
    const ONE_CAMERA_COMMAND* Head() const { return count_ > 0 ? &pool_[head_] : nullptr; }
    void Pop();
    int Count() const { return count_; }
    void Clear() { head_ = 0; count_ = 0; }

private:
    std::array<ONE_CAMERA_COMMAND, kCameraQueueSize> pool_{};
    int head_ = 0;
    int count_ = 0;
};

struct CAMERA_REPLY_PARSER {
    int32_t state = 0;
    int32_t address = 0;
    int32_t socket = 0;
    int32_t kind = 0;
    int32_t error = 0;
    int32_t command = 0;
};

struct ONE_CAMERA_CONTROLLER {
    int32_t spare = 0;
    int32_t unit = 0;
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    std::array<std::atomic<int32_t>, kCameraParams> current{};
    std::array<std::atomic<int32_t>, kCameraParams> displayed{};
    std::array<std::atomic<int32_t>, kCameraParams> lastSent{};
    std::atomic<int16_t> typeId{0};
    std::atomic<int16_t> protocol{0};
    std::atomic<int32_t> typeFlags{0};
    std::atomic<int32_t> address{0};
    std::atomic<const CAMERA_PARAM_ROW*> rows{nullptr};
    CameraCommandQueue webQueue;
    uint32_t lastWebSend = 0;
    std::atomic<uint32_t> rowCount{0};
    std::atomic<const char*> name{"None"};
    CAMERA_REPLY_PARSER reply;
};

// The key tables of the camera parameters (rows: key, menu text, value, flags 1 default and 2
// hidden, extra[0] the camera code, extra[1..2] the DMX levels that select the row).
const PREFS_ATTRIBUTE_KEY_VALUE* GetPelcoDFocusModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetPelcoDAddressKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300AddressKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300FocusModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300AEModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300WhiteBalanceModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetCameraDMXEnableModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300IrisModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyZ700IrisModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300GainModeAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300ExposureCompensationModeAutoInit(unsigned long selector,
                                                                               unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300NTSCShutterSpeedAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRCZ700NTSCShutterSpeedAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSonyBRC300PanTiltSpeedAutoInit(unsigned long selector, unsigned long* count);

// The protocol engine: builds the command for the first changed value (mode 1); 1 when one was
// queued.
short CameraDataOut(short unit, short mode, short value);
void ParseCameraReply(short unit);
// The VISCA reply parser on its own: one byte; true when it ended a reply (an acknowledge 10, a
// completion 11 or an error 12 with its code), which the unit captures as an input cue.
bool ViscaReplyFeed(CAMERA_REPLY_PARSER& parser, uint8_t byte, int32_t* command, int32_t* error);
// Feeds one byte to a unit's VISCA reply parser (what the input parse does per byte).
void ParseCameraReplyByte(short unit, uint8_t byte);
bool CameraQueueUpOutputCommand(int32_t kind, const void* data, int32_t length, SERIALDEVICE* port);
bool CameraQueueUpOutputWebCommand(short unit, int32_t kind, const void* data, int32_t length);

// The device.
short MakeCameraControlWindow();
void InitCameraDevice();
short GetNumCameras();
ONE_CAMERA_CONTROLLER* GetCamera(short unit);
void SetupCameraType(short unit);
// Chooses a type (the panel's type menu): keeps the address and the last-sent values.
void SetCameraType(short unit, int16_t typeId);
const CAMERA_PARAM_ROW* FindCameraParamRow(short unit, int32_t number);
// The unit's entry of the type table (its rows and their count, read together), or null.
const CAMERA_TYPE* CameraTypeOf(short unit);
// The value a parameter shows: "%s %d", "%s %s" or "Address %d" as the panel writes it.
std::string CameraParamText(short unit, const CAMERA_PARAM_ROW& row, int32_t value);
// Sets a value as the panel does (no clamp, key values stored directly).
void SetCameraValueFromPanel(short unit, int32_t number, int32_t value);

short CameraControlOut(THE_SEQ_CUE* cue);
short CameraRealTimeProcess();
char* CameraCommandString(THE_SEQ_CUE* cue, char* text);
char* CameraDeviceString(THE_SEQ_CUE* cue, char* text);
short CameraEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short CameraInputParse(PARSEMIDIIN* in);
short CameraMessages(short message, const DEVICE_MESSAGE_ARGS* args);
uint8_t CameraDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data);
const DMXINPUT_DEFS* CameraPersonality(uint32_t key);

// The clock of the sender in system ticks of 1/60 s (tests and the benchmark give their own).
uint32_t CameraTicksNow();
void SetCameraClock(platform::TickClock* clock);
// Commands waiting in the shared serial queue.
int CameraQueuedCommands();
// Commands lost because a queue was full, since start.
uint64_t CameraQueueRefusals();
void ResetCamerasForTests();

}  // namespace orv
