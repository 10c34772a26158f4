// DMX input personalities: fixed layouts of consecutive DMX channels that drive one kind of
// target (a layer, a mix, a preset trigger, a deck ...). Every device kind that DMX can run
// registers its personalities here once at start-up; the DMX input slots choose one personality
// and unit each and hand it their universe every render frame. The registry also gives the
// descriptions, menus, stored key texts and the HTML channel documentation of every choice.
//
// Threads: registration runs on the main thread before the render task starts; afterwards the
// registry is only read (lookups on the render task, menus and texts on the main thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/attrkeys.h"

namespace orv {

// Channel definition flags.
enum : uint32_t {
    kDMXChannel16Bit = 0x1,
    kDMXChannelNoSlot = 0x10,      // takes no slot and is never applied
    kDMXChannelRescale = 0x10000,  // 8-bit value rescaled from 0..255 to minimum..maximum
};

struct ONEDMXINPUT_CHANNEL_DEF {
    int16_t parameter;
    int32_t minimum;
    int32_t maximum;
    int32_t spare1;
    const char* label;
    uint32_t flags;
    int32_t spare2;
    AttributeKeysAccessor keys;           // names ranges of the value (HTML page only), or null
    std::atomic<int32_t> currentValue;    // the value last applied (render task)
    int32_t spare3;
};

struct DMXINPUT_DEFS {
    uint32_t type;
    const char* name;
    ONEDMXINPUT_CHANNEL_DEF* defs;
    uint32_t count;
    const char* path;  // stored name, or null (then the personality has no key rows)
};

using DMXInputCallback = uint8_t (*)(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data);

// One registration.
struct DMXINPUT_REGISTRY_ENTRY {
    uint32_t key = 0;
    int32_t ownerDeviceType = 0;
    const int16_t* unitCount = nullptr;  // read at every use
    DMXInputCallback callback = nullptr;
    const DMXINPUT_DEFS* defs = nullptr;
    int16_t flag = 0;
    uint32_t extra = 0;
    int16_t channelCount = 0;
};

// Appends a personality; 1 on success. A key may be registered twice; lookups take the first.
int16_t RegisterDMXInput(uint32_t key, int16_t ownerDeviceType, const int16_t* unitCount, DMXInputCallback callback,
                         const DMXINPUT_DEFS* defs, int16_t flag, uint32_t extra);
int16_t CountDMXChannelInChannelDef(const DMXINPUT_DEFS* defs);
uint8_t DMXInputDeviceDoInputData(uint32_t key, int16_t ownerDeviceType, int16_t unit, int16_t offset,
                                  const uint8_t* data);
// buffer: at least 256 bytes.
char* GetDMXInputDeviceText(char* buffer, uint32_t key, int16_t ownerDeviceType, int16_t unit);
int16_t ResetDMXInputDeviceWhenTurnedOff(uint32_t key, int16_t ownerDeviceType, int16_t unit);
bool CheckDMXInputTypeExists(uint32_t key, int16_t ownerDeviceType, int16_t unit);
int16_t GetDeviceInfoFromIndex(uint32_t key, uint32_t unit, uint32_t* outKey, int16_t* outDeviceType,
                               uint16_t* outUnit);
const PREFS_ATTRIBUTE_KEY_VALUE* GetDMXInputDeviceKeysAutoInit(unsigned long selector, unsigned long* count);

// One item of the choice menu (the shell turns the list into a real pop-up).
struct DMXInputMenuItem {
    std::string text;        // "(-" for a separator
    int32_t refCon = -1;     // index of the registry entry
    int32_t commandId = 0;   // the unit
    bool checked = false;
    bool enabled = true;
};
void MakeDMXInputMenu(int32_t selector, std::vector<DMXInputMenuItem>* menu, std::FILE* file, uint32_t currentKey,
                      int16_t currentDeviceType, int16_t currentUnit);
// Applies the choice of a menu item to a slot's key, device type and unit (the pop-up's result);
// a layer that the slot stops driving is reset. False when the item names no entry.
bool ChooseDMXInputMenuItem(const DMXInputMenuItem& item, uint32_t* key, int16_t* deviceType, uint16_t* unit);
void WriteDMXDeviceChannelDefToHTML(std::FILE* file, int32_t a = 0, int32_t b = 0);

// The registry in order (read only).
const std::vector<DMXINPUT_REGISTRY_ENTRY>& GetDMXInputRegistry();
// Forgets every registration and the key table (tests).
void ResetDMXInputRegistryForTest();

// The layer personalities and their callback.
void RegisterOrvaneIIIDMXInput();
uint8_t OrvaneIIIDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t layer, int16_t offset, const uint8_t* data);
int32_t ProcessDMXInputMetaCommand(const char* tag, std::FILE* file);
const DMXINPUT_DEFS* GetLayerPersonality(uint32_t key);

const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerLibraryKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerInFrameKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerRotateKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerScaleKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerFadeKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayer8BitKeystoneKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerFX8bitKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerFX16bitKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExtendedFrameKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixParameterChannelKeysAutoInit(unsigned long selector, unsigned long* count);

}  // namespace orv
