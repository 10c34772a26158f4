// File references and small text-file services shared by the show file and the media devices.
//
// A stored file location is the text "[folder:$id$name]": the absolute path of the file's
// folder, the folder's inode number (informative) and the file's name. When it is resolved,
// a file of that name in the "Show Media Library" folder next to the current show file, or in
// the application's "Quorla Media Library" folder, wins over the stored folder, so a show and
// its media can move together to another folder or machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sequencer/track.h"

namespace orv {

// A file location: folder path, the folder's id, and the file name (no "/" in it).
struct FILE_SPEC {
    std::string folder;
    long dirID = 0;
    std::string name;

    bool empty() const { return name.empty(); }
    std::string path() const { return folder.empty() ? name : folder + "/" + name; }
};

// The location of an existing or new file at `path`.
FILE_SPEC FileSpecFromPath(const std::string& path);

int FSSpecToString(char* out, std::size_t size, const FILE_SPEC* spec);
std::string FSSpecToString(const FILE_SPEC& spec);
// 0 with `out` filled when the text names a file that exists; -1 otherwise (`out` cleared).
int StringToFSSpec(const char* text, FILE_SPEC* out);
bool checkForMediaLibraryFile(FILE_SPEC* spec);

// The special-data handler of cues that carry a file: 1 copy, 2 free, 3 parse a text,
// 4 the text (in one buffer shared by all calls).
void* FileNameToSpecialCueData(int16_t message, THE_SEQ_CUE* cue, char* text);

// Letter-hex: each byte as two letters 'A' + high nibble, 'A' + low nibble.
void StructToString(char* out, const void* data, long len);
void BlockToString(char* out, const unsigned char* first, const unsigned char* end);
void StringToStruct(const char* text, void* data, long len);
void StringToBlock(const char* text, unsigned char* first, unsigned char* end);

// Text and block I/O on open files (POSIX descriptors). Results are 0 or an error number;
// kEndOfFile when a read found no more bytes.
constexpr int kEndOfFile = -39;
// One line: bytes up to a CR or LF (consumed), stored with one LF and a NUL; at most `max`
// bytes are read (a longer line is cut there and the rest comes as the next line).
// kEndOfFile when no line end came: the bytes since the last line end are not returned.
int FSReadLine(int file, long max, char* buf);
int WriteFSString(int file, const char* text);  // -1 for a null text
int WriteFSChar(int file, int16_t ch);
// -1 when the format is null or the text it makes is empty (nothing is written then).
[[gnu::format(printf, 2, 3)]] int PrintFSString(int file, const char* format, ...);
int FSReadBlock(int file, long offset, long count, void* buf);

// Text held in memory (a resource), read line by line: a CR becomes LF and ends the line; a
// last line without a line end is still returned.
struct TEXTFROMHANDLE {
    std::string_view data;
    long position = 0;
    int16_t endOfData = 0;
};
char* fgetsFromHandle(char* buf, int max, TEXTFROMHANDLE* src);
int getcFromHandle(TEXTFROMHANDLE* src);

// Splits file bytes into lines as the show reader sees them: a CR or LF ends a line, each
// line is handed on with one LF; a CR LF pair gives the line and then an empty line; a last
// line without a line end is not a line (it is reported through `unterminated`). Lines longer
// than `max` - 2 bytes are cut (reported through `cut`, the number of lines cut).
struct LineReader {
    explicit LineReader(std::string_view data, std::size_t max = 10000) : data_(data), max_(max) {}
    // The next line (with its LF) into `line`; false at the end.
    bool Next(std::string* line);
    bool unterminated = false;
    int cut = 0;

private:
    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t max_;
};

}  // namespace orv
