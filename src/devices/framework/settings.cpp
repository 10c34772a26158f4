// Settings records in the main settings file, the saved variables of the sequencer display and
// the application resource file.
#include "devices/framework/settings.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs_hooks.h"
#include "devices/framework/timecode.h"

namespace orv {

namespace {

// Atomic, so it is read and set without gNamesMutex; a caller that reads, changes and stores it
// back does so in separate steps.
std::atomic<int16_t> gScrollingState{0};

// Guards the three strings below; the getters copy under the lock, so no caller holds a reference
// into them.
std::mutex gNamesMutex;
std::string gSettingsFilename;
std::string gResourceFilename;
std::string gStartupResFile;

// Only zero is refused: negative ids pass and get a key of their own.
bool CheckRecordArgs(const char* function, long type, short id) {
    if (type == 0 || id == 0) {
        InitPrintfDEBUG_INIT("%s: program error, record type and id must not be zero\n", function);
        return false;
    }
    return true;
}

}  // namespace

// The type's top byte comes first, so 0x52464244 gives "RFBD". A zero byte inside the type would
// end the %.4s text early and shorten the key. Id -1 gives "-0001".
std::string SettingsRecordKey(long type, short id) {
    auto t = uint32_t(type);
    char chars[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
    char key[64];
    std::snprintf(key, sizeof key, "lss%c%.4s%05d", 'I', chars, int(id));
    return key;
}

// Mode 3 with scrolling state 1 is written as 03 00 01 00 00 00; v.spare is ignored.
void PutSavedVariables(const SAVEDVARIABLES& v, uint8_t* out) {
    PutLE16(out, uint16_t(v.displayMode));
    PutLE16(out + 2, uint16_t(v.scrollingState));
    PutLE16(out + 4, 0);
}

// Reads six bytes without a length check, so the caller checks the size first, as
// LoadSavedVariables does.
SAVEDVARIABLES GetSavedVariablesFromBytes(const uint8_t* in) {
    SAVEDVARIABLES v;
    v.displayMode = int16_t(GetLE16(in));
    v.scrollingState = int16_t(GetLE16(in + 2));
    v.spare = int16_t(GetLE16(in + 4));
    return v;
}

// Null stands for refused arguments as well as for a failed fetch; only the former is logged here.
SettingsBlock LoadSettingsFromPrefsFile(APP_PREFS_INDEX file, long type, short id) {
    if (!CheckRecordArgs("LoadSettingsFromPrefsFile", type, id)) return nullptr;
    auto block = std::make_unique<std::vector<uint8_t>>();
    if (!GetDataPreferencesIntoHandle(file, SettingsRecordKey(type, id).c_str(), block.get())) return nullptr;
    return block;
}

// Takes the block by value, so it is freed on the error paths too. An empty block writes nothing
// and still answers 0.
short SaveSettingsToPrefsFile(APP_PREFS_INDEX file, SettingsBlock block, long type, short id, short) {
    if (!CheckRecordArgs("SaveSettingsToPrefsFile", type, id)) return -1;
    if (!block) {
        InitPrintfDEBUG_INIT("SaveSettingsToPrefsFile: program error, no block\n");
        return -1;
    }
    if (!block->empty()) SaveDataPreferences(file, SettingsRecordKey(type, id).c_str(), block->data(), block->size());
    return 0;  // the block goes away here: the record store took it
}

SettingsBlock LoadSettingsResource(long type, short id) { return LoadSettingsResourceEndian(type, id, 0); }

SettingsBlock LoadSettingsResourceEndian(long type, short id, long) {
    return LoadSettingsFromPrefsFile(kPrefsSettings, type, id);
}

short UpdateSettingsResource(SettingsBlock block, long type, short id) {
    return UpdateSettingsResourceEndian(std::move(block), type, id, 0);
}

// The caller's pointer is null after the move, whatever the outcome of the save.
short UpdateSettingsResourceEndian(SettingsBlock block, long type, short id, long) {
    SaveSettingsToPrefsFile(kPrefsSettings, std::move(block), type, id, 1);
    return 0;
}

void SettingsNotLoaded(const char* panelName) {
    char text[512];
    std::snprintf(text, sizeof text, "This Software has changed the Settings File: check the %s control panel",
                  panelName ? panelName : "");
    PrefsAlert(text);
}

void GetSavedVariables(SAVEDVARIABLES* v) {
    if (!v) return;
    v->displayMode = DisplayTimeFrameMode(1, 0);
    v->scrollingState = CueScrollingState(1, 0);
    v->spare = 0;
}

// Operation 3 is the setting one; spare is not applied.
void SetLoadedVariables(const SAVEDVARIABLES* v) {
    if (!v) return;
    DisplayTimeFrameMode(3, v->displayMode);
    CueScrollingState(3, v->scrollingState);
}

short LoadSavedVariables() {
    SettingsBlock block = LoadSettingsResource(SettingsType("RFBD"), kSavedVariablesID);
    // The exact size is required because the decoder reads six bytes unchecked. With a missing
    // record or another size the current values stay, and the answer is still 0.
    if (block && block->size() == kSavedVariablesSize) {
        SAVEDVARIABLES v = GetSavedVariablesFromBytes(block->data());
        SetLoadedVariables(&v);
    }
    return 0;
}

short SaveVariables() {
    SAVEDVARIABLES v;
    GetSavedVariables(&v);
    // Created at full size, since PutSavedVariables writes through the raw pointer and loading
    // accepts only this size.
    auto block = std::make_unique<std::vector<uint8_t>>(kSavedVariablesSize);
    PutSavedVariables(v, block->data());
    UpdateSettingsResource(std::move(block), SettingsType("RFBD"), kSavedVariablesID);
    return 0;
}

// The value is stored whole, without masking. An unknown operation answers 0, which looks the same
// as a state with no bits set.
short CueScrollingState(short operation, short value) {
    switch (operation) {
    case 1:
    case 4: return gScrollingState.load();
    case 2:
    case 3: gScrollingState.store(value); return 0;
    default: return 0;
    }
}

// With state 3, which 1 answers 1 and which 2 answers 2, so test for nonzero rather than for 1.
short CueListScrolling(short which) {
    switch (which) {
    case 1: return short(gScrollingState.load() & 1);
    case 2: return short(gScrollingState.load() & 2);
    default: return 0;
    }
}

// Needs the name from SetAppResourceFilenameGlobal first; setting a new name later leaves the path
// as it was until this runs again.
void SetCurrentResourceFile() {
    std::lock_guard<std::mutex> l(gNamesMutex);
    std::string res = ResourcesFolder();
    // Cleared before the early return, so a failed lookup leaves an empty path and not the
    // previous one.
    gStartupResFile.clear();
    if (res.empty() || gResourceFilename.empty()) return;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::path(res) / gResourceFilename;
    // The error_code form reports a file system error as not found instead of throwing.
    if (std::filesystem::exists(p, ec)) gStartupResFile = p.string();
}

void SetAppSettingsFilenameGlobal(const char* name) {
    std::lock_guard<std::mutex> l(gNamesMutex);
    // Null becomes empty text, because a std::string must not be assigned a null pointer.
    gSettingsFilename = name ? name : "";
}

void SetAppResourceFilenameGlobal(const char* name) {
    std::lock_guard<std::mutex> l(gNamesMutex);
    gResourceFilename = name ? name : "";
}

std::string AppSettingsFilename() {
    std::lock_guard<std::mutex> l(gNamesMutex);
    return gSettingsFilename;
}

std::string AppResourceFilename() {
    std::lock_guard<std::mutex> l(gNamesMutex);
    return gResourceFilename;
}

std::string StartupResFile() {
    std::lock_guard<std::mutex> l(gNamesMutex);
    return gStartupResFile;
}

// Hands its argument back and opens nothing; records reach the store through
// SaveSettingsToPrefsFile, without these hooks.
short OpenSettingsFile(short x) { return x; }
void UpdateSettingsFile() {}
void CloseSettingsResFile() {}
void FlushAppVolume() {}
short GetSettingsFileStatus() { return 0; }

}  // namespace orv
