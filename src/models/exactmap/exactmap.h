// Exact maps: a mix's output described as mapping elements (lines, triangles, plain and rotatable
// rectangles, keystone rectangles and four-point warps), each with up to 10 points that have an
// output position, a source position, an optional join name tying points of different elements
// together and controller bindings. 20 configurations of 1000 element slots, 20 example
// configurations (empty), a per-mix choice of configuration and screen space, and 80 controller
// slots driven by the controller parameters 400 and 401.
//
// The editor and the model conversion run on the main thread; the controller setter on whichever
// thread sets parameters (its slots are atomics). The configurations are plain memory.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/attrkeys.h"
#include "core/prefs.h"

namespace orv {

constexpr int kExactMapConfigs = 20;
constexpr int kExactMapElements = 1000;
constexpr int kExactMapPoints = 10;
constexpr int kExactMapMixes = 32;
constexpr int kExactMapControllerSlots = 80;

constexpr uint32_t kExactMapLine = 0x6D704C6E;      // 'mpLn'
constexpr uint32_t kExactMapTriangle = 0x6D705452;  // 'mpTR'
constexpr uint32_t kExactMap2dRect = 0x6D703264;    // 'mp2d'
constexpr uint32_t kExactMap2dRectRotatable = 0x6D703272;  // 'mp2r'
constexpr uint32_t kExactMapKeystone = 0x6B795254;  // 'kyRT'
constexpr uint32_t kExactMapWarp = 0x6B793470;      // 'ky4p'

// A text the record owns; empty stands for none.
struct ONE_EXACTMAP_POINT {
    float outputX = 0, outputY = 0;
    float sourceX = 0, sourceY = 0;
    std::string joinName;
    float savedX = 0, savedY = 0;
    int32_t xBinding = 0, yBinding = 0;
};

struct ONE_EXACTMAP_ELEMENT {
    uint8_t inUse = 0;
    uint32_t kind = 0;
    int32_t sourceImage = 0;
    std::string name, secondText, thirdText;
    float offsetY = 0, offsetX = 0;
    int32_t onOff = 0, mixFX = 0, perspective = 0, aspect = 0, intensityMode = 0, orientation = 0;
    int32_t integerSetting = 0;
    float settings[4] = {0, 0, 0, 0};
    int32_t bindings[4] = {0, 0, 0, 0};
    int32_t pointCount = 0;
    std::array<ONE_EXACTMAP_POINT, kExactMapPoints> points;
    float level1 = 0, level2 = 0;
    int32_t generalA = 0, generalB = 0, generalC = 0;
};

struct ONE_EXACTMAP_CONFIG {
    std::string name;
    uint32_t outputSteps[4] = {0, 0, 0, 0};
    std::array<ONE_EXACTMAP_ELEMENT, kExactMapElements> elements;
};

struct ONE_EXACTMAP_MIX {
    int32_t config = 0;
    int32_t screenSpace = 0;  // 0 "Screen", 1 "texture"
};

struct ONE_EXACTMAP_CONTROLLER {
    std::atomic<int32_t> source{0};
    std::atomic<uint8_t> sourceChanged{0};
    std::atomic<float> intensity{0.0f};
    std::atomic<uint8_t> intensityChanged{0};
};

// One row of a click-id table: the click id and the value it edits, with the drag's step and range.
struct PARAM_LOOKUP {
    uint32_t id = 0;
    float* value = nullptr;
    void* secondValue = nullptr;
    uint32_t integer1 = 0;
    uint32_t integer2 = 0;
    float step = 0, minimum = 0, maximum = 0;
};
const PARAM_LOOKUP* findParamLookupFromID(const PARAM_LOOKUP* table, uint32_t count, uint32_t id);
uint32_t finduParamFromID(const PARAM_LOOKUP* table, uint32_t count, uint32_t id);
void* findsParamFromID(const PARAM_LOOKUP* table, uint32_t count, uint32_t id);
uint32_t finduParamValueFromID(const PARAM_LOOKUP* table, uint32_t count, uint32_t id);

// Configuration n (0..19; null outside), example n (0..19), the entry of mix 0..31 (null outside).
ONE_EXACTMAP_CONFIG* GetExactMapConfig(int32_t n);
ONE_EXACTMAP_CONFIG* GetExactMapExamplesConfig(int32_t n);
ONE_EXACTMAP_MIX* GetExactMapConfigForMix(int32_t mix);

uint32_t GetExactMapPreviewOptions();
uint32_t SetExactMapPreviewOptions(uint32_t bits);
bool GetExactMapMappingOn();
bool SetExactMapMappingOn(bool on);
int32_t GetExactMapGetUsingPreviewImage();
int32_t SetExactMapGetUsingPreviewImage(int32_t value);
bool SetReloadButtonDown(bool down);
bool GetReloadButtonDown();
int32_t SetCurrentEditExactMap(int32_t n);
int32_t GetCurrentEditExactMap();
uint8_t SetExactMapGetUsingPreviewScreenSpace(uint8_t flag);
uint8_t GetExactMapGetUsingPreviewScreenSpace();

// Parameters of the exact-map kind with the slot in place of a layer: 400 the source, 401 the
// intensity; a slot outside 0..79 is ignored.
void SetExactMapControllerFXFromParameter(int32_t slot, int32_t parameter, float value);
const ONE_EXACTMAP_CONTROLLER* GetExactMapController(int32_t slot);

// Element operations (indexes 0..999; anything else changes nothing).
void CopyOneMapFromIndexToIndex(ONE_EXACTMAP_CONFIG* from, ONE_EXACTMAP_CONFIG* to, int32_t fromIndex, int32_t toIndex);
void DuplicateOneExactMapElement(ONE_EXACTMAP_CONFIG* from, int32_t fromIndex, ONE_EXACTMAP_CONFIG* to, int32_t toIndex);
void DeleteOneExactMapElement(ONE_EXACTMAP_CONFIG* config, int32_t index);
void DeleteMapsFromExactMap(ONE_EXACTMAP_CONFIG* config, int32_t mode, int32_t index);
void InsertOneMapFromExactMap(ONE_EXACTMAP_CONFIG* config, int32_t mode, int32_t index, int32_t kind);
ONE_EXACTMAP_ELEMENT MakeNewExactMapElement(int32_t kind);
void AddMapFromExampleExactMap(int32_t config, int32_t ignored, int32_t example);
void exactMapMovePoints(int32_t mode, int32_t config, const char* name, float x, float y);
void JoinPointsWithSamePosition(ONE_EXACTMAP_CONFIG* config);
int32_t CountExactMapElementsInUse(const ONE_EXACTMAP_CONFIG* config);

// Value tables of the element fields and menus.
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapOnOffKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapMixFXKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapPerspectiveKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapAspectRatioCropKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapIntensityModeKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapRectOrientationKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixScreenSpaceKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSourceImageKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMixControllerKeysAutoInit(unsigned long selector, unsigned long* count);

// Hooks of the mix settings and the machine settings.
void DrawOneExactMapScreenForMixWindow(int16_t output, int16_t mix, void* screen);
long MixExactMapMessages(short message, APP_PREFS_FILES* row);
void ReloadExactMapPrefs();
void EditXMLInBrowser();

// Everything back to its start (tests).
void ResetExactMaps();

}  // namespace orv
