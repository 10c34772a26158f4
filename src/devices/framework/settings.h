// Settings records: small blocks of raw settings bytes, each named by a four-character type
// and an id, kept as data keys of the main settings file (file 20). Also the two saved
// variables of the sequencer display, the application resource file and the hooks of the old
// separate settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/prefs.h"

namespace orv {

// A resizable block of record bytes, owned by whoever holds the pointer.
using SettingsBlock = std::unique_ptr<std::vector<uint8_t>>;

// Little-endian field access for record images (records are stored in the writer's byte
// order, which is little-endian on every machine this system runs on).
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void PutLE32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
inline uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Four characters as a record type, first character most significant: SettingsType("RFBD").
constexpr long SettingsType(const char (&c)[5]) {
    return long((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
                uint32_t(uint8_t(c[3])));
}

// The key of a record: "lss" 'I' type id as "lss%c%.4s%05d" (type 'RFBD' id 128 -> lssIRFBD00128).
std::string SettingsRecordKey(long type, short id);

// Saved variables of the sequencer display: record 'RFBD' 128, 6 bytes.
struct SAVEDVARIABLES {
    int16_t displayMode = 0;     // 1 to 5 (the display-time modes)
    int16_t scrollingState = 0;  // bit 0: jump a page at a time; bit 1: the cue list follows playback
    int16_t spare = 0;           // written as 0
};
constexpr std::size_t kSavedVariablesSize = 6;
constexpr short kSavedVariablesID = 128;
void PutSavedVariables(const SAVEDVARIABLES& v, uint8_t* out);  // 6 bytes
SAVEDVARIABLES GetSavedVariablesFromBytes(const uint8_t* in);   // 6 bytes

// Record store. A zero type, id or block is a program error: logged, and nothing happens.
SettingsBlock LoadSettingsFromPrefsFile(APP_PREFS_INDEX file, long type, short id);
short SaveSettingsToPrefsFile(APP_PREFS_INDEX file, SettingsBlock block, long type, short id, short flags);
// The record's bytes, or null when it was never saved.
SettingsBlock LoadSettingsResource(long type, short id);
SettingsBlock LoadSettingsResourceEndian(long type, short id, long ignored);
// Stores the whole block under the record's key; the store takes the block. Answers 0.
short UpdateSettingsResource(SettingsBlock block, long type, short id);
short UpdateSettingsResourceEndian(SettingsBlock block, long type, short id, long ignored);

// Alert for a device kind whose stored record has an unexpected size.
void SettingsNotLoaded(const char* panelName);

void GetSavedVariables(SAVEDVARIABLES* v);
void SetLoadedVariables(const SAVEDVARIABLES* v);
short LoadSavedVariables();  // start-up, after the windows are made
short SaveVariables();       // quit

// Operations 1 and 4 answer the state; 2 and 3 set it to value and answer 0.
short CueScrollingState(short operation, short value);
// 1 -> state bit 0, 2 -> state bit 1 (as the bit's value), other -> 0.
short CueListScrolling(short which);

// The application resource file: the resources folder's file named by the resource file name.
void SetCurrentResourceFile();
void SetAppSettingsFilenameGlobal(const char* name);
void SetAppResourceFilenameGlobal(const char* name);
std::string AppSettingsFilename();
std::string AppResourceFilename();
// Path of the open application resource file (empty when none was found).
std::string StartupResFile();

// Hooks of the old separate settings file; they have no effect.
short OpenSettingsFile(short x);
void UpdateSettingsFile();
void CloseSettingsResFile();
void FlushAppVolume();
short GetSettingsFileStatus();

}  // namespace orv
