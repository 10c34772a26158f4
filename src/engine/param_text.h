// One value of one layer or mix parameter as the text that displays, the HUD, remote panels,
// HTTP answers and the cue editor show: a number in controller scale for most parameters, a name
// or a formatted quantity where the number means something (library, file, play mode, FX
// choices, mix type). Also the information line of a layer's loaded movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/seam.h"

namespace orv {

struct ONEGLMOVIE;

// The names the texts need from the libraries above the engine. Until filled a name is unknown
// (the "no-fx", "no-lib", "no-file" and "N/A" forms).
struct EngineParamTextSeam : SeamTable {
    EngineParamTextSeam() : SeamTable("EngineParamText", Subsystem::Engine) {}
    // Colour FX: the name of a known FX id, null for an id not in the list.
    SeamFn<const char*(long id)> GetColourShaderPluginName{this, "GetColourShaderPluginName"};
    SeamFn<long(short selector, ONEGLMOVIE* layer, char* text, long extra)> GetColourPluginExtendedParameterNameLabels{
        this, "GetColourPluginExtendedParameterNameLabels"};
    // Geometry FX: the name of a known FX id, null for an id not in the list.
    SeamFn<const char*(int16_t fxId)> GetGeometryPluginName{this, "GetGeometryPluginName"};
    SeamFn<bool(int16_t fxId)> HasGeometryPluginExtendedParameterNameLabels{
        this, "HasGeometryPluginExtendedParameterNameLabels"};
    // Labels of FX 1 and FX 2; each buffer holds at least 64 bytes.
    SeamFn<void(int16_t selector, int16_t fxId, float fx1, float fx2, char* label1, char* label2)>
        GetGeometryPluginParameterNameLabels{this, "GetGeometryPluginParameterNameLabels"};
    // The extended label of one parameter; `text` holds at least 64 bytes.
    SeamFn<void(int16_t selector, ONEGLMOVIE* layer, char* text)> GetGeometryPluginExtendedParameterNameLabels{
        this, "GetGeometryPluginExtendedParameterNameLabels"};
    SeamFn<void(char* buffer, size_t size, int32_t value)> GetFlickerName{this, "GetFlickerName"};
    // The media library: names and the information text of a library's file.
    SeamFn<bool(std::string* name, int16_t library)> orvaneIIIFolderGetLibraryName{this,
                                                                                  "orvaneIIIFolderGetLibraryName"};
    SeamFn<bool(std::string* name, int16_t library, int16_t file)> OrvIIIFindFileInOrvaneFolderIndexed{
        this, "OrvIIIFindFileInOrvaneFolderIndexed"};
    SeamFn<bool(std::string* text, int16_t library, int16_t file)> GetLibraryFileMovieInfoString{
        this, "GetLibraryFileMovieInfoString"};
    SeamFn<int32_t(int16_t library)> CountLibraryFilesInThisFolder{this, "CountLibraryFilesInThisFolder"};
    // Mixes: the name of a mix mode and of a curved-shape preset; false when there is none.
    SeamFn<bool(int32_t mode, std::string* name)> GetMixModeString{this, "GetMixModeString"};
    SeamFn<bool(int32_t preset, std::string* name)> GetBezierPresetName{this, "GetBezierPresetName"};
};
EngineParamTextSeam& EngineParamText();

// The text of `value` (internal scale) of `parameter` of layer (or mix) `index`, at most 255
// characters. False, with nothing written, for a parameter without a controller row or a null
// buffer.
bool GetOrvIIIStringForController(int32_t index, int32_t parameter, float value, char* text);
bool GetOrvIIIStringForCueEdit(int32_t index, int32_t parameter, float value, char* text);
// The information line of the layer's movie; false outside the layer count or when there is none.
bool GetGLMovieInfoString(int32_t layer, char* text);
void GetMoviePlaySpeedString(char* text, int32_t layer, float value);

}  // namespace orv
