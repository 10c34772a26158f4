// The keyframe texts' files, page and form: set N (1..100) is kept beside the application as
// "NNNaekeystext.txt", read at start and after every media-library scan, shown on the "$TZZE"
// page ("keys_animate.html&page=N") and stored by the form "aekeytext2". The keyframe-text device
// (85) loads the files. The sets themselves are the layers' (layers/aekeys.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "devices/framework/device_table.h"

namespace orv {

void LoadAllAEKeysFiles();
int32_t ProcessRemoteAEKeysCommand(const char* tag, std::FILE* stream);
int32_t ProcessAEKeysTextPostInput(const char* form, std::FILE* stream, int32_t length, const char* body);
// The set index (0..99) a page address asks for ("...&page=N", clamped; set 0 without one).
int32_t AEKeysPageSetIndex(const char* url);

short MakeAEKeysTextWebRemoteControlWindow();
void InitAEKeysTextWebRemoteDevice();
char* AEKeysDeviceString(THE_SEQ_CUE* cue, char* text);
short AEKeysControl(THE_SEQ_CUE* cue);
short AEKeysDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

}  // namespace orv
