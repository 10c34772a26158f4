// The library scan and the index accessors.
#include "library/media_library.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "core/util.h"
#include "platform/machine/machine.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "library/extra_folders.h"
#include "library/library_window.h"
#include "library/library_seams.h"
#include "shell/fonts.h"
#include "shell/startup.h"

namespace orv {
namespace fs = std::filesystem;
namespace {

// One scan's result. A record sits at library * kLibraryFiles + file, and a null pointer means
// nothing was found for that slot. The index owns its records, so a raw record pointer lasts only
// as long as the index it came from.
struct LibraryIndex {
    std::array<std::unique_ptr<INDEXED_FILES_CATALOG>, kLibraryCount * kLibraryFiles> theIndexedFiles;
    std::array<std::unique_ptr<LIBRARY_FILE_SPEC>, kLibraryCount> theIndexedDirectories;
    int32_t totalFiles = 0;
};

// The published index and the one before it (kept so that records handed out just before a
// scan stay valid while their reader finishes).
std::mutex gIndexLock;
// Starts as an empty index rather than null, so lookups made before the first scan simply find
// nothing.
std::shared_ptr<LibraryIndex> gIndex = std::make_shared<LibraryIndex>();
// A raw pointer handed out from one index survives the next scan, because that index moves here,
// but not the scan after it.
std::shared_ptr<LibraryIndex> gPreviousIndex;

// True from the start of a scan until the lists and movies that depend on it have been refreshed,
// which is later than the moment the new index is published.
std::atomic<bool> fileScanningNow{false};
std::atomic<LibraryScanHook> gScanHook{nullptr};
// A copy of the published index's total, kept apart so that it can be read without taking
// gIndexLock.
std::atomic<int32_t> gTotalFileCount{0};
std::mutex gFullScanInfoLock;
// Written during a full scan only. The last file's line stays here after the scan ends, until
// another full scan or a reset.
char currentFullScanInfoString[512] = {};

// Scan context: set and cleared only by folders, kept between sources and scans.
int16_t currentDirIndex = 0;
// While false, numbered files are ignored, as there is no library number to file them under.
bool useCurrentDirIndex = false;
// Set by the loop over the extra folders and copied into each new record as sourceFolderIndex.
int16_t scanningCurrentLibrary = 0;
// Counts slots newly filled, not files seen. It is zeroed before each extra folder, so that the
// folder's own share can be reported.
int32_t iterateDirectoryFileCount = 0;

std::mutex gScanLock;
std::mutex gSourcesLock;
// False means that each scan works out its folders afresh through ApplicationSources.
bool gHaveSources = false;
LIBRARY_SCAN_SOURCES gSources;

// Library files already reported missing since the last scan.
std::mutex gMissingLock;
// Pairs of library and file number. FindLibraryFileForLayer adds to it so that a layer asking
// again and again logs one line per file.
std::set<std::pair<int16_t, int16_t>> gReportedMissing;

// Hands out shared ownership. A caller that keeps the result in a local can go on reading its
// records even if a scan publishes a new index meanwhile.
std::shared_ptr<LibraryIndex> Current() {
    std::lock_guard<std::mutex> g(gIndexLock);
    return gIndex;
}

// The single bounds check for record lookups. Both numbers must be tested separately before they
// are combined: a file number past the end would otherwise land in the next library's range. Null
// means either out of range or empty.
INDEXED_FILES_CATALOG* Slot(const std::shared_ptr<LibraryIndex>& index, int16_t library, int16_t file) {
    if (library < 0 || library >= kLibraryCount || file < 0 || file >= kLibraryFiles) return nullptr;
    return index->theIndexedFiles[static_cast<size_t>(library * kLibraryFiles + file)].get();
}

std::string ShortName(const std::string& name) { return name.size() > 63 ? name.substr(0, 63) : name; }

// The filter applied to every item of the traversal.
void thisFileFilter(LibraryIndex& index, const fs::directory_entry& item, bool isFolder) {
    const std::string name = item.path().filename().string();
    int32_t number = 0;
    const bool indexed = hasOrvaneIIIFileNameAnIndex(name, &number);
    if (isFolder) {
        if (indexed) {
            // "012 Clips" makes 12 the current library, and the files offered next are filed there
            // until another folder changes it.
            currentDirIndex = static_cast<int16_t>(number);
            useCurrentDirIndex = true;
            auto& folder = index.theIndexedDirectories[static_cast<size_t>(number)];
            // The first folder found with a number gives the library its name and path. A later
            // source with the same number can still add files to empty slots, but does not rename
            // the library.
            if (!folder) folder = std::make_unique<LIBRARY_FILE_SPEC>(LIBRARY_FILE_SPEC{item.path().string(), ShortName(name)});
        } else {
            // A folder without a number clears the context, so the files inside it are passed over
            // even when their own names are numbered.
            currentDirIndex = 0;
            useCurrentDirIndex = false;
        }
        return;
    }
    if (!indexed || !useCurrentDirIndex) return;
    // The folder supplies the library and the file name supplies the slot: "005 Sky.mov" inside
    // "012 Clips" goes to 12 * kLibraryFiles + 5.
    auto& slot = index.theIndexedFiles[static_cast<size_t>(currentDirIndex * kLibraryFiles + number)];
    if (slot) return;  // the first file found for a slot wins
    auto record = std::make_unique<INDEXED_FILES_CATALOG>();
    record->fileSpec = std::make_unique<LIBRARY_FILE_SPEC>(LIBRARY_FILE_SPEC{item.path().string(), ShortName(name)});
    record->longName = name.size() > 255 ? name.substr(0, 255) : name;
    record->hasLongName = true;
    record->sourceFolderIndex = scanningCurrentLibrary;
    slot = std::move(record);
    // Reached only when a slot was filled, so a file that lost to an earlier source is not
    // counted.
    ++iterateDirectoryFileCount;
}

// The items of one folder in name order; hidden items (a leading dot) are not part of a library.
std::vector<fs::directory_entry> Items(const fs::path& folder) {
    std::vector<fs::directory_entry> items;
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing. A failure ends the loop, and
    // whatever was collected up to then is still returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        items.push_back(*it);
    }
    // The file system gives no fixed order. Sorting makes the winner of a doubly claimed slot the
    // same on each scan, and also fixes the order in which folders change the context.
    std::sort(items.begin(), items.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    return items;
}

// Follows symbolic links, so a link to a folder counts as a folder. An item that cannot be
// examined is treated as a file.
bool IsFolder(const fs::directory_entry& e) {
    std::error_code ec;
    return e.is_directory(ec);
}

// Two levels: the source's items, and the items of its direct subfolders (whose own subfolders
// are offered to the filter but not entered).
void Traverse(LibraryIndex& index, const std::string& source) {
    // A source that is unset or not present adds nothing and is not an error, so the scan goes on
    // with the next one.
    if (source.empty()) return;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return;
    for (const auto& item : Items(source)) {
        const bool folder = IsFolder(item);
        // The folder has to pass the filter before its contents do, since this call sets the
        // library that the inner files are filed under.
        thisFileFilter(index, item, folder);
        if (!folder) continue;
        // A subfolder met here also changes the context, although it is not entered: files sorted
        // after it are filed under its number, or ignored if it has none.
        for (const auto& inner : Items(item.path())) thisFileFilter(index, inner, IsFolder(inner));
    }
}

// The desktop's generic icon for a file, by its extension.
std::string DesktopIconName(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The table holds lower-case extensions, so ".MOV" must become ".mov" to match. The cast to
    // unsigned char is needed because tolower is undefined for negative values, which bytes of
    // non-ASCII names can be.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::array<std::pair<const char*, const char*>, 19> kIcons = {{
        {".mov", "video-x-generic"}, {".mp4", "video-x-generic"}, {".m4v", "video-x-generic"},
        {".avi", "video-x-generic"}, {".mkv", "video-x-generic"}, {".mxf", "video-x-generic"},
        {".png", "image-x-generic"}, {".jpg", "image-x-generic"}, {".jpeg", "image-x-generic"},
        {".tif", "image-x-generic"}, {".tiff", "image-x-generic"}, {".bmp", "image-x-generic"},
        {".gif", "image-x-generic"}, {".wav", "audio-x-generic"}, {".aif", "audio-x-generic"},
        {".aiff", "audio-x-generic"}, {".mp3", "audio-x-generic"}, {".txt", "text-x-generic"},
        {".qtz", "application-x-executable"}}};
    for (const auto& [e, name] : kIcons)
        if (ext == e) return name;
    // Also the answer for a name without an extension.
    return "application-octet-stream";
}

// Collects the folders for a normal run. Anything that cannot be determined stays an empty string,
// which Traverse skips.
LIBRARY_SCAN_SOURCES ApplicationSources() {
    LIBRARY_SCAN_SOURCES s;
    const std::string resources = ResourcesFolder();
    if (!resources.empty()) {
        s.highPriority = resources + "/Library Files Hipriority";
        // Placed beside the resources folder, not in it: with resources at /app/Resources, the
        // high priority folder is inside Resources and this one is directly under /app.
        s.lowPriority = fs::path(resources).parent_path().string() + "/Library Files LowPriority";
    }
    for (int16_t i = 0; i < kExtraLibraryFolders; ++i)
        if (const std::string* folder = GetSecondLibraryFolder(i)) s.extraFolders[static_cast<size_t>(i)] = *folder;
    std::string main;
    if (FindExternalApplicationPathMediaDirectory(&main)) s.mainLibrary = main;
    return s;
}

}  // namespace

// Copies the caller's folders, so they need not outlive the call. Null goes back to the
// application's own folders. A scan takes its copy near its start, so a change made later applies
// from the next one.
void SetLibraryScanSources(const LIBRARY_SCAN_SOURCES* sources) {
    std::lock_guard<std::mutex> g(gSourcesLock);
    gHaveSources = sources != nullptr;
    if (sources) gSources = *sources;
}

// Reads three leading digits: "012 Clips" gives 0 * 100 + 1 * 10 + 2 = 12. "12 Clips" fails
// because its third character is a space, and a bare "012" fails because at least one more
// character is required, whatever it is. On failure `number` is left untouched, and it may be
// null.
bool hasOrvaneIIIFileNameAnIndex(const std::string& name, int32_t* number) {
    if (name.size() < 4) return false;
    for (int i = 0; i < 3; ++i)
        if (name[static_cast<size_t>(i)] < '0' || name[static_cast<size_t>(i)] > '9') return false;
    const int32_t n = (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
    // Folder and file numbers both pass through here, so this limit applies to either and keeps
    // the folder number inside theIndexedDirectories.
    if (n >= kLibraryCount) return false;
    if (number) *number = n;
    return true;
}

namespace {

// Progress window codes: show with a text, set the text, close, hold every message back, let
// them through again.
enum : short { kWaitShow = 0, kWaitText = 3, kWaitClose = 6, kWaitSuppress = 50, kWaitAllow = 51 };

// Any of command, shift, option and control held down skips the analysis of the file reached.
bool AnalysisKeysHeld() {
    return (GetKeyboardModifiers() & (platform::kModCommand | platform::kModShift | platform::kModOption |
                                      platform::kModControl)) != 0;
}

// Slots marked by the movie conversion before this scan keep their mark in the new index, so
// that a quick scan still analyses what the conversion has just written there (the converted
// file takes the slot of the source it replaced, under a new name).
void CarryExportMarks(LibraryIndex& index, const LibraryIndex& previous) {
    // Matches by slot position, not by name. A mark is dropped when its slot is empty in the new
    // index, and a mark already set in the new index is not cleared.
    for (size_t i = 0; i < index.theIndexedFiles.size(); ++i) {
        INDEXED_FILES_CATALOG* now = index.theIndexedFiles[i].get();
        const INDEXED_FILES_CATALOG* before = previous.theIndexedFiles[i].get();
        if (now && before && before->changedByExport) now->changedByExport = before->changedByExport;
    }
}

// Loads every indexed file's thumbnail JPEG into its record.
void LoadJPegPreviewFiles(LibraryIndex& index) {
    // Runs in quick and full scans alike, on the index that is not yet published, so records can
    // be filled without a lock.
    ShellToolkit().WaitMessage(kWaitText, "Loading thumbnails \r \r");
    char documents[2048];
    if (GetUserHomeDirectoryDocumentsPath(documents, sizeof documents)) {
        for (int16_t library = 0; library < kLibraryCount; ++library) {
            if (!index.theIndexedDirectories[static_cast<size_t>(library)]) continue;
            for (int16_t file = 0; file < kLibraryFiles; ++file) {
                INDEXED_FILES_CATALOG* r = index.theIndexedFiles[static_cast<size_t>(library * kLibraryFiles + file)].get();
                if (r == nullptr) continue;
                std::vector<uint8_t> pixels;
                int32_t width = 0, height = 0;
                // A file whose thumbnail is missing or unreadable keeps its record and just goes
                // without a picture.
                if (!ReadThumbnailImage(LibraryThumbnailPath(library, file), &pixels, &width, &height)) continue;
                r->thumbnailPixels = std::move(pixels);
                // Points into the record's own vector, so the pixels have to be moved in first.
                // Changing thumbnailPixels later without renewing this entry would leave it
                // pointing at freed memory.
                r->thumbnailImage = LIBRARY_THUMBNAIL{r->thumbnailPixels.data(), width, height};
            }
        }
    }
    ShellToolkit().WaitMessage(kWaitClose, "Loading thumbnails");
}

// The list file's header: program, time, machine and graphics.
void WriteListHeader(std::FILE* list) {
    std::fprintf(list, "//---------%s %s %s \n\r", "OrvaneTZ", __DATE__, __TIME__);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The variant that fills a caller's struct, as plain localtime shares one buffer between
    // threads.
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    std::fprintf(list, "---***--- Time Now %04d_%02d_%02d %02d%02d\n\n", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min);
    std::fprintf(list, "'%s' %s %s %s", "OrvaneTZ", "", "", "Intel");
    std::fprintf(list, "\n");
    char processor[256] = {};
    GetProcessorType(processor, sizeof processor);
    const std::string version = platform::machine::KernelRelease();
    std::fprintf(list, "%s - OS %s %s x%d %s %ldMB\n", version.c_str(), version.c_str(), processor,
                 static_cast<int>(std::thread::hardware_concurrency()),
                 platform::machine::ProcessorClockText(platform::machine::ProcessorClockMHz()).c_str(),
                 platform::machine::AvailableMemoryBytes() / (1024L * 1024L));
    std::fprintf(list, "%s - %s\n", "-", "-");  // the scan runs off the render task: no GL context to ask
}

// Writes the library list file and analyses the files that need it: every file in a full scan,
// the files the conversion marked in a quick one, none while a modifier key is held. Without a
// list file the analysis still runs (its report goes nowhere); the file count is the index's.
int32_t WriteOrvaneIIIFileInfo(LibraryIndex& index, int16_t mode, const LIBRARY_SCAN_SOURCES& sources) {
    int32_t total = 0, described = 0;
    // Spaces out the progress texts for files that are not analysed. It runs from 0 to 40 and
    // wraps, so such texts appear at the 1st, 42nd and 83rd file.
    int counter = 0;
    const std::string listPath = LibraryListFilePath();
    std::FILE* list = listPath.empty() ? nullptr : std::fopen(listPath.c_str(), "w");
    if (list == nullptr) std::printf("Cant write File info List :%d\n", errno ? errno : -43);
    if (list) {
        WriteListHeader(list);
        for (size_t i = 0; i < sources.extraFolders.size(); ++i) {
            std::error_code ec;
            const std::string& folder = sources.extraFolders[i];
            if (folder.empty() || !fs::is_directory(folder, ec)) continue;
            // Numbered from 1 for the reader, so extraFolders[0] is listed as "Folder 1". The
            // precision cuts very long paths at 1000 bytes.
            std::fprintf(list, "Folder %d\n -- %.1000s\n", static_cast<int>(i) + 1, folder.c_str());
        }
    }
    for (int16_t library = 0; library < kLibraryCount; ++library) {
        const auto& folder = index.theIndexedDirectories[static_cast<size_t>(library)];
        // Libraries without a folder entry are passed over entirely and add nothing to the total.
        if (!folder) continue;
        if (list) std::fprintf(list, "\n\r---------Library %d   '%s' \n\r", library, folder->name.c_str());
        for (int16_t file = 0; file < kLibraryFiles; ++file) {
            INDEXED_FILES_CATALOG* r = index.theIndexedFiles[static_cast<size_t>(library * kLibraryFiles + file)].get();
            if (r == nullptr) continue;
            ++total;
            const std::string& name = r->hasLongName ? r->longName : r->fileSpec->name;
            if (list)
                std::fprintf(list, "\n[ (%03d) Lib %03d, File %03d ] '%s' %s %s %s\n", r->sourceFolderIndex, library, file,
                             name.c_str(), "", "", "");
            bool analysed = false;
            // The keys are polled afresh for each file that is due, so holding one skips files
            // only while it is down, and letting go resumes the analysis. Files skipped this way
            // are still listed and counted.
            if ((mode == 1 || r->changedByExport) && !AnalysisKeysHeld()) {
                WriteOrvIIIMovieInfoToFile(library, file, r, list);
                // Counts the files that have a description once analysis returns. This is the
                // "analysed" figure in the log, so it can be lower than the number of files tried.
                if (r->imageDescription) ++described;
                analysed = true;
            }
            // The rest is progress reporting, which a quick scan does not do.
            if (mode != 1) continue;
            char line[512];
            std::snprintf(line, sizeof line, "Scanning [ Lib %d, File %d ]  File %d", library, file, total);
            {
                // GetCurrentFullScanInfoString may read this from another thread. The line is
                // formatted beforehand, so the lock covers just the copy.
                std::lock_guard<std::mutex> g(gFullScanInfoLock);
                std::snprintf(currentFullScanInfoString, sizeof currentFullScanInfoString, "%s", line);
            }
            // An analysed file gets its text at once because it may take a while; the others go by
            // quickly and are shown one in 41.
            if (analysed || counter == 0) {
                char text[1024];
                std::snprintf(text, sizeof text, "Scanning [ Lib %d, File %d ]  File %d\r %s\r %s", library, file, total,
                              folder->name.c_str(), name.c_str());
                ShellToolkit().WaitMessage(kWaitText, text);
            }
            if (++counter > 40) counter = 0;
        }
    }
    LoadJPegPreviewFiles(index);
    if (list) {
        std::fflush(list);
        std::fclose(list);
    }
    InitPrintfDEBUG_INIT("Library %s scan: %d files, %d analysed\n", mode == 1 ? "full" : "quick", total, described);
    return total;
}

}  // namespace

// Mode 1 is a full scan and any other value a quick one. The work is done on the calling thread,
// which returns only after the new index is published and its users are refreshed.
void OrvaneIIIFindLibraryFiles(int16_t mode, uint8_t showDialog) {
    // One scan at a time: the folder context below is shared by the whole traversal.
    std::lock_guard<std::mutex> scanning(gScanLock);
    fileScanningNow.store(true);
    if (showDialog) ShellToolkit().WaitMessage(kWaitShow, "Finding Files...");
    else ShellToolkit().WaitMessage(kWaitSuppress, "");
    if (mode == 1) ShellToolkit().WaitMessage(kWaitText, "Press 'shift' for quickscan");
    // Runs before the sources are read, so a hook can still change them. It must not start a scan
    // itself: gScanLock is already held and is not recursive.
    if (LibraryScanHook hook = gScanHook.load()) hook();
    LIBRARY_SCAN_SOURCES sources;
    {
        std::lock_guard<std::mutex> g(gSourcesLock);
        // Copied so that the lock is not held during the traversal, and the folders stay the same
        // for the whole scan.
        sources = gHaveSources ? gSources : ApplicationSources();
    }
    auto index = std::make_shared<LibraryIndex>();
    // The order of the Traverse calls is the order of precedence. If this source and the main
    // library both hold file 005 of library 012, this one is kept and the other ignored.
    Traverse(*index, sources.highPriority);
    for (int16_t i = 0; i < 50; ++i) {
        iterateDirectoryFileCount = 0;
        if (!sources.extraFolders[static_cast<size_t>(i)].empty()) {
            scanningCurrentLibrary = i;
            Traverse(*index, sources.extraFolders[static_cast<size_t>(i)]);
        }
        // Called for unset folders too, which replaces a count left from an earlier scan with 0.
        SetSecondLibraryFolderFileCount(i, iterateDirectoryFileCount);
    }
    Traverse(*index, sources.lowPriority);
    Traverse(*index, sources.mainLibrary);
    // Has to come after the last traversal, when the slots are filled, and before the analysis,
    // which reads the marks to choose its files.
    CarryExportMarks(*index, *Current());
    // The new index is analysed before it is published: readers on other threads never see a
    // record half filled.
    const int32_t total = WriteOrvaneIIIFileInfo(*index, mode, sources);
    index->totalFiles = total;
    {
        std::lock_guard<std::mutex> g(gIndexLock);
        // Both moves happen under one lock, so no reader can catch gIndex while it is empty. The
        // index that was in gPreviousIndex is let go here, and its records with it unless a reader
        // still shares it.
        gPreviousIndex = std::move(gIndex);
        gIndex = std::move(index);
    }
    gTotalFileCount.store(total);
    {
        std::lock_guard<std::mutex> g(gMissingLock);
        // A file that is still missing after this scan is reported once more.
        gReportedMissing.clear();
    }
    // The refreshes follow the publication, so that lookups they make through the accessors below
    // find the new files and not the old ones.
    AddFilesToFileList();
    LibraryRemote().LoadAllAEKeysFiles();
    ResetAllCurrentlyLoadedMovies();
    LibraryHud().ForceFileTextureUpdateNow();
    // Cleared last, so whoever waits on GetScanningFilesNow sees the refreshes finished as well.
    fileScanningNow.store(false);
    if (showDialog) ShellToolkit().WaitMessage(kWaitClose, "");
    else ShellToolkit().WaitMessage(kWaitAllow, "");
}

// The numbering is the reverse of the scan's own mode: kind 0 asks for a full scan (mode 1) and
// kind 1 for a quick one (mode 0). Other kinds do nothing, and the answer is 0 in each case.
int16_t RemoteCommandScanFiles(int16_t kind, uint8_t showDialog) {
    if (kind == 0) OrvaneIIIFindLibraryFiles(1, showDialog);
    else if (kind == 1) OrvaneIIIFindLibraryFiles(0, showDialog);
    return 0;
}

// Answers from the folder entry alone, so a numbered folder with no usable files still has a name.
// `name` is written only on success.
bool orvaneIIIFolderGetLibraryName(std::string* name, int16_t library) {
    if (library < 0 || library >= kLibraryCount) return false;
    auto index = Current();
    const auto& folder = index->theIndexedDirectories[static_cast<size_t>(library)];
    if (!folder) return false;
    if (name) *name = folder->name;
    return true;
}

bool orvaneIIIFolderGetFileName(std::string* name, int16_t library, int16_t file) {
    auto index = Current();
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    if (!r) return false;
    if (name) *name = r->hasLongName ? r->longName : r->fileSpec->name;
    return true;
}

// For layers, mixes and video inputs the name is filled in but the answer is false, because no
// library file stands behind it. Callers that want the label must look at `name`, not just at the
// result.
bool OrvIIIFindFileInOrvaneFolderIndexed(std::string* name, int16_t library, int16_t file) {
    char text[64];
    if (library == kLibraryLayersAndMixes) {
        // File 60 is Mix 1 and file 91 is Mix 32. Other numbers are taken as layers counted from
        // 0, so file 0 reads "Use Layer 1".
        if (file >= 60 && file <= 91) std::snprintf(text, sizeof text, "Use Mix %d", file - 59);
        else std::snprintf(text, sizeof text, "Use Layer %d", file + 1);
        if (name) *name = text;
        return false;
    }
    if (library == kLibraryVideoInputs) {
        std::snprintf(text, sizeof text, "Video Input %d", file + 1);
        if (name) *name = text;
        return false;
    }
    return orvaneIIIFolderGetFileName(name, library, file);
}

bool OrvaneIIIfindFileInOrvaneFolderIndexing(LIBRARY_FILE_SPEC* spec, int16_t library, int16_t file) {
    auto index = Current();
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    if (!r) return false;
    if (spec) *spec = *r->fileSpec;
    return true;
}

// The lookup for layers, which adds a log line when a library exists but the requested file does
// not. Numbers out of range fail silently.
bool FindLibraryFileForLayer(int16_t library, int16_t file, LIBRARY_FILE_SPEC* spec) {
    if (OrvaneIIIfindFileInOrvaneFolderIndexing(spec, library, file)) return true;
    if (library < 0 || library >= kLibraryCount || file < 0 || file >= kLibraryFiles) return false;
    std::string folder;
    // A layer left on a library that was never made (library 0 of a fresh machine) is no fault.
    if (!orvaneIIIFolderGetLibraryName(&folder, library)) return false;
    {
        std::lock_guard<std::mutex> g(gMissingLock);
        // emplace reports false for a pair already in the set, which means it has been logged
        // since the last scan.
        if (!gReportedMissing.emplace(library, file).second) return false;
    }
    InitPrintfDEBUG_INIT("Library file missing: \"%s\" holds no file %03d (library %d); the layer shows nothing\n",
                         folder.c_str(), file, library);
    return false;
}

bool orvaneIIIDoesFileExist(int16_t library, int16_t file) {
    auto index = Current();
    return Slot(index, library, file) != nullptr;
}

int32_t CountLibraryFilesInThisFolder(int16_t library) {
    if (library < 0 || library >= kLibraryCount) return 0;
    // One index is used for the whole count, so a scan finishing midway cannot mix old and new
    // slots.
    auto index = Current();
    int32_t n = 0;
    for (int16_t f = 0; f < kLibraryFiles; ++f)
        if (Slot(index, library, f)) ++n;
    return n;
}

// The answer is the sourceFolderIndex stored in the record, not the library number. Layers, mixes
// and video inputs have no source folder, so they fail before the lookup.
bool orvaneIIIFileGetWhichLibrary(int16_t* folder, int16_t library, int16_t file) {
    auto index = Current();  // keeps the records alive while they are read
    if (library == kLibraryLayersAndMixes || library == kLibraryVideoInputs) return false;
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    if (!r) return false;
    if (folder) *folder = r->sourceFolderIndex;
    return true;
}

// The text belongs to the record and is not copied. It must not be kept for long: the second scan
// from now, or ResetMediaLibrary, can free it. The two accessors below and the ones returning
// record, picture or thumbnail pointers follow the same rule.
const char* orvaneIIIFolderGetInfo1String(int16_t library, int16_t file) {
    const INDEXED_FILES_CATALOG* r = Slot(Current(), library, file);
    return r && r->hasInfo1 ? r->info1Text.c_str() : nullptr;
}
const char* orvaneIIIFolderGetInfo2String(int16_t library, int16_t file) {
    const INDEXED_FILES_CATALOG* r = Slot(Current(), library, file);
    return r && r->hasInfo2 ? r->info2Text.c_str() : nullptr;
}
const char* orvaneIIIFolderTimecodeString(int16_t library, int16_t file) {
    const INDEXED_FILES_CATALOG* r = Slot(Current(), library, file);
    return r && r->hasTimecodeText ? r->timecodeText.c_str() : nullptr;
}

INDEXED_FILES_CATALOG* GetLibraryMovieCatalogueInfoForFile(int16_t library, int16_t file) {
    return Slot(Current(), library, file);
}

// Null either when there is no such file or when its record holds no picture.
const LIBRARY_PICTURE* GetLibraryMovieGWorldPictFromFile(int16_t library, int16_t file) {
    const INDEXED_FILES_CATALOG* r = Slot(Current(), library, file);
    return r ? r->thumbnailWorld.get() : nullptr;
}

bool GetLibraryIconRefFromFile(LIBRARY_ICON_REF* icon, int16_t library, int16_t file) {
    auto index = Current();  // keeps the records alive while they are read
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    if (r == nullptr) return false;
    // Chosen from the path's extension alone; the file is not opened.
    if (icon) icon->name = DesktopIconName(r->fileSpec->path);
    return true;
}

// Non-null for any file in the index, even when no thumbnail was loaded, so the caller has to
// check the contents too.
LIBRARY_THUMBNAIL* GetLibraryMovieThumbnailFromFile(int16_t library, int16_t file) {
    INDEXED_FILES_CATALOG* r = Slot(Current(), library, file);
    return r ? &r->thumbnailImage : nullptr;
}

// For layers and inputs the answer is true even when the number is out of range, and `text` is
// then left as it was. For files it is true only once analysis has left a description in the
// record.
bool GetLibraryFileMovieInfoString(std::string* text, int16_t library, int16_t file) {
    auto index = Current();  // keeps the records alive while they are read
    char line[160];
    if (library == kLibraryLayersAndMixes) {
        // An empty line marks "no match" for the test below. With 8 layers, file 5 gives "Use
        // Layer 6", while file 20 leaves the line empty.
        line[0] = 0;
        if (file >= 0 && file <= 31 && file < GetNumOrv3Layers()) std::snprintf(line, sizeof line, "Use Layer %d", file + 1);
        else if (file >= 60 && file <= 91) std::snprintf(line, sizeof line, "Use Mix %d", file - 59);
        if (text && line[0]) *text = line;
        return true;
    }
    if (library == kLibraryVideoInputs) {
        if (file >= 0 && file < LibraryHud().GetNumSGInput()) {
            std::snprintf(line, sizeof line, "Video Input %d", file + 1);
            if (text) *text = line;
        }
        return true;
    }
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    if (!r || !r->imageDescription) return false;
    // Quality is scaled so that 1024 is 100%: 512 gives (512 * 100) >> 10 = 50. A 2048 KB file of
    // 64 frames shows 2.0Mb and 32k/fr, and a frame count of 0 shows 0 instead of dividing by it.
    // The codec is limited to four characters, so it needs no terminator.
    std::snprintf(line, sizeof line, "%.1fMb %.4s-%ld%% %dx%d %dbit,  %luk/fr %ldf (%ld)", r->dataSizeKB / 1024.0,
                  r->codecType, static_cast<long>((r->spatialQuality * 100) >> 10), r->width, r->height, r->depth,
                  static_cast<unsigned long>(r->frameCount ? r->dataSizeKB / r->frameCount : 0),
                  static_cast<long>(r->frameCount), static_cast<long>(r->movieTimeScale));
    if (text) *text = line;
    return true;
}

// Marks the record in the current index. The next scan copies the mark across by slot, which makes
// even a quick scan analyse that file. An empty slot is ignored.
void SetFileChangedByExport(int16_t library, int16_t file, uint8_t value) {
    auto index = Current();  // keeps the records alive while they are read
    if (INDEXED_FILES_CATALOG* r = Slot(index, library, file)) r->changedByExport = value;
}

uint8_t GetFileChangedByExport(int16_t library, int16_t file) {
    auto index = Current();  // keeps the records alive while they are read
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    return r ? r->changedByExport : 0;
}

int32_t GetTotalLibraryFileCount() { return gTotalFileCount.load(); }
bool GetScanningFilesNow() { return fileScanningNow.load(); }

// Returns a copy made under the lock, so the caller's text does not change as the scan moves on.
std::string GetCurrentFullScanInfoString() {
    std::lock_guard<std::mutex> g(gFullScanInfoLock);
    return currentFullScanInfoString;
}

// An empty string means that the slot is empty or out of range.
std::string GetLibraryFilePath(int16_t library, int16_t file) {
    auto index = Current();  // keeps the records alive while they are read
    const INDEXED_FILES_CATALOG* r = Slot(index, library, file);
    return r ? r->fileSpec->path : std::string();
}

// Puts the library back to its state before the first scan. Unlike a scan it also drops the
// previous index, so raw pointers handed out earlier are no longer valid. The locks are taken one
// after another, never nested.
void ResetMediaLibrary() {
    {
        std::lock_guard<std::mutex> g(gIndexLock);
        gPreviousIndex.reset();
        gIndex = std::make_shared<LibraryIndex>();
    }
    gTotalFileCount.store(0);
    {
        std::lock_guard<std::mutex> g(gFullScanInfoLock);
        currentFullScanInfoString[0] = 0;
    }
    currentDirIndex = 0;
    useCurrentDirIndex = false;
    scanningCurrentLibrary = 0;
    {
        std::lock_guard<std::mutex> g(gMissingLock);
        gReportedMissing.clear();
    }
    SetLibraryScanSources(nullptr);
    gScanHook.store(nullptr);
}

// Holds one hook at a time, called at the start of each scan on the scanning thread. Null removes
// it.
void SetLibraryScanHookForTests(LibraryScanHook hook) { gScanHook.store(hook); }

}  // namespace orv
