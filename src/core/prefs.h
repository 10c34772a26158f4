// The preference store: a fixed table of numbered files beside the application or in its
// resources. A file is either a key/value property list, loaded once into a live dictionary
// that every setting reads and writes and that is written back at quit, or an XML document
// that its owner reads by path search or writes as text (core/xmldoc.h).
//
// Threads: the live dictionary, the resolved location and the XML state of each file are
// guarded by the file's own lock, so settings may be read and written from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/plist.h"
#include "platform/plist/xmltree.h"

namespace orv {

using APP_PREFS_INDEX = int32_t;

// File ids.
enum : APP_PREFS_INDEX {
    kPrefsPresets = 10,
    kPrefsSettings = 20,
    kPrefsMediaFilesInfo = 21,
    kPrefsMediaFilesPrefs = 22,
    kPrefsBundleSettings = 31,
    kPrefsColourPresets = 32,
    kPrefsFixedSettings = 33,
    kPrefsColourFX = 34,
    kPrefsFixtureTypes = 50,
    kPrefsFixtureTypesExternal = 51,
    kPrefsVisFXText = 100,
    kPrefsTestXML = 500,
    kPrefsTestSaveXML = 501,
    kPrefsVisFXUpdate = 502,
    kPrefsSvgTest = 1000,
    kPrefsDlogSvg = 1001
};

// Row flags.
enum : uint32_t {
    kPrefsFlagReadOnly = 1,  // never written back
    kPrefsFlagEmbedded = 8   // has an embedded copy, used when file 31 says "embeddedsettings"
};

// Direction of the get-or-save accessors.
enum KEY_GET_SAVE : int { kKeySave = 0, kKeyGet = 1 };

// Longest formatted key, in bytes. Longer keys are refused (with a log line) rather than cut,
// so two long keys can never end up as the same setting.
constexpr std::size_t kMaxPrefsKeyLength = 511;

constexpr int kXmlTreeLevels = 10;
constexpr std::size_t kXmlLevelTextSize = 512;

// One level of the walk and search state of an XML document.
struct XML_TREE_LEVEL {
    std::string text;  // node text of the child visited here (an element's name), at most 511 bytes
    int32_t childIndex = 0;
    int32_t childCount = 0;
    int32_t nodeKind = 0;
    std::vector<std::pair<std::string, std::string>> attributes;  // element information
    uint8_t matched = 0;
    const platform::plist::XmlNode* matchedNode = nullptr;
};

struct XML_TREE_LEVEL_PATH;
using XmlAttributeCallback = void (*)(XML_TREE_LEVEL_PATH* state, const char* name, const char* value);

struct XML_TREE_LEVEL_PATH {
    std::array<XML_TREE_LEVEL, kXmlTreeLevels> levels;
    XmlAttributeCallback callback = nullptr;
    int16_t currentLevel = 0;
    void* userData = nullptr;  // for the callback's own use
};

struct APP_PREFS_FILES {
    APP_PREFS_FILES(uint32_t f, APP_PREFS_INDEX id, const char* p, const char* e, const char* d)
        : flags(f), fileID(id), path(p), embeddedPath(e), displayName(d) {}

    uint32_t flags = 0;
    APP_PREFS_INDEX fileID = 0;
    const char* path = nullptr;          // bundle-relative: "../X" beside the application, "Contents/Resources/X"
    const char* embeddedPath = nullptr;  // bundle-relative path of the embedded copy, or null
    const char* displayName = nullptr;   // shown while loading and saving, or null

    std::string url;                                                  // absolute path, rebuilt at each resolve
    std::unique_ptr<platform::plist::Dict> dictionary;               // the live settings
    std::unique_ptr<platform::plist::XmlDocument> xmlTree;           // the document being read
    XML_TREE_LEVEL_PATH walkState;
    uint8_t parseError = 0;
    int32_t debugTrace = 0;
    int32_t escapeMode = 0;
    uint8_t documentHeader = 0;
    FILE* writeStream = nullptr;   // open only while the owner writes the document
    std::string writeTempPath;     // the temporary file behind writeStream, renamed over url when done
    const char* scriptText = nullptr;  // a configuration script offered to the devices (message 9)

    mutable std::recursive_mutex lock;
};

// The sixteen files, searched in table order.
extern std::array<APP_PREFS_FILES, 16> thePrefsFiles;

// The row with that id, or null. Does not touch the row.
APP_PREFS_FILES* FindPrefsFilesFromID(APP_PREFS_INDEX id);
// The row with its location rebuilt; null for an id without a row.
APP_PREFS_FILES* GetPreferencesFile(APP_PREFS_INDEX id);
// Loads a key/value file into its live dictionary (once: a second load keeps live values).
void LoadPreferencesFile(APP_PREFS_INDEX id);
// Writes the live dictionary back (temporary file + rename). 0 = written or nothing to write.
int32_t SavePreferencesFile(APP_PREFS_INDEX id, bool showProgress);
// Writes back every file that is not read-only; one alert when any write failed.
void SaveAllAppXMLPreferences();
// Empties the live dictionary (the file changes when saved).
void ClearPreferencesFile(APP_PREFS_INDEX id);
// For a file whose owner reads its contents itself, piece by piece (the preset file): the row is
// made ready as a load makes it (its place found, a temporary left by a cut-short save removed)
// and gets an empty live dictionary for the owner's saves. Answers the file's path ("" for none).
std::string OpenPreferencesFileForStreaming(APP_PREFS_INDEX id);
// True when a file can be created, written and deleted in the application folder.
bool TestPermissionsOnAppFolder();

// Start-up: loads files 31, 33, 20 and 21 in that order, then tests the folder's permissions.
void LoadStartupPreferences();

// Forgets every live dictionary, document and location (a fresh process state). For tests and
// for a full re-initialisation; never called while settings are in use.
void ResetPreferencesStore();

// Formats "%s/%d", "%s/%d/%d" or "%s/%d/%d/%d" (0 to 3 indexes). False (and a log line)
// when the result would be longer than kMaxPrefsKeyLength.
bool FormatPrefsKey(std::string& out, const char* key, int indexCount, int32_t i = 0, int32_t j = 0, int32_t k = 0);

// ---- integers ----
void SaveIntegerPreferences(APP_PREFS_INDEX id, const char* key, int32_t value);
void SaveIntegerWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t value);
void SaveIntegerWithKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t value);
void SaveIntegerWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t value);
void SaveIntegerWith2DKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t value);
void SaveIntegerWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, int32_t value);
bool GetIntegerPreferences(APP_PREFS_INDEX id, const char* key, int32_t* out);
// dest is 1, 2 or 4 bytes wide (given by size); the low-order bits of the value are stored.
bool GetIntegerKeyWithParameterSize(APP_PREFS_INDEX id, const char* key, int size, void* dest);
bool GetIntegerWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int size, void* dest);
bool GetIntegerWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int size, void* dest);
bool GetIntegerWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, int size, void* dest);
bool GetSaveIntegerWithKeyIndexPreferences(int direction, APP_PREFS_INDEX id, const char* key, int32_t i, int32_t value, int size, void* dest);
// Always writes *flag: the low 8 bits of the value when found, 0 otherwise.
bool GetBooleanPreferences(APP_PREFS_INDEX id, const char* key, uint8_t* flag);

// ---- reals (32-bit) ----
void SaveFloatPreferences(APP_PREFS_INDEX id, const char* key, float value);
void SaveFloatWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, float value);
void SaveFloatWithKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, float value);
void SaveFloatWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, float value);
void SaveFloatWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, float value);
void SaveFloatWith3DKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, float value);
bool GetFloatPreferences(APP_PREFS_INDEX id, const char* key, float* out);
bool GetFloatWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, float* out);
bool GetFloatWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, float* out);
bool GetFloatWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, float* out);
bool GetSaveFloatWithKeyIndexPreferences(int direction, APP_PREFS_INDEX id, const char* key, int32_t i, float* value);

// ---- texts (UTF-8) ----
void SaveCStringPreferences(APP_PREFS_INDEX id, const char* key, const char* text);
void SaveCStringWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, const char* text);
void SaveCStringWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, const char* text);
void SaveCStringWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, const char* text);
// Copies at most maxLength - 1 bytes (cut at a character boundary) and terminates.
bool GetCStringPreferences(APP_PREFS_INDEX id, const char* key, char* buffer, std::size_t maxLength);
bool GetCStringWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, char* buffer, std::size_t maxLength);
bool GetCStringWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, char* buffer, std::size_t maxLength);
bool GetCStringWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, char* buffer, std::size_t maxLength);
// Replaces *out with a copy of the text (no value for an empty text); not found: *out is reset.
bool GetCStringPreferencesStrdup(APP_PREFS_INDEX id, const char* key, long ignored, std::optional<std::string>* out, std::size_t maxLength);
bool GetCStringWith2DKeyIndexPreferencesStrdup(APP_PREFS_INDEX id, const char* key, long ignored, int32_t i, int32_t j, std::optional<std::string>* out, std::size_t maxLength);

// ---- raw data ----
void SaveDataPreferences(APP_PREFS_INDEX id, const char* key, const void* bytes, std::size_t size);
// Resizes *block to the stored length and copies the bytes in.
bool GetDataPreferencesIntoHandle(APP_PREFS_INDEX id, const char* key, std::vector<uint8_t>* block);

// ---- removal ----
void RemoveSavePreferences(APP_PREFS_INDEX id, const char* key);

}  // namespace orv
