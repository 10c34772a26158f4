#include "devices/midi/smpte_reader.h"

#include <atomic>
#include <cstdio>

#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/midi/ltc_decoder.h"
#include "liveinput/sound_input.h"

namespace orv {
namespace {

constexpr short kPanelHeight = 80;
std::atomic<short> numSMPTE{0};

void LoadSettings() {
    uint8_t on = GetSMPTEDecodeOn() ? 1 : 0;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudio/Enable", 0, 1, &on);
    SetSMPTEDecodeOn(on != 0);
    for (unsigned c = 0; c < 2; ++c) {
        const char* prefix = c == 0 ? "SMPTEAudioL" : "SMPTEAudioR";
        char key[64];
        ENCODED_SMPTE_FRAME zero{};
        int16_t* fields[4] = {&zero.hours, &zero.mins, &zero.secs, &zero.frames};
        const char* names[4] = {"hours", "mins", "secs", "frames"};
        for (int f = 0; f < 4; ++f) {
            std::snprintf(key, sizeof key, "%s/zeroTime/%s", prefix, names[f]);
            int32_t value = 0;
            if (GetIntegerPreferences(kPrefsSettings, key, &value)) *fields[f] = static_cast<int16_t>(value);
        }
        SetSMPTEZeroTime(c, zero);
        SMPTEDECODE* d = GetSMPTEDecoder(c);
        int32_t value = 0;
        std::snprintf(key, sizeof key, "%s/lockFlags", prefix);
        if (GetIntegerPreferences(kPrefsSettings, key, &value)) d->lockFlags.store(value);
        std::snprintf(key, sizeof key, "%s/slopTime", prefix);
        if (GetIntegerPreferences(kPrefsSettings, key, &value)) d->slop.store(value);
        std::snprintf(key, sizeof key, "%s/playSpeedAdjust", prefix);
        if (GetIntegerPreferences(kPrefsSettings, key, &value)) d->speedAdjust.store(value);
    }
}

void SaveSettings() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudio/Enable", 0, GetSMPTEDecodeOn() ? 1 : 0);
    for (unsigned c = 0; c < 2; ++c) {
        const char* prefix = c == 0 ? "SMPTEAudioL" : "SMPTEAudioR";
        SMPTEDECODE* d = GetSMPTEDecoder(c);
        const ENCODED_SMPTE_FRAME z = UnpackTime(d->zeroTime.load());
        const int16_t fields[4] = {z.hours, z.mins, z.secs, z.frames};
        const char* names[4] = {"hours", "mins", "secs", "frames"};
        char key[64];
        for (int f = 0; f < 4; ++f) {
            std::snprintf(key, sizeof key, "%s/zeroTime/%s", prefix, names[f]);
            SaveIntegerPreferences(kPrefsSettings, key, fields[f]);
        }
        std::snprintf(key, sizeof key, "%s/lockFlags", prefix);
        SaveIntegerPreferences(kPrefsSettings, key, d->lockFlags.load());
        std::snprintf(key, sizeof key, "%s/slopTime", prefix);
        SaveIntegerPreferences(kPrefsSettings, key, d->slop.load());
        std::snprintf(key, sizeof key, "%s/playSpeedAdjust", prefix);
        SaveIntegerPreferences(kPrefsSettings, key, d->speedAdjust.load());
    }
}

}  // namespace

int32_t SMPTEAudioIn(ONE_AUDIO_INPUT_DEVICE*, const SOUND_BUFFER_LIST* buffers) {
    if (!GetSMPTEDecodeOn() || buffers == nullptr || buffers->count == 0) return 0;
    const SOUND_BUFFER& b = buffers->buffers[0];
    if (b.data == nullptr || b.channels == 0 || b.bytes == 0) return 0;
    const unsigned long frames = b.bytes / (sizeof(float) * b.channels);
    ScanSoundForSmpte(GetSMPTEDecoder(0), b.data, frames, b.channels);
    if (b.channels > 1) ScanSoundForSmpte(GetSMPTEDecoder(1), b.data + 1, frames, b.channels);
    return 0;
}

short SMPTEControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    if (cue->Command == 2) SetSMPTEZeroTime(0, cue->CueEnd);
    if (cue->Command == 3) SetSMPTEZeroTime(1, cue->CueEnd);
    return 1;
}

char* SMPTECommandString(THE_SEQ_CUE* cue, char*) {
    switch (cue != nullptr ? cue->Command : 0) {
        case 1: return const_cast<char*>("Time");
        case 2: return const_cast<char*>("L Zero time");
        case 3: return const_cast<char*>("R Zero time");
        default: return nullptr;
    }
}

char* SMPTEDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer != nullptr) std::snprintf(buffer, 32, "SMPTE (Audio) %d", (cue ? cue->DeviceID : 0) + 1);
    return buffer;
}

short SMPTEDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return kPanelHeight;
        default: return 0;
    }
}

bool SetSMPTEOnOff(bool on) {
    const bool was = GetSMPTEDecodeOn();
    SetSMPTEDecodeOn(on);
    return was;
}
bool GetIsSMPTEOn() { return GetSMPTEDecodeOn(); }
short GetNumSMPTE() { return numSMPTE.load(); }

void InitSMPTETrigger() {
    const short n = ControlPanelInstanceCount(kSMPTEReaderPanelKind, 1);
    if (n == 0) return;
    numSMPTE.store(n);
    CONTROL_DEVICE record{};
    record.ControlOut = SMPTEControlOut;
    record.CommandString = SMPTECommandString;
    record.DeviceString = SMPTEDeviceString;
    record.DeviceMessages = SMPTEDeviceMessages;
    record.commandCount = 0;
    RegisterDeviceWithUnits(kSMPTEReaderDevice, &record, n);
}

short MakeSMPTEAudioIn() {
    return RegisterControlPanel(kSMPTEReaderPanelKind, 1, "SMPTE Reader# #Audio In#Read SMPTE from Audio In",
                                InitSMPTETrigger);
}

}  // namespace orv
