// The extra library folders.
#include "library/extra_folders.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/folders.h"
#include "core/prefs.h"
#include "library/media_library.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPathMax = 2047;

// `path` is the folder as chosen and stored, while `location` is the one handed out by
// GetSecondLibraryFolder. They can differ, since folder 1 can get a location without any stored
// path. `request` and `fileCount` are atomic; the other fields have no lock and belong to the main
// thread.
struct SECONDARY_LIBRARY_FOLDER {
    uint32_t resolved = 0;
    uint32_t enable = 0;
    // The on or off state last asked for remotely, kept apart from `enable` until
    // SecondaryLibrariesCheckForRemoteEnables copies it over.
    std::atomic<uint32_t> request{0};
    std::atomic<int32_t> fileCount{0};
    std::string location;
    std::string path;
};

std::array<SECONDARY_LIBRARY_FOLDER, kExtraLibraryFolders> theSecondaryLibraryFolders;
// One flag for the whole table: it says that some request was stored, not which entry it names.
std::atomic<uint8_t> checkForEnableChange{0};

bool Valid(int32_t entry) { return entry >= 0 && entry < kExtraLibraryFolders; }

// A path resolves when it names a folder that exists now.
bool Resolve(SECONDARY_LIBRARY_FOLDER& f) {
    std::error_code ec;
    if (!f.path.empty() && fs::is_directory(f.path, ec)) {
        f.location = f.path;
        f.resolved |= 1;
        return true;
    }
    // The path itself stays, so a drive that is missing now can resolve at a later load.
    f.location.clear();
    f.resolved &= ~1u;
    return false;
}

void QuickScanWithProgress() { OrvaneIIIFindLibraryFiles(0, 1); }

}  // namespace

int16_t GetNumSecondaryLibraryFolders() { return kExtraLibraryFolders; }

const std::string* GetSecondLibraryFolder(int16_t entry) {
    if (!Valid(entry)) return nullptr;
    const SECONDARY_LIBRARY_FOLDER& f = theSecondaryLibraryFolders[static_cast<size_t>(entry)];
    // The pointer leads into the table, not to a copy, so its text changes when the entry is
    // loaded, cleared or given another folder.
    return (f.enable & 1) ? &f.location : nullptr;
}

void SetSecondLibraryFolderFileCount(int16_t entry, int32_t count) {
    if (Valid(entry)) theSecondaryLibraryFolders[static_cast<size_t>(entry)].fileCount.store(count);
}

int16_t SecondaryLibrariesMessages(int16_t message) {
    if (message == 1) {
        bool anyResolved = false;
        for (int32_t i = 0; i < kExtraLibraryFolders; ++i) {
            SECONDARY_LIBRARY_FOLDER& f = theSecondaryLibraryFolders[static_cast<size_t>(i)];
            // The call is told of one byte less than the array has, so the last byte stays zero
            // and the text is terminated even if the rest is filled. A path of 2048 characters is
            // then cut to 2047 below.
            char path[kPathMax + 2] = {};
            f.path = GetCStringWithKeyIndexPreferences(kPrefsSettings, "Library/Folder", i, path, sizeof path - 1) ? path : "";
            if (f.path.size() > kPathMax) f.path.resize(kPathMax);
            int32_t word = static_cast<int32_t>(f.enable);
            if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Library/Enable", i, sizeof word, &word))
                f.enable = static_cast<uint32_t>(word);
            // Bit 1 tells a saved "off" from an entry that was never stored: a word of 0 becomes 1
            // (enabled), while a saved 2 stays disabled.
            if (!(f.enable & 2)) f.enable |= 1;  // never saved: enabled
            if (!f.path.empty()) {
                const bool ok = Resolve(f);
                if (!ok) std::printf("Library Folder %d - full path error=%d\n", i + 1, -43);
                std::printf("Library Folder %d - %s - Resolved=%s\n", i + 1, f.path.c_str(), ok ? "YES" : "NO");
                anyResolved |= ok;
            } else {
                Resolve(f);
            }
            // Remote requests start from the state the entry has, so a first request changes
            // only the entry it names.
            f.request.store(f.enable & 1);
        }
        if (!anyResolved) {
            // A fresh installation scans "Library Files" beside the application as folder 1.
            const std::string beside = ApplicationFolder() + "/Library Files";
            std::error_code ec;
            // Only `location` is set, so the fallback is not written to the settings as a chosen
            // path, and it is used only while entry 0 is enabled.
            if (fs::is_directory(beside, ec)) theSecondaryLibraryFolders[0].location = beside;
        }
    } else if (message == 2 || message == 5) {
        for (int32_t i = 0; i < kExtraLibraryFolders; ++i) {
            SECONDARY_LIBRARY_FOLDER& f = theSecondaryLibraryFolders[static_cast<size_t>(i)];
            SaveCStringWithKeyIndexPreferences(kPrefsSettings, "Library/Folder", i, f.path.c_str());
            // Bit 1 must be set before the word is written. A disabled entry is then stored as 2;
            // stored as 0, it would come back enabled at the next load.
            f.enable |= 2;
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Library/Enable", i, static_cast<int32_t>(f.enable));
        }
    }
    return 0;
}

void SetOrvVLibraryFolderParameterValues(int32_t entry, int32_t parameter, float value) {
    if (!Valid(entry) || parameter != kFolderEnableParameter) return;
    // Any value but zero turns the entry on, including negative numbers and NaN.
    const bool on = value != 0.0f || std::isnan(value);
    // The request is stored before the flag is raised, so whoever sees the flag also finds the
    // request.
    theSecondaryLibraryFolders[static_cast<size_t>(entry)].request.store(on ? 1 : 0);
    checkForEnableChange.store(1);
}

void SecondaryLibrariesCheckForRemoteEnables() {
    // The flag is cleared before the requests are read. A request arriving during the loop raises
    // it again and is handled by the next call at the latest.
    if (!checkForEnableChange.exchange(0)) return;
    bool changed = false;
    for (SECONDARY_LIBRARY_FOLDER& f : theSecondaryLibraryFolders) {
        const uint32_t want = f.request.load() & 1;
        // Requests that match the current state are passed over, so repeating the same value
        // causes no scan, and several changes together share one.
        if ((f.enable & 1) == want) continue;
        // Bit 0 is replaced and bit 1 set: an enabled entry with word 3 that is asked to go off
        // becomes 2.
        f.enable = (f.enable & ~1u) | want | 2;
        changed = true;
    }
    if (changed) QuickScanWithProgress();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetLibraryEnableKeysAutoInit(int32_t, int32_t* count) {
    // The values 1, 2 and 50 are the picks that EnableLibraryFolder switches on, so both must
    // change together. The separator's 0 falls into its default branch and changes nothing.
    static const PREFS_ATTRIBUTE_KEY_VALUE kKeys[4] = {
        {"Enable", "Enable", 1, 0},
        {"Disable", "Disable", 2, 0},
        {"-", "(-", 0, 4},
        {"Clear file path", "Clear file path", 50, 0},
    };
    if (count) *count = 4;
    return kKeys;
}

EXTRA_FOLDER_STATE GetExtraFolderState(int16_t entry) {
    EXTRA_FOLDER_STATE s;
    if (!Valid(entry)) return s;
    const SECONDARY_LIBRARY_FOLDER& f = theSecondaryLibraryFolders[static_cast<size_t>(entry)];
    s.enabled = f.enable & 1;
    s.saved = f.enable & 2;
    s.resolved = f.resolved & 1;
    s.fileCount = f.fileCount.load();
    s.path = f.path;
    s.location = f.location;
    return s;
}

std::string FolderList_Text(int16_t entry, int16_t column) {
    if (!Valid(entry)) return {};
    const EXTRA_FOLDER_STATE s = GetExtraFolderState(entry);
    char text[2200];
    if (column == 1) {
        // The path is returned directly and does not pass through the fixed buffer.
        if (!s.path.empty()) return s.path;
        std::snprintf(text, sizeof text, "%3d", entry + 1);
        return text;
    }
    std::string out;
    std::snprintf(text, sizeof text, "%3d %s", entry + 1, s.enabled ? "On" : "Off");
    out = text;
    // A count of 0 is left out. Entry 2, enabled with 17 files, reads "  3 On 17 files".
    if (s.fileCount != 0) {
        std::snprintf(text, sizeof text, " %d files", s.fileCount);
        out += text;
    }
    if (!s.path.empty() && !s.resolved) out += " Not Found";
    return out;
}

int16_t SelectLibraryFolder(int16_t entry, const std::string& chosen) {
    if (!Valid(entry) || chosen.empty()) return 8;
    SECONDARY_LIBRARY_FOLDER& f = theSecondaryLibraryFolders[static_cast<size_t>(entry)];
    f.path = chosen.substr(0, kPathMax);
    f.location = chosen;
    // The chosen folder is taken as resolved without calling Resolve; the next load checks it on
    // disk.
    f.resolved |= 1;
    // Message 5 puts all entries into the settings, so it has to run before SavePreferencesFile.
    // The scan comes last and sees the new location.
    SecondaryLibrariesMessages(5);
    SavePreferencesFile(kPrefsSettings, false);
    QuickScanWithProgress();
    return 8;
}

int16_t EnableLibraryFolder(int16_t entry, int32_t pick) {
    if (!Valid(entry)) return 8;
    SECONDARY_LIBRARY_FOLDER& f = theSecondaryLibraryFolders[static_cast<size_t>(entry)];
    switch (pick) {
        case 1: f.enable |= 3; break;
        case 2: f.enable = (f.enable & ~1u) | 2; break;
        case 50:
            // Clearing the path leaves bit 0 alone, so an enabled entry stays enabled with an
            // empty location.
            f.enable |= 2;
            f.location.clear();
            f.path.clear();
            f.resolved &= ~1u;
            break;
        default: return 8;  // nothing picked
    }
    // The remote check compares every entry with its request, not just the one that was named.
    // Without this line, disabling entry 4 here would be undone as soon as a remote request for
    // entry 7 raised the flag.
    f.request.store(f.enable & 1);
    QuickScanWithProgress();
    return 8;
}

void ResetExtraLibraryFolders() {
    for (SECONDARY_LIBRARY_FOLDER& f : theSecondaryLibraryFolders) {
        f.resolved = f.enable = 0;
        f.request.store(0);
        f.fileCount.store(0);
        f.location.clear();
        f.path.clear();
    }
    checkForEnableChange.store(0);
}

}  // namespace orv
