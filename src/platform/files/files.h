// Small file helpers over the operating system: saving through a temporary file, the
// program's own place, names resolved safely inside a folder, and showing a file with the
// desktop's opener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orv::platform::files {

// Writes `data` to a temporary file in the folder of `path`, flushes it to disk and renames
// it over `path`, so a crash leaves either the old file or the new one, never half of one.
// On failure the old file is untouched, the temporary file is removed, `error` (when given)
// says why, and the answer is false.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* data);

// The running program's file and its folder (empty when unknown).
std::string ProgramPath();
std::string ProgramFolder();

// Joins `folder` and `name` as "folder/name" and answers the normalised path when it stays
// inside `folder`: ".." steps that climb out, and symbolic links that lead out, are refused
// (false, `out` untouched). A leading "/" in name is read as relative to the folder.
bool ResolveInsideFolder(const std::string& folder, std::string_view name, std::string* out);

// Shows a file or folder with the desktop's opener, started with a fixed argument vector
// (never through a shell) and not waited for. `opener` is the program to start (a setting;
// "xdg-open" normally). False when the program could not be started.
bool OpenWithDesktop(const std::string& path, const std::string& opener = "xdg-open");

// ---- Files by descriptor, for code that reads and writes as it goes ----
// Thin covers of the system calls: results as theirs, -1 with errno set on failure.

int OpenForReading(const std::string& path);                     // read only, closed on exec
long ReadSome(int fd, void* buffer, std::size_t size);             // read
long ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset);  // pread
long WriteSome(int fd, const void* bytes, std::size_t size);       // write
int CloseFile(int fd);                                             // close: 0 or -1
int SyncFile(int fd);                                              // fsync: 0 or -1
int SetPermissions(int fd, uint32_t permissions);                  // fchmod: 0 or -1
// Makes the entries of a folder durable (a rename into it survives a crash); quietly does
// nothing when the folder cannot be opened.
void SyncFolder(const std::string& folder);
// Asks the system to read a whole file ahead into its cache, without waiting for it.
void ReadAheadWholeFile(const std::string& path);

// Tests and fuzzers that save thousands of files: files and folders at or below `folder` are not
// flushed to the disk (SyncFile, SyncFolder and WriteFileAtomically skip their fsync there); an
// empty folder ends the exception. Everything else is synced as always.
void SkipSyncBelowForTests(const std::string& folder);

// mkstemp: `pattern` ends in "XXXXXX", which is replaced by the name of a new file made for
// this caller alone (mode 0600). Its descriptor, or -1.
int MakeTempFile(std::string* pattern);

// A stdio stream that writes to the descriptor, which it then owns (fdopen); null on failure.
std::FILE* StreamOnFile(int fd);
// A second descriptor of the stream's file (dup of its descriptor), or -1.
int DuplicateStreamFile(std::FILE* stream);

// What the system tells of a file.
struct FileInfo {
    bool regular = false;     // a plain file
    bool folder = false;
    uint64_t size = 0;
    uint64_t id = 0;          // the file's number on its volume (inode)
    uint32_t permissions = 0; // the permission bits (07777)
};
bool StatPath(const std::string& path, FileInfo* info);  // stat: false (errno) when unknown
bool StatFile(int fd, FileInfo* info);                   // fstat

// Makes one folder (mode 0777 less the process's mask): 0, or -1 with errno.
int MakeFolder(const std::string& path);

}  // namespace orv::platform::files
