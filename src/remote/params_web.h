// Reading and setting layer, mix, folder and exact-map parameters over HTTP by path name:
// "/setparam/?Layer/Int/1=0.5", "/getparam/?Layer/Int/1&Layer/Int/2", "/getparamstring/...".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orv {

struct FIND_ORVANE_WEB_PARAM {
    int32_t parameterNumber = 0;
    const char* pathName = nullptr;
    const char* longName = nullptr;
    char itemText[65] = {};
    int32_t scanCount = 0;
    int32_t firstIndex = 0;
    int32_t secondIndex = 0;
    float value = 0.0f;
    uint8_t error = 0;
};

constexpr int kMaxWebParams = 400;

// mode 1 set, 2 get, 3 get as text.
void getSetParametersMultiParam(const char* text, std::FILE* stream, int16_t mode);
int32_t ParseInputOrvaneParameters(const char* text, FIND_ORVANE_WEB_PARAM* records, int32_t maximum, int32_t* errors);
void ProcessWebControllerCommandsList(const char* text, std::FILE* stream);
// A layer parameter's value as the web pages show it: a file's name, a whole number or a decimal.
std::string LayerParameterValueText(int32_t layer, int32_t parameter, float value);
// Whether that text reads more than the value itself (a file's name comes from the media library).
bool LayerParameterValueTextReadsLibrary(int32_t parameter);

}  // namespace orv
