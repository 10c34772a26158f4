// Per-file media settings: a timecode override (an active flag and a start timecode) that a
// layer takes over when it opens the file. The settings belong to a library and file number, not
// to the file itself, and are kept in "MediaFilesPrefs.xml" (preference file 22).
#pragma once

#include <cstdint>

#include "core/prefs.h"
#include "library/media_library.h"

namespace orv {

struct ONEGLMOVIE;

struct MEDIA_FILE_PREFS {
    uint8_t active = 0;
    LIBRARY_TIMECODE_DEF timecodeDef;  // not in the file: zero for records read from it
    uint8_t startTimecode[4] = {0, 0, 0, 0};  // hours, minutes, seconds, frames
};

// The record of (library, file), made (zeroed) when `create` is set; null for numbers outside
// 0 to 255 or when there is none and none is made.
MEDIA_FILE_PREFS* GetLibraryMoviePrefsForFile(uint32_t create, uint32_t library, uint32_t file);
// Applies the file's override to a layer that has just opened it. Active: the layer takes the
// start timecode and answers true. Inactive: the layer's timecode is cleared. No record, or the
// pseudo libraries 254 and 255: nothing changes. Answers false but for an active override.
bool OrvVCheckForOverideTimecodeOrvaneFolderIndexed(ONEGLMOVIE* layer, int16_t library, int16_t file);
// 7 reads the block from the row's parsed document, 8 writes it to the row's open file.
long MediaPrefsXMLMessages(short message, APP_PREFS_FILES* row);
void LoadMoviePrefsXMLSettings();
void SaveMoviePrefsXMLSettings();
// Forgets every record (tests).
void ResetMediaFilePrefs();

}  // namespace orv
