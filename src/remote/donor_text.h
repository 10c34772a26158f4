// The donor-text device (81): a long text that scrolls over a background movie, both set from a
// browser. Layer 0 plays a movie of media library 50, layer 1 carries the text through geometry
// FX 98. The text is kept in "donortext.txt" beside the application, posted by the form
// "donortext" from the "$TZDT" page; the twelve settings are the device's command types.
// The names live in their own namespace: the web remote device has functions of the same names.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "devices/framework/device_table.h"

namespace orv::donor {

constexpr short kDonorTextPanel = 1054;
constexpr short kDonorTextDevice = 81;
constexpr int kDonorSettings = 12;

// The settings by command type (index 0 is command type 1).
std::array<int32_t, kDonorSettings> GetDonorSettings();
// The text as held and its line count.
std::string GetDonorText();
int32_t GetDonorLineCount();

// The layer size a scale value 0..200 gives (0.1 to 2.0).
float DonorScale(int32_t value);
// The Z rotation an orientation value gives (0, 180, 90, 270 degrees; other values 0).
float DonorOrientation(int32_t value);

short MakeDonorTextWebRemoteControlWindow();
void InitDonorTextWebRemoteDevice();
short DonorTextControl(THE_SEQ_CUE* cue);
char* Remote2DeviceString(THE_SEQ_CUE* cue, char* text);
short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
void RunDonorTextCue();
void DonorMovieLayerCommands(int16_t layer, int32_t parameter, float value);
int32_t ProcessDonorTextPostInput(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessRemoteDonorCommand(const char* tag, std::FILE* stream);

}  // namespace orv::donor
