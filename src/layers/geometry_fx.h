// The geometry FX table: one row per geometry FX id (name, parameter labels, flags, the function
// that draws the layer, and optional functions for an options dialog, parameter texts and HTML
// help). 94 built-in rows are static data; rows of loaded visual-FX plug-ins are appended at
// start-up. A 256-entry lookup turns a layer's Geometry FX value into its row; an id that no
// row has draws through row 0, the plain plane.
//
// The table is built once on the main thread before the render task starts and only read after.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "core/registry.h"
#include "engine/layer.h"

namespace orv {

struct ONE_EXTERNAL_PLUGIN;

constexpr uint32_t kGeometryRowBuiltIn = 0x6B496E43;  // 'kInC'
constexpr uint32_t kGeometryRowPlugin = 0x6B436745;   // 'kCgE'

// Row flags.
constexpr uint32_t kGeoFlagTest = 1, kGeoFlagNoImage = 2, kGeoFlagKeystone = 4, kGeoFlagShutter = 8;

// GLU quadric draw styles (the values GLU gives them).
constexpr int32_t kGluPoint = 100010, kGluLine = 100011, kGluFill = 100012, kGluSilhouette = 100013;

struct ONE_ORVANE_GENPLUGIN {
    uint32_t magic = 0;
    uint32_t flags = 0;
    void (*drawFunction)(ONEGLMOVIE* layer) = nullptr;
    bool (*optionsDialogFunction)(const ONE_ORVANE_GENPLUGIN* row, uint32_t pluginCode, int16_t output) = nullptr;
    const char* name = nullptr;
    const char* label1 = nullptr;
    const char* label2 = nullptr;
    int32_t fxId = 0;
    int32_t quadricStyle = 0;
    int32_t fxIdCopy = 0;
    const char* dateText = nullptr;
    const char* makerText = nullptr;
    const char* noticeText = nullptr;
    const char* extraText = nullptr;
    int32_t (*extendedInformationFunction)(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra) = nullptr;
    int32_t (*htmlHelpFunction)(unsigned long code, std::FILE* file, unsigned long option) = nullptr;
    const ONE_EXTERNAL_PLUGIN* plugin = nullptr;
    uint32_t pluginCode = 0;
};

constexpr int kGeometryRows = 256;
constexpr int kBuiltInGeometryRows = 94;

// Draw functions that other parts of the program provide for built-in rows (keystone, split
// lines, models, sound, framestore...), keyed by FX id (0..255). They are added from the
// providers' register.cpp before SetUpGeometryLookup runs; a row whose function never comes
// draws nothing, as the built-in effects without a drawer do. Null members leave the row's own.
struct GeometryDrawRow {
    void (*draw)(ONEGLMOVIE* layer) = nullptr;
    int32_t (*extended)(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra) = nullptr;
    int32_t (*html)(unsigned long code, std::FILE* file, unsigned long option) = nullptr;
};
Registry<GeometryDrawRow>& GeometryDrawRows();

// Appends one plug-in row (the visual-FX plug-in host fills `row`); false when the table is full.
bool AddGeometryPluginRow(const ONE_ORVANE_GENPLUGIN& row);

// Appends one row per definition entry of every loaded plug-in from row `rowIndex` on; answers
// the index after the last row written.
int16_t AddExternalGeometryPluginToList(int16_t rowIndex);
void SetUpGeometryLookup();
// Back to the built-in content and an empty lookup (tests).
void ResetGeometryTable();

int16_t GetNumGeometryPlugins();
int16_t GetIndexedGeometryFXID(int16_t index);
int16_t GetGeometryFXIDIndex(int16_t fxId);
const ONE_ORVANE_GENPLUGIN* GetGeometryPluginDef(int16_t fxId);
// The row of a layer's Geometry FX value (0..255; anything else gives row 0).
const ONE_ORVANE_GENPLUGIN* GetGeometryLookup(int32_t fxValue);
const ONE_ORVANE_GENPLUGIN* GetGeometryRow(int32_t index);

const char* GetGeometryPluginName(int16_t selector, int16_t fxId);
// Label and value texts; each output buffer holds at least 64 bytes (null: not wanted).
void GetGeometryPluginParameterNameLabels(int16_t selector, int16_t fxId, float fx1Value, float fx2Value, char* label1Out,
                                          char* valueText1Out, char* label2Out, char* valueText2Out);
bool HasGeometryPluginExtendedParameterNameLabels(int16_t fxId);
void GetGeometryPluginExtendedParameterNameLabels(int16_t selector, ONEGLMOVIE* layer, char* textOut, char* extraOut);
bool HasPluginFXUserInfoDialog(int16_t fxId);
bool DoPluginFXUserInfoDialog(int16_t outputIndex, int16_t fxId);


}  // namespace orv
