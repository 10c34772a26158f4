// Helpers shared by the preference store's source files.
#pragma once

#include <string>

namespace orv::prefs_detail {

// "../X" -> application folder/X, "Contents/Resources/X" -> resources folder/X; empty when the
// folder is not known.
std::string ResolveBundlePath(const char* relative);
bool ReadWholeFile(const std::string& path, std::string& out, int* error);
// A new temporary file beside `path` (same folder, so a rename replaces `path` in one step).
int OpenTempBeside(const std::string& path, std::string& tempPath);
// Syncs and closes fd and renames tempPath over path. 0 or an errno value; the temporary file
// is removed on failure.
int CommitTemp(int fd, const std::string& tempPath, const std::string& path);
// Removes temporary files of `path` left by saves that never finished.
void RemoveStaleTemps(const std::string& path);
// Writes `contents` to a temporary file and renames it over `path`. 0 or an errno value.
int WriteFileAtomically(const std::string& path, const std::string& contents);

}  // namespace orv::prefs_detail
