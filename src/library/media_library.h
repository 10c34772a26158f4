// The media library index: 256 libraries by 256 files, built by scanning numbered folders.
// Layers name their source by library and file number; this index turns the pair into a file.
//
// Naming rule: a folder or file name carries an index when it is at least four characters long
// and starts with three decimal digits whose value is below 256 ("000 Intro", "255x").
//
// Threads: the scan runs on the main thread. Readers on other threads (the web server) get a
// consistent index: a scan builds a new index and publishes it whole. Records obtained from the
// accessors stay valid until the second scan after the one that made them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orv {

constexpr int kLibraryCount = 256;
constexpr int kLibraryFiles = 256;
constexpr int16_t kLibraryLayersAndMixes = 254;
constexpr int16_t kLibraryVideoInputs = 255;

// A file or folder location: the path and the short (at most 63 byte) name.
struct LIBRARY_FILE_SPEC {
    std::string path;
    std::string name;
};

// The loaded thumbnail: 32-bit ARGB pixels (premultiplied, alpha first).
struct LIBRARY_THUMBNAIL {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// The picture of a movie's first frame, fitted into 96 by 96 pixels (32-bit BGRA, rows of
// width times 4 bytes, top row first).
struct LIBRARY_PICTURE {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// The icon the desktop shows for a file: a freedesktop icon name ("video-x-generic", ...).
struct LIBRARY_ICON_REF {
    std::string name;
};

// A timecode track's definition: flags (bit 0 drop frame, 1 24-hour maximum, 2 negative times
// allowed, 3 counter), time scale, frame duration and frames per second.
struct LIBRARY_TIMECODE_DEF {
    int32_t flags = 0;
    int32_t timeScale = 0;
    int32_t frameDuration = 0;
    uint8_t fps = 0;
    uint8_t pad = 0;
};

// One indexed file.
struct INDEXED_FILES_CATALOG {
    std::unique_ptr<LIBRARY_FILE_SPEC> fileSpec;
    std::string longName;  // full name (UTF-8); empty when it could not be read
    bool hasLongName = false;
    std::unique_ptr<std::array<uint8_t, 86>> imageDescription;  // null until analysed
    std::string info1Text, info2Text, timecodeText;
    bool hasInfo1 = false, hasInfo2 = false, hasTimecodeText = false;
    int16_t sourceFolderIndex = 0;
    int32_t frameCount = 0;
    int32_t dataSizeKB = 0;
    std::unique_ptr<LIBRARY_PICTURE> thumbnailWorld;  // null until analysed
    uint8_t changedByExport = 0;
    int32_t movieTimeScale = 0;
    LIBRARY_THUMBNAIL thumbnailImage;  // its pixels live in thumbnailPixels
    std::vector<uint8_t> thumbnailPixels;
    uint32_t warningFlags = 0;
    uint8_t hasTimecode = 0;
    LIBRARY_TIMECODE_DEF timecodeDef;
    uint8_t startTimecode[4] = {0, 0, 0, 0};  // hours, minutes, seconds, frames of the first frame
    // Working values of the analysis.
    int32_t trackCount = 0, videoTrackCount = 0, soundTrackCount = 0;
    int32_t movieDuration = 0;
    int32_t mediaTimeScale = 0, mediaDuration = 0;  // the first video track's media
    // Fields of the video track's description used by the one-line movie information.
    char codecType[4] = {0, 0, 0, 0};
    int32_t spatialQuality = 0;
    int16_t width = 0, height = 0, depth = 0;
};

// Where the scan looks. Unset entries use the application's folders; tests give their own.
struct LIBRARY_SCAN_SOURCES {
    std::string highPriority;                   // "Library Files Hipriority" in the resources folder
    std::array<std::string, 50> extraFolders;   // enabled extra library folders, empty when off
    std::string lowPriority;                    // "Library Files LowPriority" in the contents folder
    std::string mainLibrary;                    // "Media Library" beside the application
};
void SetLibraryScanSources(const LIBRARY_SCAN_SOURCES* sources);  // null: the application's own

// mode 1 full scan, 0 quick scan. A full scan analyses every file it finds (codec, size, frames,
// timecode, first-frame picture); a quick scan reads names only and analyses just the files the
// movie conversion marked as changed. Modifier keys held while a file is reached skip its
// analysis ("Press 'shift' for quickscan"). showDialog: the progress window shows the scan;
// without it every progress message is held back until the scan ends.
void OrvaneIIIFindLibraryFiles(int16_t mode, uint8_t showDialog);
int16_t RemoteCommandScanFiles(int16_t kind, uint8_t showDialog);

bool hasOrvaneIIIFileNameAnIndex(const std::string& name, int32_t* number);
bool orvaneIIIFolderGetLibraryName(std::string* name, int16_t library);
bool orvaneIIIFolderGetFileName(std::string* name, int16_t library, int16_t file);
bool OrvIIIFindFileInOrvaneFolderIndexed(std::string* name, int16_t library, int16_t file);
bool OrvaneIIIfindFileInOrvaneFolderIndexing(LIBRARY_FILE_SPEC* spec, int16_t library, int16_t file);
// The file a layer opens: as above, and when a library folder that exists holds no file under
// that index (deleted or renamed since it was made), one log line per library and file until the
// next scan; the layer then shows nothing.
bool FindLibraryFileForLayer(int16_t library, int16_t file, LIBRARY_FILE_SPEC* spec);
bool orvaneIIIDoesFileExist(int16_t library, int16_t file);
int32_t CountLibraryFilesInThisFolder(int16_t library);
bool orvaneIIIFileGetWhichLibrary(int16_t* folder, int16_t library, int16_t file);
const char* orvaneIIIFolderGetInfo1String(int16_t library, int16_t file);
const char* orvaneIIIFolderGetInfo2String(int16_t library, int16_t file);
const char* orvaneIIIFolderTimecodeString(int16_t library, int16_t file);
INDEXED_FILES_CATALOG* GetLibraryMovieCatalogueInfoForFile(int16_t library, int16_t file);
const LIBRARY_PICTURE* GetLibraryMovieGWorldPictFromFile(int16_t library, int16_t file);
// True for an indexed file whatever icon the desktop gives (an empty name when it gives none).
bool GetLibraryIconRefFromFile(LIBRARY_ICON_REF* icon, int16_t library, int16_t file);
LIBRARY_THUMBNAIL* GetLibraryMovieThumbnailFromFile(int16_t library, int16_t file);
bool GetLibraryFileMovieInfoString(std::string* text, int16_t library, int16_t file);
void SetFileChangedByExport(int16_t library, int16_t file, uint8_t value);
uint8_t GetFileChangedByExport(int16_t library, int16_t file);
int32_t GetTotalLibraryFileCount();
bool GetScanningFilesNow();
// The progress line of the running (or last) full scan: "Scanning [ Lib %d, File %d ]  File %d".
std::string GetCurrentFullScanInfoString();
// Full path of an indexed file (empty for an empty slot): what a layer opens.
std::string GetLibraryFilePath(int16_t library, int16_t file);

// Movie warning flags, and the table that prints them (in table order, which is not flag order).
enum : uint32_t {
    kMovieWarnSound = 0x1, kMovieWarnTimecode = 0x2, kMovieWarnMultiVideo = 0x4, kMovieWarnFlash = 0x8,
    kMovieWarnHiDefOld = 0x10, kMovieWarnTooLarge = 0x20, kMovieWarnInterframe = 0x40, kMovieWarnTooLong = 0x80,
    kMovieWarnUncompressed = 0x100, kMovieWarnPoorCodec = 0x200, kMovieWarnTimescale = 0x400,
    kMovieWarnPoorQuality = 0x800, kMovieWarnUnknownCodec = 0x1000, kMovieWarnHiDef = 0x2000,
    kMovieWarnNotOpen = 0x4000, kMovieWarnWidthOdd = 0x10000, kMovieWarnStill = 0x20000,
    kMovieWarnNoTimescale = 0x40000, kMovieWarnNoMedia = 0x80000, kMovieWarnMediaRounding = 0x100000,
    kMovieWarnProRes = 0x200000, kMovieWarnWidthNot16 = 0x400000,
};
struct MOVIE_WARNING_TYPE {
    const char* key;
    const char* message;
    uint32_t flag;
};
const std::array<MOVIE_WARNING_TYPE, 22>& MovieWarningTypes();
// The flag a video codec type earns by its group (0 for the accepted ones); `frames` and
// `quality` decide the still-image and JPEG rows.
uint32_t MovieCodecWarning(const char codecType[4], int32_t frames, int32_t spatialQuality);

// Analyses one file into its record and appends its report (tracks, errors, warnings) to the
// open list file (null: no report). Returns 0.
int16_t WriteOrvIIIMovieInfoToFile(int16_t library, int16_t file, INDEXED_FILES_CATALOG* record, std::FILE* list);
// "** Movie warning - %s\n " per set flag, in table order.
void PrintMovieAttributeWarnings(std::FILE* list, const INDEXED_FILES_CATALOG* record);
// The same for the web server's library page: "<p><i>%s</i></p>\n" each; empty for null.
std::string PrintWebMovieAttributeWarnings(int16_t library, int16_t file, const INDEXED_FILES_CATALOG* record);

// The library list file in the Documents folder, and the thumbnail of a file
// ("Orvane Documents/Images/LLL_FFF.jpg" there); empty when there is no Documents folder.
std::string LibraryListFilePath();
std::string LibraryThumbnailPath(int16_t library, int16_t file);
// Writes a picture as the file's thumbnail JPEG (quality 512); failures are silent.
void writeGWorldToImageFile(int16_t library, int16_t file, const LIBRARY_PICTURE& picture);
// Reads a thumbnail JPEG into premultiplied ARGB pixels; false when it is missing or unreadable.
bool ReadThumbnailImage(const std::string& path, std::vector<uint8_t>* argb, int32_t* width, int32_t* height);

// Analyses one file into its record (the full scan's step for each file): the first video
// track's codec, size, frame count and time scale, the data size, the info texts, the image
// description, the timecode track's start and the first-frame picture; clears changedByExport.
// False when the file cannot be opened as a movie or still (the record keeps no description).
bool AnalyseLibraryFile(INDEXED_FILES_CATALOG* record);

// Empty index, cleared scan context, no scan hook (tests).
void ResetMediaLibrary();

// Tests: a function every scan calls once while it runs (already marked as running, before it
// reads a folder), so that a test can hold a scan in progress; null for none.
using LibraryScanHook = void (*)();
void SetLibraryScanHookForTests(LibraryScanHook hook);

}  // namespace orv
