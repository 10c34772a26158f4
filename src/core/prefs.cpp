// The table of preference files, their loading and saving, and the permission test.
#include "core/prefs.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs_hooks.h"
#include "core/prefs_internal.h"
#include "core/textcodec.h"
#include "core/util.h"
#include "platform/files/files.h"

namespace orv {

namespace files = platform::files;
namespace plist = platform::plist;

// Each row gives flags, file ID, normal path, embedded path and display name. IDs must stay
// unique, because lookup returns the first match. A row without an embedded path keeps its normal
// one whatever the setting says, and one without a display name loads and saves without its own
// progress message. SaveAllAppXMLPreferences writes in this order.
std::array<APP_PREFS_FILES, 16> thePrefsFiles = {{
    {kPrefsFlagEmbedded, 10, "../OrvanePresets.txt", "Contents/Resources/Embedded Show Files/OrvanePresets.txt", "Presets"},
    {kPrefsFlagEmbedded, 32, "../ColourPresets.xml", "Contents/Resources/Embedded Show Files/ColourPresets.xml", "Colour Presets"},
    {kPrefsFlagEmbedded, 34, "../FxDesigner.xml", "Contents/Resources/Embedded Show Files/FxDesigner.xml", "Colour FX"},
    {kPrefsFlagEmbedded, 100, "../VisFXText.xml", "Contents/Resources/Embedded Show Files/VisFXText.xml", "VisFX Text"},
    {kPrefsFlagEmbedded, 20, "../RerIzizi__Settings.xml", "Contents/Resources/Embedded Show Files/RerIzizi__Settings.xml", "Settings"},
    {0, 21, "../MediaFilesInfo.xml", nullptr, "MediaFileInfo"},
    {kPrefsFlagEmbedded, 22, "../MediaFilesPrefs.xml", "Contents/Resources/Embedded Show Files/MediaFilesPrefs.xml", "MediaFilePrefs"},
    {kPrefsFlagEmbedded, 500, "../testXML.xml", "Contents/Resources/Embedded Show Files/testXML.xml", "testXML"},
    {kPrefsFlagEmbedded, 501, "../testSaveXML.xml", "Contents/Resources/Embedded Show Files/testSaveXML.xml", "testXML save"},
    {0, 502, "../visFXUpdate.xml", nullptr, "testXML save"},
    {kPrefsFlagReadOnly, 31, "Contents/Resources/demosettings", nullptr, nullptr},
    {kPrefsFlagReadOnly, 33, "Contents/Resources/FSettings.xml", nullptr, nullptr},
    {kPrefsFlagReadOnly, 50, "Contents/Resources/FixtureTypes.xml", nullptr, "Custom Fixtures"},
    {kPrefsFlagReadOnly, 51, "../FixtureTypes.xml", nullptr, "Custom Fixtures external"},
    {kPrefsFlagReadOnly, 1001, "Contents/Resources/DLOG_buttons.svg", nullptr, "dlog svg"},
    {kPrefsFlagReadOnly, 1000, "Contents/Resources/controlPanelTest.svg", nullptr, "svg test"},
}};

// ---------------------------------------------------------------------------------------------
// Shell seam

namespace {

std::atomic<bool> gToldNoShell{false};

void TellNoShellOnce() {
    // exchange returns the previous value, so when several threads arrive together only one sees
    // false and prints.
    if (!gToldNoShell.exchange(true)) {
        InitPrintfDEBUG_INIT("Prefs: no message window or alerts yet; messages go to standard output\n");
    }
}

}  // namespace

void PrefsNoWaitMessage(short, const char*) { TellNoShellOnce(); }

void PrefsAlertToLog(const char* text) {
    TellNoShellOnce();
    // A null text prints as an empty string, since passing null to %s is undefined.
    InitPrintfDEBUG_INIT("ALERT: %s\n", text ? text : "");
}

// Made before main like every table, so the start-up seam map lists it.
PrefsShellSeam gPrefsShell;

PrefsShellSeam& PrefsShell() { return gPrefsShell; }

void PrefsWaitMessage(short code, const char* text) { PrefsShell().waitMessage(code, text); }
void PrefsStandardErrorAlert(const char* text) { PrefsShell().standardErrorAlert(text); }
void PrefsAlert(const char* text) { PrefsShell().alert(text); }

// ---------------------------------------------------------------------------------------------
// Files

namespace prefs_detail {

// Turns a table path into a full one by its prefix. With the application folder at /Apps/Show,
// "../FxDesigner.xml" becomes /Apps/Show/FxDesigner.xml, while "Contents/Resources/FSettings.xml"
// becomes FSettings.xml in the resources folder. A null path, another prefix or an unknown folder
// gives an empty string, which callers take as having no file.
std::string ResolveBundlePath(const char* relative) {
    if (!relative) return {};
    std::string_view rel(relative);
    constexpr std::string_view kBeside = "../";
    constexpr std::string_view kInside = "Contents/Resources/";
    if (rel.substr(0, kBeside.size()) == kBeside) {
        std::string app = ApplicationFolder();
        if (app.empty()) return {};
        return app + "/" + std::string(rel.substr(kBeside.size()));
    }
    if (rel.substr(0, kInside.size()) == kInside) {
        std::string res = ResourcesFolder();
        if (res.empty()) return {};
        return res + "/" + std::string(rel.substr(kInside.size()));
    }
    return {};
}

bool ReadWholeFile(const std::string& path, std::string& out, int* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A stream need not set errno when opening fails, so zero is reported as ENOENT.
        // LoadPreferencesFile treats that code as a file that does not exist yet.
        if (error) *error = errno ? errno : ENOENT;
        return false;
    }
    std::ostringstream ss;
    // An empty file still counts as read: nothing is inserted, `out` becomes empty and the answer
    // is true, leaving the parser to judge it.
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int OpenTempBeside(const std::string& path, std::string& tempPath) {
    std::filesystem::path p(path);
    // The temporary file sits in the target's own folder because a rename cannot cross file
    // systems. For Settings.xml the pattern is .Settings.xml.tmpXXXXXX; RemoveStaleTemps relies on
    // the same form, so change both together.
    std::string pattern = (p.parent_path() / ("." + p.filename().string() + ".tmpXXXXXX")).string();
    int fd = files::MakeTempFile(&pattern);
    if (fd < 0) return -1;
    // Owner may write, everyone may read. The rename carries these permissions over to the final
    // file.
    files::SetPermissions(fd, 0644);
    tempPath = pattern;
    return fd;
}

// Takes over the descriptor and closes it on every path. Syncing comes before the rename so that
// the real name does not point at contents still waiting to reach the disk. The first error is the
// one returned; on failure the temporary file is deleted and the old target stays as it was.
int CommitTemp(int fd, const std::string& tempPath, const std::string& path) {
    int err = 0;
    if (files::SyncFile(fd) != 0) err = errno;
    if (files::CloseFile(fd) != 0 && !err) err = errno;
    if (!err && std::rename(tempPath.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        std::remove(tempPath.c_str());
        return err;
    }
    // Make the rename itself durable.
    files::SyncFolder(std::filesystem::path(path).parent_path().string());
    return 0;
}

// Must not run while the same file is being saved, or it would delete the temporary file in use.
// The loading code here calls it under the row's lock, which SavePreferencesFile also holds while
// writing.
void RemoveStaleTemps(const std::string& path) {
    if (path.empty()) return;
    std::filesystem::path p(path);
    const std::string prefix = "." + p.filename().string() + ".tmp";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The 6 matches the six X characters of the pattern. For Settings.xml the prefix has 17
        // characters, so only names of exactly 23 qualify.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            // A failed delete does not end the scan, because the increment sets `ec` anew before
            // the loop tests it.
            std::filesystem::remove(it->path(), ec);
        }
    }
}

int WriteFileAtomically(const std::string& path, const std::string& contents) {
    if (path.empty()) return ENOENT;
    std::string temp;
    int fd = OpenTempBeside(path, temp);
    if (fd < 0) return errno ? errno : EIO;
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        // One call may write less than asked: if 4096 of 10000 bytes go out, the next round
        // continues with the remaining 5904. An interrupted call is repeated from the same
        // position.
        long n = files::WriteSome(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            files::CloseFile(fd);
            std::remove(temp.c_str());
            return err;
        }
        p += n;
        left -= std::size_t(n);
    }
    return CommitTemp(fd, temp, path);
}

}  // namespace prefs_detail

using namespace prefs_detail;

APP_PREFS_FILES* FindPrefsFilesFromID(APP_PREFS_INDEX id) {
    for (APP_PREFS_FILES& row : thePrefsFiles) {
        if (row.fileID == id) return &row;
    }
    return nullptr;
}

// Works out the row's url again on each call, so a changed "embeddedsettings" value takes effect
// at the next load. A caller can get a row whose url is empty and has to check for that.
APP_PREFS_FILES* GetPreferencesFile(APP_PREFS_INDEX id) {
    APP_PREFS_FILES* row = FindPrefsFilesFromID(id);
    if (!row) return nullptr;
    if (ApplicationFolder().empty()) return row;  // no application folder known: leave the row as it was
    int32_t embedded = 0;
    if ((row->flags & kPrefsFlagEmbedded) && row->embeddedPath) {
        // When the setting cannot be read, the normal path is used.
        if (!GetIntegerPreferences(kPrefsBundleSettings, "embeddedsettings", &embedded)) embedded = 0;
    }
    std::string url = ResolveBundlePath(embedded != 0 ? row->embeddedPath : row->path);
    std::lock_guard<std::recursive_mutex> l(row->lock);
    row->url = url;
    return row;
}

void LoadPreferencesFile(APP_PREFS_INDEX id) {
    APP_PREFS_FILES* row = GetPreferencesFile(id);
    if (!row) return;
    if (row->displayName) {
        std::string msg = std::string("Loading :") + row->displayName;
        PrefsWaitMessage(3, msg.c_str());
    }
    // Held from reading to installing the dictionary, so a save of the same row waits until the
    // load is complete.
    std::lock_guard<std::recursive_mutex> l(row->lock);
    std::optional<plist::Value> parsed;
    if (!row->url.empty()) {
        // A save that was cut short (a crash, a kill) leaves its temporary file: the real file
        // is intact, the leftover goes.
        RemoveStaleTemps(row->url);
        std::string bytes, error;
        int err = 0;
        bool absent = false;
        if (!ReadWholeFile(row->url, bytes, &err)) {
            // A file that is not there yet (a first start) is no error: the defaults hold and
            // the quit writes it.
            absent = err == ENOENT;
            error = std::string("cannot read the file: ") + std::strerror(err);
        } else {
            // Files from older releases may be Mac OS Roman.
            if (!IsValidUtf8(bytes)) bytes = MacRomanToUtf8(bytes);
            plist::Value v;
            if (!plist::Parse(bytes, v, error)) {
                // error holds the parser's reason
            } else if (!v.is(plist::Kind::Dict)) {
                error = "the top level is not a dictionary";
            } else {
                parsed = std::move(v);
            }
        }
        if (!parsed && absent)
            printToLog(kLogWrite, kLogStartup, 0, 0, "XML : %s not there yet: defaults\n", row->path);
        else if (!parsed)
            InitPrintfDEBUG_INIT("XML : Error in %s\n%s\n", row->path, error.c_str());
    }
    // The parsed tree becomes the live dictionary without a copy: a show's preset file holds
    // hundreds of thousands of keys, and a second copy kept beside the live one doubled its cost.
    if (!row->dictionary) {
        // Runs only for a row without a dictionary, so loading again keeps the values already in
        // memory even though the file is parsed once more. ResetPreferencesStore drops the
        // dictionary and so allows a real reload.
        row->dictionary = parsed ? std::make_unique<plist::Dict>(std::move(parsed->dict())) : std::make_unique<plist::Dict>();
    }
    PrefsWaitMessage(6, nullptr);
}

// Writes to the url stored by the last GetPreferencesFile instead of resolving it again, so a
// setting changed since then does not by itself redirect the save. Zero also covers an unknown ID,
// a read-only row and a row never loaded; other values are errno codes.
int32_t SavePreferencesFile(APP_PREFS_INDEX id, bool showProgress) {
    APP_PREFS_FILES* row = FindPrefsFilesFromID(id);
    if (!row) return 0;
    // A read-only file lives inside the shipped resources and is never written, whoever asks.
    if (row->flags & kPrefsFlagReadOnly) return 0;
    if (showProgress && row->displayName) {
        std::string msg = std::string("Saving :") + row->displayName;
        PrefsWaitMessage(3, msg.c_str());
    }
    int32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> l(row->lock);
        if (row->dictionary) {
            if (row->url.empty()) {
                // A dictionary can exist without a url, for instance when the application folder
                // was unknown at load time.
                result = ENOENT;
            } else {
                std::string text = plist::WriteDict(*row->dictionary);
                result = WriteFileAtomically(row->url, text);
            }
            if (result != 0) {
                InitPrintfDEBUG_INIT("Prefs: cannot write %s: %s\n", row->url.empty() ? row->path : row->url.c_str(),
                                     std::strerror(result));
            }
        }
    }
    if (showProgress) PrefsWaitMessage(6, nullptr);
    return result;
}

void SaveAllAppXMLPreferences() {
    PrefsWaitMessage(3, "Saving Preferences");
    int32_t lastError = 0;
    for (APP_PREFS_FILES& row : thePrefsFiles) {
        if (row.flags & kPrefsFlagReadOnly) continue;
        // One failure does not stop the others. If one row fails with 13 and a later one with 28,
        // the alert shows 28; SavePreferencesFile has logged both.
        if (int32_t err = SavePreferencesFile(row.fileID, true); err != 0) lastError = err;
    }
    PrefsWaitMessage(6, nullptr);
    if (lastError != 0) {
        char text[256];
        std::snprintf(text, sizeof text, "Prefs not saved - error %d\nCheck Application folder permissions", lastError);
        PrefsStandardErrorAlert(text);
    }
}

// Prepares a row whose file the caller will read itself: the url is refreshed and the dictionary
// emptied, but nothing is parsed. An empty answer means an unknown ID or no usable path. Clearing
// keeps the same Dict object, so pointers to it stay valid, though not pointers to its entries.
std::string OpenPreferencesFileForStreaming(APP_PREFS_INDEX id) {
    APP_PREFS_FILES* row = GetPreferencesFile(id);
    if (!row) return std::string();
    std::lock_guard<std::recursive_mutex> l(row->lock);
    if (!row->url.empty()) RemoveStaleTemps(row->url);
    if (!row->dictionary) row->dictionary = std::make_unique<plist::Dict>();
    else row->dictionary->clear();
    return row->url;
}

void ClearPreferencesFile(APP_PREFS_INDEX id) {
    APP_PREFS_FILES* row = FindPrefsFilesFromID(id);
    if (!row) return;
    std::lock_guard<std::recursive_mutex> l(row->lock);
    // Only memory changes here. The dictionary still exists, so the next save of a writable row
    // replaces the file's contents with an empty one.
    if (row->dictionary) row->dictionary->clear();
}

bool TestPermissionsOnAppFolder() {
    std::string app = ApplicationFolder();
    if (app.empty()) return false;
    std::string path = app + "/PermissionsTest.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        // Copied at once, because the logging call below may change errno.
        int err = errno;
        InitPrintfDEBUG_INIT("PERM: Cant write Permissions file :%d\n", err);
        char text[1200];
        // The folder is cut at 1000 characters so that the error number at the end still fits in
        // the 1200-byte buffer.
        std::snprintf(text, sizeof text, "Check Application folder permissions\n%.1000s\nPrefs and Presets cant be written %d",
                      app.c_str(), err);
        PrefsStandardErrorAlert(text);
        return false;
    }
    std::fprintf(f, "\n\r//---------%s %s \n", "OrvaneTZ", GetDateTimeStringNow(3));
    std::fclose(f);
    std::remove(path.c_str());
    return true;
}

void LoadStartupPreferences() {
    // Comes first because GetPreferencesFile reads "embeddedsettings" from this file to choose
    // between the two paths of the rows loaded after it.
    LoadPreferencesFile(kPrefsBundleSettings);
    LoadPreferencesFile(kPrefsFixedSettings);
    LoadPreferencesFile(kPrefsSettings);
    LoadPreferencesFile(kPrefsMediaFilesInfo);
    TestPermissionsOnAppFolder();
}

void ResetPreferencesStore() {
    for (APP_PREFS_FILES& row : thePrefsFiles) {
        std::lock_guard<std::recursive_mutex> l(row.lock);
        row.url.clear();
        // Frees the dictionary, so pointers into it must not be used after a reset.
        row.dictionary.reset();
        row.xmlTree.reset();
        row.walkState = XML_TREE_LEVEL_PATH{};
        row.parseError = 0;
        row.debugTrace = 0;
        row.escapeMode = 0;
        row.documentHeader = 0;
        // A stream still open here belongs to an unfinished write: it is closed first, then its
        // temporary file is deleted. The path is cleared last because the deletion needs it.
        if (row.writeStream) {
            std::fclose(row.writeStream);
            row.writeStream = nullptr;
            std::remove(row.writeTempPath.c_str());
        }
        row.writeTempPath.clear();
    }
}

}  // namespace orv
