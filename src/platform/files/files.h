// Small file helpers over the operating system: saving through a temporary file, the
// program's own place, names resolved safely inside a folder, and showing a file with the
// desktop's opener.
#pragma once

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

}  // namespace orv::platform::files
