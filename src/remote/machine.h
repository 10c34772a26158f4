// The machine control device (device 61, control panel 5121): this machine's settings record and
// its numbered do-commands (full screen, HUD, media scans, power and application commands...).
//
// Threads: do-command cues reach the device on the real-time tick and are handed to the main
// thread through a 50-cue pool; bare numbers from the web server and other machines enter
// through OrvaneMachineReceivedRemoteDoCommand on any thread. Settings fields are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/attrkeys.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kMachineControlDevice = 61;
constexpr short kMachineControlPanel = 5121;
constexpr int kMachineCommandPool = 50;
constexpr short kOIBPanelPicture = 661;  // the panel's picture: its height is the panel height

struct ORVANE_OIB {
    std::atomic<int16_t> flags{0};
    std::atomic<uint8_t> speedChanged{0};
    std::atomic<int16_t> interfaceBoxOpen{0};
    std::atomic<int16_t> remotePreviewBroadcastMode{0};
    std::atomic<int16_t> lastDrawnBroadcastMode{0};
    std::atomic<int16_t> doNotAcceptRemoteDoCommands{0};
    char machineName[30] = {};  // guarded by the settings lock (machine.cpp)
    std::atomic<int16_t> updateSpeedCode{0};
    std::atomic<int16_t> textureMode{0};
    std::atomic<int16_t> tripleBuffer{0};
    std::atomic<int16_t> mainThreadPriority{0};
    std::atomic<int16_t> yuvMovies{0};
    std::atomic<int16_t> frameDropping{0};
    std::atomic<int16_t> lowerResolutionMode{0};
    std::atomic<int16_t> directFrameLoading{0};
    std::atomic<int16_t> textureLoadWaitMode{0};
    std::atomic<int16_t> textureLoadWaitLoopDelay{0};
    std::atomic<int16_t> swapPoint{0};
    std::atomic<int16_t> moviesTaskType{0};
    std::atomic<int16_t> broadcastSubnetCode{0};
    std::atomic<int32_t> driverWorkAround{0};
    std::atomic<uint8_t> acceptPresets{0};
    std::atomic<uint8_t> sendPresets{0};
};
extern ORVANE_OIB TheOIB;

// Registration and the device.
short MakeOrvaneControlWindow();
// The idle pass: the panel's periodic update while it is shown (at most every 6 ticks).
void MachinePanelIdle(short flags);
void InitOrvaneOIBDevice();
short OrvaneMachineRealTimeControlOut(THE_SEQ_CUE* cue);
short OrvaneMachineNullProcess();
char* OrvaneOIBDeviceString(THE_SEQ_CUE* cue, char* buffer);
short OrvaneMachineEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short OIBDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
int16_t GetNumOrvOIB();

// Getters.
std::string GetOrvaneName();
void SetOrvaneName(const char* name);
int16_t GetRemoteBroadcastMode();
int16_t GetGLUpdateSpeedType();
bool isRemotePresetSendEnabled();
bool isRemotePresetAcceptEnabled();
int16_t GetATI2012BugFixOnOff();
bool AreYUVMoviesEnabled();
bool AreTripleMoviesEnabled();
bool AreWeDroppingFrames();
int16_t GetRemoteBroadcastAddressSubnet();
// The texture storage hint of the texture mode (a stored mode outside 0..2 counts as cached).
uint32_t getGLTextureMode();
void SaveAllOrvanePreferences();

// Key tables of the settings texts (menus, web pages, the configuration document).
const PREFS_ATTRIBUTE_KEY_VALUE* GetRemotePreviewBroadcastAttributesKeys(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetGlTextureModeAttributesKeys(unsigned long flags, unsigned long* count);

// Height of the machine control panel (its picture; a fixed height without one).
short GetOIBPanelHeight();

// Measures the refresh rate of every output display again; answers 1.
short UpdateMonitorRefreshRates();
// Installs the display reconfiguration callback once; later calls do nothing.
void SetUpDisplayCallback();
bool IsDisplayCallbackInstalled();
// What the display layer calls when a display is added, removed or changes mode: one line of
// the start-up debug output, nothing else.
void MyCGDisplayReconfigurationCallBack(uint32_t display, uint32_t flags, void* context);

// Do-commands.
int16_t OrvaneMachineReceivedRemoteDoCommand(int16_t command, uint8_t value);
int16_t OrvaneRemoteCommandFromWeb(int16_t command);
int16_t OrvaneMachineControlUserThread(const THE_SEQ_CUE* cue);
char* OrvaneMachineCommandString(THE_SEQ_CUE* cue, char* buffer);

// Zero record, start values, empty pool (tests).
void ResetMachineForTests();

}  // namespace orv
