// The DMX input device: up to 150 input slots (one control-panel instance each). A slot that is
// on takes one universe from a source (the USB interface box, the USB widget or an Art-Net input
// universe), a start channel in it and a personality and unit of the registry, and every render
// frame hands that universe to the personality. Device 58 holds the slots, device 69 is the
// header of their panels. Settings live in preference file 20 and in XML configurations.
//
// Threads: the render task reads the slots every frame while the main thread (panels, cues, web
// commands, settings) changes them; every slot field is an atomic, so a change takes effect at
// the next frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/attrkeys.h"
#include "core/prefs.h"
#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kDMXInputPanelCode = 1049;
constexpr short kDMXInputDevice = 58;
constexpr short kDMXMasterDevice = 69;
constexpr int kMaxDMXInputs = 150;

enum : int32_t { kDMXSourceOIB = 0, kDMXSourcePeperoni = 4, kDMXSourceArtNet = 10 };

struct DMX_INPUT_SLOT {
    std::atomic<uint32_t> flags{0};
    std::atomic<uint8_t> on{0};
    std::atomic<uint8_t> savedOn{0};
    std::atomic<uint8_t> shownOn{0};
    std::atomic<uint8_t> changed{0};
    std::atomic<int32_t> source{0};
    std::atomic<uint16_t> startChannel{0};
    std::atomic<uint32_t> key{0};
    std::atomic<int16_t> deviceType{0};
    std::atomic<int16_t> unit{0};
};

extern std::array<DMX_INPUT_SLOT, 200> TheDMXInputs;
int16_t GetNumDMXInputs();
void SetNumDMXInputsForTest(int16_t count);

// Start-up and device operations.
short MakeDMXInputControlWindow();
void InitDMXInputDevice();
short DMXInputControl(THE_SEQ_CUE* cue);
char* DMXDeviceString(THE_SEQ_CUE* cue, char* buffer);
char* DMXMasterDeviceString(THE_SEQ_CUE* cue, char* buffer);
// Messages: 1 load, 2 shut down (saves and stops the Art-Net node), 5 save, 4 panel height
// (args->unit), 6 web panel (args->unit, args->stream), 7 read and 8 write the XML configuration
// (args->context is the preference file's APP_PREFS_FILES record).
short DMXMessages(short message, const DEVICE_MESSAGE_ARGS* args);
short DMXMasterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
// The XML owner function of the slots' configuration (messages 7 read and 8 write).
long DMXInputXMLMessages(short message, APP_PREFS_FILES* row);

// Per frame (render task).
int32_t ReadDMXInputAtInteruptTime();
bool GetDMXInputControlPanelBaseChannelAndData(int16_t slot, uint16_t* start, const uint8_t** data);

// Queries and switches for other devices.
bool IsDMXInputOnForThisDevice(int16_t deviceType, int16_t unit);
bool IsDMXInputOnForThisDMXDeviceType(uint32_t key, int16_t unit);
void ResetDMXInputParameters(int16_t slot);
int32_t TurnOffAllDMXInputsSaveState();
int32_t TurnOnAllDMXInputsSaveState();

// Texts, tables and menus.
char* GetDMXInputDeviceTypeString(char* buffer, int16_t slot);
const PREFS_ATTRIBUTE_KEY_VALUE* GetDMXUniverseKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetDMXChannelKeysAutoInit(unsigned long selector, unsigned long* count);
struct DMXSourceMenuItem {
    std::string text;
    int32_t value = 0;
    bool checked = false;
    bool separator = false;
};
void MakeDMXDeviceMenu(int32_t selector, std::vector<DMXSourceMenuItem>* menu, std::FILE* file, int32_t currentSource);
int32_t ProcessDMXDocsCommand(const char* tag, std::FILE* file);


}  // namespace orv
