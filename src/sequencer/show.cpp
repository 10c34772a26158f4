/*
 * Saves and loads the show file, and decides what happens to the show at start-up and quit.
 * theShowFile names the current file, and gSavedHash holds the hash of the show as it was last
 * saved or loaded; comparing it with a fresh hash tells whether there are unsaved changes. Saves
 * meet in SaveShowFSSpec and loads in DoLoadFileFSSpec, and both update these two values and the
 * stored file name. ShutDownTheShow answers whether the program may quit.
 */
#include "sequencer/show.h"


#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/folders.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/settings.h"
#include "platform/files/files.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/seams.h"
#include "sequencer/seq_log.h"
#include "sequencer/showfile.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"

namespace orv {
namespace {

namespace files = platform::files;

FILE_SPEC theShowFile;
bool FilesLoadedFromAppleEvent = false;
int32_t keypatchOveride = kKeyPatchOveride_OverwriteWithOrvane;
std::size_t gSavedHash = std::hash<std::string>{}(std::string());

// The format must hold exactly one %ld, for the error number. Texts over 511 characters are cut.
void StopAlert(const char* format, long error) {
    char text[512];
    std::snprintf(text, sizeof text, format, error);
    DialogSeam().StopAlert(text);
}

// Writes `text` to `path` through a temporary file in the same folder and a rename, so the old
// file stays whole until the new one is complete. 0 or the error number.
int WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.show-save-XXXXXX";
    std::string name = pattern;
    // The temporary file must share the folder of the target, since a rename can only replace a
    // file within one file system.
    const int fd = files::MakeTempFile(&name);
    if (fd < 0)
        return errno;
    int error = 0;
    std::size_t done = 0;
    // One write may take only part of the text, so the loop goes on from what is done. An
    // interrupted write (EINTR) is simply tried again.
    while (done < text.size()) {
        const long n = files::WriteSome(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    files::FileInfo old;
    // The new file takes over the permissions of the one it replaces; a first save gets 0644,
    // readable by all and writable by the owner.
    const uint32_t mode = files::StatPath(path, &old) ? old.permissions : 0644;
    if (error == 0 && files::SetPermissions(fd, mode) != 0)
        error = errno;
    // The data is flushed before the rename, so that the name does not come to point at a file
    // whose contents have not reached the disk.
    if (error == 0 && files::SyncFile(fd) != 0)
        error = errno;
    // The file is closed even after an error, and a close error counts only when there was none
    // before, so the first cause is the one reported.
    if (files::CloseFile(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(name.c_str(), path.c_str()) != 0)
        error = errno;
    // On failure the temporary file is removed. The error was stored earlier, so a change of errno
    // by the removal does no harm.
    if (error != 0)
        std::remove(name.c_str());
    return error;
}

int ReadWholeFile(const std::string& path, std::string* out) {
    const int fd = files::OpenForReading(path);
    if (fd < 0)
        return errno;
    files::FileInfo info;
    // A folder or device can sometimes be opened like a file; anything but a regular file is
    // refused with EISDIR before it is read.
    if (!files::StatFile(fd, &info) || !info.regular) {
        files::CloseFile(fd);
        return EISDIR;
    }
    out->clear();
    char chunk[65536];
    for (;;) {
        const long n = files::ReadSome(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            files::CloseFile(fd);
            return error;
        }
        if (n == 0)
            break;
        out->append(chunk, static_cast<std::size_t>(n));
    }
    files::CloseFile(fd);
    return 0;
}

// The comparison setting is on only while this text is made. It must be off again afterwards,
// because SaveShowFSSpec writes the text of the same ShowText.
std::size_t HashOfShow() {
    SetTrackLinesForComparison(true);
    const std::size_t hash = std::hash<std::string>{}(ShowText());
    SetTrackLinesForComparison(false);
    return hash;
}

// File names may not hold the characters of file-reference texts.
void CleanFileName(std::string* path) {
    // Only the part after the last slash is changed, so folder names stay as they are:
    // "/my,shows/a:b.show" becomes "/my,shows/a#b.show".
    const std::size_t slash = path->find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    for (std::size_t i = start; i < path->size(); ++i)
        if (std::strchr("[]$:,", (*path)[i]) != nullptr)
            (*path)[i] = '#';
}

bool GetFSFileName(FILE_SPEC* spec) {
    std::string path = theShowFile.empty() ? std::string() : theShowFile.path();
    if (!DialogSeam().ChooseSaveFile(&path) || path.empty())
        return false;
    CleanFileName(&path);
    *spec = FileSpecFromPath(path);
    return !spec->empty();
}

}  // namespace

// A null `out` is allowed and just asks whether the show has a file.
bool GetQuorlaShowFileFSSpec(FILE_SPEC* out) {
    if (out != nullptr)
        *out = theShowFile;
    return !theShowFile.empty();
}
void SetQuorlaShowFile(const FILE_SPEC& spec) { theShowFile = spec; }
void ClearQuorlaShowFile() { theShowFile = FILE_SPEC{}; }
std::string GetCurrentpShowFileName() { return theShowFile.name; }

// LoadShowAtStartup reads this setting to find the show to load next time.
void UpdateShowFileSettings() {
    SaveCStringPreferences(kPrefsSettings, "Show/Name", theShowFile.empty() ? "" : FSSpecToString(theShowFile).c_str());
}

bool ShowHasUnsavedChanges() { return HashOfShow() != gSavedHash; }
void MarkShowSaved() { gSavedHash = HashOfShow(); }

// ---------------------------------------------------------------------------------------------
// The progress window while a show is written or read (code 0 and 3 show a text, 6 closes it).

namespace {
// With code 3 the path is indented on its own line: "Loading...\r  /shows/a.show". Each path
// through a save or load that calls this must also reach EndShowFileProgress, or the window stays
// up.
void ShowFileProgress(short code, const char* verb, const FILE_SPEC& spec) {
    std::string text = std::string(verb) + "...\r" + (code == 3 ? "  " : "") + spec.path();
    ShellToolkit().WaitMessage(code, text.c_str());
}
void EndShowFileProgress() { ShellToolkit().WaitMessage(6, ""); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Saving

bool SaveShowFSSpec(const FILE_SPEC* spec) {
    if (spec == nullptr || spec->empty())
        return false;
    ShowFileProgress(0, "Saving", *spec);
    const std::string text = ShowText();
    const int error = WriteFileAtomically(spec->path(), text);
    EndShowFileProgress();
    if (error != 0) {
        StopAlert("File could not be saved Error:%ld.\r\rVolume might be write protected,\r"
                  "Or file might be open in another application.\r",
                  error);
        return false;
    }
    // The file name and saved hash change only after a complete write, so a failed save leaves the
    // show with its old file and still counted as changed.
    theShowFile = FileSpecFromPath(spec->path());
    gSavedHash = HashOfShow();
    UpdateShowFileSettings();
    return true;
}

int VectorSaveShow() {
    FILE_SPEC spec;
    if (!GetFSFileName(&spec))
        return 0;
    return SaveShowFSSpec(&spec) ? 1 : 0;
}

int VectorSaveShowNow() {
    files::FileInfo info;
    // A file that still exists is overwritten without asking. An untitled show, or one whose file
    // has gone, goes to the chooser instead.
    if (!theShowFile.empty() && files::StatPath(theShowFile.path(), &info) && info.regular) {
        const FILE_SPEC spec = theShowFile;
        return SaveShowFSSpec(&spec) ? 1 : 0;
    }
    return VectorSaveShow();
}

int SaveShow() { return VectorSaveShow(); }
int SaveShowNow() { return VectorSaveShowNow(); }

// ---------------------------------------------------------------------------------------------
// Loading

bool DoLoadFileFSSpec(int16_t mode, const FILE_SPEC* spec, int16_t count, LINKEDLIST** lists) {
    if (spec == nullptr || spec->empty())
        return false;
    std::string text;
    ShowFileProgress(3, "Loading", *spec);
    const int error = ReadWholeFile(spec->path(), &text);
    if (error != 0) {
        // The progress window is closed before the alert comes up. Nothing has been parsed yet, so
        // the show and its file name are untouched.
        EndShowFileProgress();
        StopAlert("File could not be loaded Error:%ld.\r\rFile might be open in another application.\r", error);
        return false;
    }
    auto buffer = std::make_unique<char[]>(kListLineBufferSize);
    // The show is current while it loads, so its file references find its own media folder.
    const FILE_SPEC previous = theShowFile;
    theShowFile = FileSpecFromPath(spec->path());
    const bool loaded = DataFSFileLoadParse(mode, text, buffer.get(), count, lists);
    EndShowFileProgress();
    if (!loaded) {
        // Nothing was taken from the file, so the show keeps the file name it had before.
        theShowFile = previous;
        SeqLog("show load: nothing was loaded from %s", spec->path().c_str());
    } else {
        gSavedHash = HashOfShow();
    }
    UpdateShowFileSettings();
    return loaded;
}

bool LoadFSLinkedList(int16_t mode, LINKEDLIST* list, const FILE_SPEC* spec) {
    LINKEDLIST* lists[1] = {list};
    return DoLoadFileFSSpec(mode, spec, 1, lists);
}

int LoadShow() {
    std::string path;
    if (!DialogSeam().ChooseOpenFile(&path) || path.empty())
        return 0;
    const FILE_SPEC spec = FileSpecFromPath(path);
    LINKEDLIST* registry[1] = {nullptr};
    DoLoadFileFSSpec(0, &spec, 1, registry);
    WrangleOrvaneKeypatchOveride();
    return 0;
}

void DeleteAllLists() {
    if (!DialogSeam().ConfirmNewShow())
        return;
    // Taken only after the question is answered, so the tick is not held up while the dialog
    // waits. It is then held across all lists, so the tick cannot chase a list that is being
    // emptied.
    SeqLock lock(SequencerMutex());
    for (LINKEDLIST* list : GetRegisteredLoadSaveLists()) {
        // Each list gets the messages that open and close a load, with no lines in between, and so
        // ends up empty.
        SendListMessage(list, kListMsgLoadBegins, nullptr, list);
        SendListMessage(list, kListMsgLoadEnded, reinterpret_cast<char*>(list), nullptr);
    }
    ClearQuorlaShowFile();
}

int LoadEmbeddedShowFile() {
    int32_t embedded = 0;
    if (!GetIntegerPreferences(kPrefsBundleSettings, "embeddedsettings", &embedded) || embedded == 0)
        return 0;
    const FILE_SPEC spec = FileSpecFromPath(ResourcesFolder() + "/Embedded Show Files/embedded.show");
    LINKEDLIST* registry[1] = {nullptr};
    return DoLoadFileFSSpec(0, &spec, 1, registry) ? 1 : 0;
}

int LoadShowAtStartup() {
    if (!FilesLoadedFromAppleEvent) {
        char text[1025] = {};
        if (!GetCStringPreferences(kPrefsSettings, "Show/Name", text, sizeof text - 1)) {
            // Never saved: the settings record 'show' 130 names the show, when there is one.
            if (SettingsBlock block = LoadSettingsResource(0x73686F77, 130)) {
                // The block is raw bytes with no sure end mark, so the copy is limited to 1024
                // bytes and terminated by hand.
                const std::size_t n = std::min(block->size(), sizeof text - 1);
                std::memcpy(text, block->data(), n);
                text[n] = '\0';
            }
        }
        if (text[0] != '\0') {
            FILE_SPEC spec;
            if (StringToFSSpec(text, &spec) == 0) {
                LINKEDLIST* registry[1] = {nullptr};
                DoLoadFileFSSpec(0, &spec, 1, registry);
            } else {
                SeqLog("start-up show %s not found", text);
            }
        }
    }
    LoadEmbeddedShowFile();
    WrangleOrvaneKeypatchOveride();
    // Taken after the embedded show and the keypatch, so that what start-up itself loaded does not
    // count as an unsaved change.
    gSavedHash = HashOfShow();
    return 0;
}

// The first file is loaded with mode 0 and later ones with mode 1. The flag is set only after a
// successful load, so when none succeeds LoadShowAtStartup still looks for the stored show.
bool LoadFromAppleEvent(const FILE_SPEC* spec, bool first) {
    LINKEDLIST* registry[1] = {nullptr};
    const bool loaded = DoLoadFileFSSpec(first ? 0 : 1, spec, 1, registry);
    if (loaded)
        FilesLoadedFromAppleEvent = true;
    return loaded;
}

namespace {

// Saving at quit: a show that has its file is saved to it, with nobody asked, so a quit sent by
// another program ("yes ") works where no one sits at the machine. Only an untitled show (or one
// whose file cannot be written) asks where to save; without a display that chooser answers
// Cancel at once and the program keeps running with the show.
int SaveShowForQuit() {
    // Unlike VectorSaveShowNow, this does not first test that the file still exists, so a deleted
    // file is written again under its old name.
    if (!theShowFile.empty()) {
        const FILE_SPEC spec = theShowFile;
        if (SaveShowFSSpec(&spec))
            return 1;
        SeqLog("quit: the show could not be saved to %s", spec.path().c_str());
    }
    const int saved = VectorSaveShow();
    if (saved == 0)
        SeqLog("quit: the show was not saved (no file chosen); the program keeps running");
    return saved;
}

}  // namespace

// Returns 1 when the program may quit and 0 when it must keep running. An unknown saving code, or
// a dialog answer other than 1 and 2, keeps it running.
int ShutDownTheShow(uint32_t saving) {
    int answer = 0;
    switch (saving) {
        case kShutDownAsk:
            if (!ShowHasUnsavedChanges()) {
                answer = 1;
                break;
            }
            switch (DialogSeam().ShutDownDialogue("Save This Show")) {
                case 1: answer = SaveShowForQuit(); break;  // a failed or cancelled save keeps running
                case 2: answer = 1; break;
                default: answer = 0; break;
            }
            break;
        case kShutDownYes:
            answer = SaveShowForQuit();
            break;
        case kShutDownNo:
            answer = 1;
            break;
        default:
            answer = 0;
            break;
    }
    UpdateShowFileSettings();
    return answer;
}

// Operation 1 reads the keypatch setting and 2 stores it without a range check. A new value takes
// effect the next time WrangleOrvaneKeypatchOveride runs.
long KeyboardOverrideMode(long op, long value) {
    switch (op) {
        case 1: return keypatchOveride;
        case 2: keypatchOveride = static_cast<int32_t>(value); return 0;
        case 5: return 1;
        default: return 0;
    }
}

// Called after a show is loaded, so record 131 is applied on top of it. Merge passes mode 1; every
// other setting except UseKeypatchInShow passes 0.
void WrangleOrvaneKeypatchOveride() {
    if (keypatchOveride == kKeyPatchOveride_UseKeypatchInShow)
        return;
    DataRsrcLoad(keypatchOveride == kKeyPatchOveride_Merge ? 1 : 0, 131);
}

void ResetShowStateForTests() {
    theShowFile = FILE_SPEC{};
    FilesLoadedFromAppleEvent = false;
    keypatchOveride = kKeyPatchOveride_OverwriteWithOrvane;
    gSavedHash = std::hash<std::string>{}(std::string());
}

}  // namespace orv
