// The preset file: all 800 presets as flat keys of one XML property list (preference file 10).
//
// Key forms (preset, layer and mix numbers 0-based):
//   "%03dN"                      the preset's name
//   "%05d/%03d/<path>" + suffix  layer parameters stored by path name (FX parameters)
//   "%03d%c%c" + suffix          other stored layer parameters ('A' + layer, 'A' + parameter)
//   "%05d/%03d/<path>/" + suffix mix parameters
// Suffixes: f fade type (integer; marks the entry as stored), i o t T W w the six values (reals,
// absent when 0.0).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/textcodec.h"
#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "library/presets.h"

namespace orv {
namespace {

constexpr char kValueSuffixes[] = "iotTWw";

std::atomic<int32_t> presetSaveMode{1};

bool Stored(const ONE_CONTROLLER_DEF* row) { return row && (row->flags & kControllerFlagPresetListed); }
bool ByPath(const ONE_CONTROLLER_DEF* row) { return row && (row->flags & kControllerFlagExtended); }

float* ValueField(ONEORVANEIIICUEPARAMETER& e, int which) {
    switch (which) {
    case 0: return &e.value;
    case 1: return &e.value2;
    case 2: return &e.seconds;
    case 3: return &e.option;
    case 4: return &e.extra[0];
    default: return &e.extra[1];
    }
}

// The prefix of one entry, or false for a parameter the file does not store.
bool EntryPrefix(char* out, size_t size, int preset, int block, int parameter, bool mix) {
    const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(static_cast<uint32_t>(parameter));
    if (!Stored(row)) return false;
    if (mix) {
        if (row->kind != kControllerKindMix) return false;
        std::snprintf(out, size, "%05d/%03d/%s/", preset, block, row->pathName);
    } else {
        if (row->kind != kControllerKindLayer) return false;
        if (ByPath(row)) std::snprintf(out, size, "%05d/%03d/%s", preset, block, row->pathName);
        else std::snprintf(out, size, "%03d%c%c", preset, 'A' + block, 'A' + parameter);
    }
    return true;
}

// One decoded entry key.
struct DecodedKey {
    int preset = -1;
    bool mix = false;
    int block = 0;
    int parameter = 0;
    char suffix = 0;
};

bool AllDigits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Path name of every stored row, for decoding path keys.
const std::unordered_map<std::string, const ONE_CONTROLLER_DEF*>& PathRows() {
    static const std::unordered_map<std::string, const ONE_CONTROLLER_DEF*> rows = [] {
        std::unordered_map<std::string, const ONE_CONTROLLER_DEF*> m;
        for (const ONE_CONTROLLER_DEF& row : GetControllerTable())
            if (Stored(&row) && row.pathName && row.pathName[0]) m.emplace(row.pathName, &row);
        return m;
    }();
    return rows;
}

bool DecodeKey(const std::string& key, DecodedKey& d) {
    if (key.size() < 2) return false;
    d.suffix = key.back();
    if (key.size() == 6 && AllDigits(key, 0, 3) && key[3] >= 'A' && key[4] >= 'A') {
        d.preset = std::atoi(key.substr(0, 3).c_str());
        d.block = key[3] - 'A';
        d.parameter = key[4] - 'A';
        const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(static_cast<uint32_t>(d.parameter));
        if (!Stored(row) || ByPath(row) || row->kind != kControllerKindLayer) return false;
        d.mix = false;
        return d.block < kPresetBlocks;
    }
    if (key.size() > 11 && AllDigits(key, 0, 5) && key[5] == '/' && AllDigits(key, 6, 3) && key[9] == '/') {
        d.preset = std::atoi(key.substr(0, 5).c_str());
        d.block = std::atoi(key.substr(6, 3).c_str());
        std::string path = key.substr(10, key.size() - 11);
        d.mix = !path.empty() && path.back() == '/';
        if (d.mix) path.pop_back();
        auto it = PathRows().find(path);
        if (it == PathRows().end()) return false;
        const ONE_CONTROLLER_DEF* row = it->second;
        if (d.mix != (row->kind == kControllerKindMix)) return false;
        if (!d.mix && (row->kind != kControllerKindLayer || !ByPath(row))) return false;
        d.parameter = row->parameterNumber;
        return d.block < kPresetBlocks;
    }
    return false;
}

double NumberOf(const platform::plist::Value& v) {
    if (v.is(platform::plist::Kind::Real)) return v.real();
    if (v.is(platform::plist::Kind::Integer) || v.is(platform::plist::Kind::Boolean)) return static_cast<double>(v.integer());
    if (v.is(platform::plist::Kind::String)) return std::atof(v.text().c_str());
    return 0.0;
}

}  // namespace

int16_t LoadCueParameterFromXML(int32_t file, ONEORVANEIIICUEPARAMETER* entry, const char* prefix, int16_t parameter) {
    if (entry == nullptr || prefix == nullptr) return 0;
    std::string key = std::string(prefix) + "f";
    int32_t fade = 0;
    if (!GetIntegerPreferences(file, key.c_str(), &fade)) return 0;
    entry->parameterNumber = parameter;
    entry->fadeType = fade;
    for (int i = 0; i < 6; ++i) {
        key = std::string(prefix) + kValueSuffixes[i];
        float v = 0.0f;
        if (!GetFloatPreferences(file, key.c_str(), &v)) v = 0.0f;
        *ValueField(*entry, i) = v;
    }
    return static_cast<int16_t>((fade != 0 ? 1 : 0) | 2);
}

void SaveCueParameterToXML(int32_t file, const ONEORVANEIIICUEPARAMETER* entry, const char* prefix, int16_t parameter) {
    if (entry == nullptr || prefix == nullptr || parameter == 0 || entry->fadeType == 0) return;
    std::string key = std::string(prefix) + "f";
    SaveIntegerPreferences(file, key.c_str(), entry->fadeType);
    ONEORVANEIIICUEPARAMETER copy = *entry;
    for (int i = 0; i < 6; ++i) {
        key = std::string(prefix) + kValueSuffixes[i];
        const float v = *ValueField(copy, i);
        if (v != 0.0f) SaveFloatPreferences(file, key.c_str(), v);
        else RemoveSavePreferences(file, key.c_str());
    }
}

namespace {

// Decodes the preset file's entries, in any order, straight into the preset table: an entry is
// written into its block when its fade-type key comes (which makes the block), value keys met
// before it wait in a small side table, and each block written is packed in parameter order at
// the end. The memory this takes beyond the presets' own blocks is a few hundred kilobytes,
// whatever the file's size.
class PresetDecoder {
public:
    PresetDecoder() : used_(static_cast<size_t>(kNumPresets) * 2 * kPresetBlocks, kUntouched) {}

    void Entry(const std::string& key, const platform::plist::Value& value) {
        if (key.size() == 4 && AllDigits(key, 0, 3) && key[3] == 'N') {
            const int preset = std::atoi(key.c_str());
            if (value.is(platform::plist::Kind::String) && preset >= 0 && preset < kNumPresets) {
                std::string name = value.text();
                if (name.size() > 255) name.resize(255);
                SetOrvaneIIIPresetName(static_cast<int16_t>(preset), name.c_str());
            }
            return;
        }
        DecodedKey d;
        if (!DecodeKey(key, d) || d.preset < 0 || d.preset >= kNumPresets) return;
        const size_t slot = (static_cast<size_t>(d.preset) * 2 + (d.mix ? 1 : 0)) * kPresetBlocks + static_cast<size_t>(d.block);
        const uint64_t pendingKey = (static_cast<uint64_t>(slot) << 32) | static_cast<uint32_t>(d.parameter);
        if (d.suffix == 'f') {
            ONEORVANEIIICUEPARAMETER* e = Place(slot, d, true);
            if (e == nullptr) return;
            e->parameterNumber = d.parameter;
            e->fadeType = static_cast<int32_t>(NumberOf(value));
            if (auto it = pending_.find(pendingKey); it != pending_.end()) {
                for (int i = 0; i < 6; ++i)
                    if (it->second.have & (1u << i)) *ValueField(*e, i) = it->second.values[i];
                pending_.erase(it);
            }
            return;
        }
        const char* s = std::strchr(kValueSuffixes, d.suffix);
        if (s == nullptr || d.suffix == 0) return;
        const int which = static_cast<int>(s - kValueSuffixes);
        const float v = static_cast<float>(NumberOf(value));
        // A value key only counts together with its entry's fade type key.
        if (ONEORVANEIIICUEPARAMETER* e = Place(slot, d, false)) {
            *ValueField(*e, which) = v;
            return;
        }
        Pending& p = pending_[pendingKey];
        p.values[which] = v;
        p.have = static_cast<uint8_t>(p.have | (1u << which));
    }

    // Packs every block written in parameter order; value keys that never met their fade type
    // key are dropped.
    void Finish() {
        for (size_t slot = 0; slot < used_.size(); ++slot) {
            if (used_[slot] == kUntouched) continue;
            ONE_CUE_PARAMETER_BLOCK& block = Block(slot);
            std::sort(block.entries.begin(), block.entries.begin() + used_[slot],
                      [](const ONEORVANEIIICUEPARAMETER& a, const ONEORVANEIIICUEPARAMETER& b) {
                          return a.parameterNumber < b.parameterNumber;
                      });
            for (size_t i = 0; i < used_[slot]; ++i)
                if (block.entries[i].fadeType != 0) block.flags |= kBlockHasData;
        }
        pending_.clear();
    }

private:
    static constexpr uint8_t kUntouched = 0xFF;
    struct Pending {
        float values[6] = {};
        uint8_t have = 0;
    };

    static ONE_CUE_PARAMETER_BLOCK& Block(size_t slot) {
        ONEORVANE_PRESET* p = GetOrvanePreset(static_cast<unsigned long>(slot / (2 * kPresetBlocks)));
        const bool mix = (slot / kPresetBlocks) % 2 != 0;
        return (mix ? p->mixes : p->layers)[slot % kPresetBlocks];
    }
    // The entry of this parameter in its block; with `make`, the block and the entry are made
    // when missing (a block loads at most its number of entries).
    ONEORVANEIIICUEPARAMETER* Place(size_t slot, const DecodedKey& d, bool make) {
        if (used_[slot] == kUntouched) {
            if (!make) return nullptr;
            used_[slot] = 0;
        }
        ONE_CUE_PARAMETER_BLOCK& block = Block(slot);
        for (size_t i = 0; i < used_[slot]; ++i)
            if (block.entries[i].parameterNumber == d.parameter) return &block.entries[i];
        if (!make || used_[slot] >= block.entries.size()) return nullptr;
        ONEORVANEIIICUEPARAMETER& e = block.entries[used_[slot]++];
        e = ONEORVANEIIICUEPARAMETER{};
        return &e;
    }

    std::vector<uint8_t> used_;  // entries written per block in this load, or kUntouched
    std::unordered_map<uint64_t, Pending> pending_;
};
static_assert(kCueBlockEntries < 0xFF, "a block's entry count fits the decoder's counters");

std::string LegacyText(std::string_view text) { return MacRomanToUtf8(text); }

// Reads the preset file at `path` piece by piece into the table. False (with the reason) for a
// file that cannot be read or is no property list; the table is then unchanged.
bool StreamPresetFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        error = "cannot read the file";
        return false;
    }
    PresetDecoder decoder;
    const bool read = platform::plist::ForEachTopLevelEntry(
        in,
        [&decoder](const std::string& key, const platform::plist::Value& value) {
            decoder.Entry(key, value);
            return true;
        },
        error, &LegacyText);
    decoder.Finish();
    return read;
}

}  // namespace

void GetPreferencesFromXML(int32_t file) {
    APP_PREFS_FILES* row = FindPrefsFilesFromID(file);
    if (row == nullptr) return;
    PresetDecoder decoder;
    {
        std::lock_guard<std::recursive_mutex> lock(row->lock);
        if (!row->dictionary) return;
        for (const auto& [key, value] : *row->dictionary) decoder.Entry(key, value);
    }
    decoder.Finish();
}

bool LoadPresetFileStreaming() {
    const std::string path = OpenPreferencesFileForStreaming(kPrefsPresets);
    if (path.empty() || !std::filesystem::exists(path)) return false;
    std::string error;
    if (!StreamPresetFile(path, error)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Presets not loaded from %s: %s", path.c_str(), error.c_str());
        InitPrintfDEBUG_INIT("XML : Error in %s\n%s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void SavePreferencesToXML(int32_t file) {
    ClearPreferencesFile(file);
    char key[64];
    char prefix[128];
    for (int preset = 0; preset < kNumPresets; ++preset) {
        const ONEORVANE_PRESET* p = GetOrvanePreset(static_cast<unsigned long>(preset));
        std::snprintf(key, sizeof key, "%03dN", preset);
        SaveCStringPreferences(file, key, (p->hasName && !p->name.empty()) ? p->name.c_str() : "no name");
        for (int mix = 0; mix < 2; ++mix) {
            for (int b = 0; b < kPresetBlocks; ++b) {
                const ONE_CUE_PARAMETER_BLOCK* block = mix ? p->mixes.find(static_cast<size_t>(b)) : p->layers.find(static_cast<size_t>(b));
                if (block == nullptr) continue;  // never written: nothing to store
                for (const ONEORVANEIIICUEPARAMETER& e : block->entries) {
                    const int16_t parameter = CueEntryParameter(e);
                    if (parameter == 0 || e.fadeType == 0) continue;
                    if (!EntryPrefix(prefix, sizeof prefix, preset, b, parameter, mix != 0)) continue;
                    SaveCueParameterToXML(file, &e, prefix, parameter);
                }
            }
        }
    }
}

void SaveAllPresets() {
    // Presets never read from the file must not replace it with an empty table.
    if (!PresetsLoadedFromFile()) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Presets not saved: the preset file was never loaded");
        return;
    }
    SavePreferencesToXML(kPrefsPresets);
    if (presetSaveMode.load() != 0) SavePreferencesFile(kPrefsPresets, true);
}

int32_t SavePresetMode(int16_t operation, long value) {
    if (operation == 1) return presetSaveMode.load();
    if (operation == 2) {
        presetSaveMode.store(static_cast<int32_t>(value));
        return static_cast<int32_t>(value);
    }
    return 0;
}

// Numbered preset sets have no row of their own in the store's file table, so set 1 is the
// main preset file: "load file 1" reads it from the disk again and "save file 1" writes it.
void LoadPresetFile(long set) {
    if (set != 1) return;
    // The file's own contents, read from the disk again piece by piece: the store's live
    // dictionary holds only what saves put there.
    if (APP_PREFS_FILES* row = GetPreferencesFile(kPrefsPresets); row && !row->url.empty() && !std::filesystem::exists(row->url)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Presets not loaded from %s: cannot read the file", row->url.c_str());
        return;
    }
    LoadPresetFileStreaming();
}

int32_t SavePresetFile(long set) {
    MakeDirectoryInApplicationFolderPath("presets", 0);
    if (set != 1) return -1;
    SavePreferencesToXML(kPrefsPresets);
    return SavePreferencesFile(kPrefsPresets, true);
}

namespace {
const PREFS_ATTRIBUTE_KEY_VALUE thePresetFileMenuKeys[] = {
    {"none", "Off", 0, kAttrKeyDefault},
    {"load file 1", "load file 1", 10, 0},
    {"", "", 1000, kAttrKeyDisabled},  // a separator line
    {"save file 1", "save file 1", 50, 0},
};
}  // namespace

const PREFS_ATTRIBUTE_KEY_VALUE* GetPresetFileMenuKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(thePresetFileMenuKeys);
    return thePresetFileMenuKeys;
}

void DoPresetFileMenu(long choice) {
    if (choice == 10) LoadPresetFile(1);
    else if (choice == 50) SavePresetFile(1);
}

}  // namespace orv
