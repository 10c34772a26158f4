// Where the program's files are: the application folder (given on the command line), the
// shipped resources that stand in for the bundle's resources folder, and the folders beside
// the application. Every path function answers POSIX paths; folder paths end without "/".
#pragma once

#include <cstddef>
#include <string>

namespace orv {

// Set once at start-up, before anything asks for a path. An empty resources folder means:
// $ORVANETZ_RESOURCES, else "resources" next to the program, else the source tree's resources.
void SetApplicationFolders(const std::string& appFolder, const std::string& resourcesFolder = "");

// The folder that holds the application (the --app-dir folder). Copies at most `size` bytes
// (zero-terminated); true on success.
bool GetApplicationFolderPath(char* buffer, std::size_t size);

// The bundle's resources folder. 0 on success, -43 when the path cannot be made.
short GetApplicationResourcePathFromBundle(char* buffer, std::size_t size);

// Convenience forms for our own code.
std::string ApplicationFolder();
std::string ResourcesFolder();

}  // namespace orv
