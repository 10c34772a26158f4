// Movie conversion: re-encodes a library file into another codec, size and quality and writes
// the result next to the source as a new library file ("NNN name>TAGYYYYMMDD_HHMM"). Every step
// goes into "MovieExportLog.txt" beside the application. Long work shows its progress (frames
// done of all) and stops on Escape or command-period.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// One row of the export settings table.
struct MOVIE_EXPORT_SETTINGS {
    unsigned long flags = 0;  // 0x10 default, 0x20 percent of source, 0x40 skip same codec,
                              // 0x80 skip same codec and size, 0x100 source size
    const char* menuText = nullptr;  // "(-": separator
    const char* tag = nullptr;
    long width = 0, height = 0;
    uint32_t codec = 0;
    long quality = 0;  // 0-1023
    long percent = 0;
};
constexpr int kExportSettingsRows = 80;
// A fresh copy of the table (a conversion overwrites its row's size).
std::array<MOVIE_EXPORT_SETTINGS, kExportSettingsRows> GetExportSettings();

// Results of a conversion.
enum : int16_t { kConvertDone = 0, kConvertError = 2, kConvertSameFormat = 3, kConvertCancelled = 4 };
int16_t ConvertOrvaneFileToSomethingElse(MOVIE_EXPORT_SETTINGS* row, int16_t library, int16_t file, int16_t outputIndex,
                                         int16_t force);
// The path the last successful conversion wrote (empty when none).
std::string GetLastConvertedFilePath();

// What the user chose in the export dialog (the dialog window itself is the toolkit's).
struct MOVIE_EXPORT_CHOICE {
    int32_t row = 3;          // export settings row (the dialog starts at the default row)
    int16_t tab = 1;          // 1 one file, 2 a range of libraries
    int16_t sourceLibrary = 0, sourceFile = 0, destFile = 0;
    int16_t folderStart = 0, folderEnd = 0;
    bool differentDestination = false;  // without it the output index is the source slot
    bool force = false;                 // convert files already in the wanted format
    bool moveOriginals = true;          // move converted sources into "NNN Original YYYYMMDD_HHMM"
    bool scanAfter = true;              // quick scan after the run
};
// The dialog's pop-up items. Codecs: the 80 menu texts, with the default row's item (1-based).
// Files: 254 items for slots 0-253 of a library ("%.30s     **     %s     **    %s", or the slot
// number). Libraries: 254 items (" %d %s -- %d items", or the number). Menu metacharacters
// (";\r^!</(-") in generated texts become blanks.
std::vector<std::string> MovieExportCodecMenu(int32_t* defaultItem);
std::vector<std::string> MovieExportFileMenu(int16_t library);
std::vector<std::string> MovieExportLibraryMenu();
// Runs the conversion the user asked for (OK of the dialog). Answers the files converted.
int32_t RunMovieExport(const MOVIE_EXPORT_CHOICE& choice);
// Moves a converted source file into the run's dated "Original" folder beside it.
void CreateOriginalDirectoryMoveFile(int16_t library, int16_t file);

void OpenMovieExportLogFIle();
void CloseMovieExportLogFIle();
void PrintToMovieExportLog2(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orv
