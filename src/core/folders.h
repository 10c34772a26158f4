// Where the program's files are: the application folder (given on the command line), the
// shipped resources that stand in for the bundle's resources folder, and the folders beside
// the application. Every path function answers POSIX paths; folder paths end without "/".
//
// On Linux the application folder holds everything the program writes: Documents/, Temp/ and
// Library/ stand in for the user's documents, temporary and library folders. A plug-in is a
// shared object file ("*.so") in one of the two plug-in folders.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/loader/loader.h"

namespace orv {

// Fixed names of the folders beside the application and inside the resources folder.
inline constexpr const char* kWebFilesInResourcesFolderName = "orvws_sv_171108";
inline constexpr const char* kWebFilesFolderName = "orvws";
inline constexpr const char* kMakerMediaLibraryFolderName = "Quorla Media Library";
inline constexpr const char* kMediaLibraryFolderName = "Media Library";
inline constexpr const char* kModelsFolderName = "Models";
inline constexpr const char* kPluginsInResourcesFolderName = "Finished plugins UB";
inline constexpr const char* kPluginsFolderName = "TZ Plugins";
inline constexpr const char* kDocumentsFolderName = "Documents";
inline constexpr const char* kTemporaryFolderName = "Temp";
inline constexpr const char* kLibraryFolderName = "Library";
inline constexpr const char* kPluginFileExtension = ".so";

// Set once at start-up, before anything asks for a path. An empty resources folder means:
// $ORVANETZ_RESOURCES, else "resources" next to the program, else the source tree's resources.
// Also forgets the cached folder paths (they are otherwise kept for the process).
void SetApplicationFolders(const std::string& appFolder, const std::string& resourcesFolder = "");

// The folder that holds the application (the --app-dir folder). Copies at most `size` bytes
// (zero-terminated); true on success. A path that does not fit is a failure, never cut.
bool GetApplicationFolderPath(char* buffer, std::size_t size);

// The bundle's resources folder. 0 on success, -43 when the path cannot be made.
short GetApplicationResourcePathFromBundle(char* buffer, std::size_t size);

// Convenience forms for our own code.
std::string ApplicationFolder();
std::string ResourcesFolder();

// Web files inside the resources folder (cached), and beside the application.
bool FindOrvWSResourceFolderPath(char* buffer, std::size_t size);
bool GetExternalOrvwsFolderPath(char* buffer, std::size_t size);

// The user's documents and temporary folders and the library folder (logs go under it),
// made when missing and cached. A failed documents or temporary lookup prints
// "Cant get documents folder path :%d" / "Cant get temp folder path :%d" and answers false.
bool GetUserHomeDirectoryDocumentsPath(char* buffer, std::size_t size);
bool GetUserTempDirectoryDocumentsPath(char* buffer, std::size_t size);
bool GetUserLogDirectoryPath(char* buffer, std::size_t size);

// "<web files>/Scripts/<name>" (location 1), "<application folder>/<name>" (2) or
// "<resources folder>/<name>" (3) into `out` (at most outSize bytes). False, with `out`
// untouched, for other locations, a missing base folder, a path too long for `out`, and a
// name that would lead out of its folder (".." steps, links that point outside): names come
// from the web server's requests.
bool GetFilePathFromLocation(long ignored, short location, const char* name, char* out, std::size_t outSize = 2048);

// The program itself (stands in for the bundle): 0, or -43 when it cannot be found.
short GetApplicationPackageFSSpecFromBundle(std::string* path);
short GetOrvIIIApplicationPackageFSSpecFromBundle(std::string* path);
// The resources folder: 0, or -43.
short GetApplicationResourceFSSpecFromBundle(std::string* path);
// Folders beside the application: true when the folder exists (its path in `path`).
bool FindQuorlaMediaDirectory(std::string* path);
bool FindExternalApplicationPathMediaDirectory(std::string* path);
bool FindExternalModelFolderDirectory(std::string* path);
// The program file, for a relaunch: true when it was found.
bool GetExecutableApplicationFSRef(std::string* path);
short AmIBundled();

// Makes "<application folder>/<name>" (one level, permission bits 0777 less the umask).
// 0 on success; the system error number (EEXIST for an existing folder) on failure; -1 for
// a null name or no application folder. Both outcomes are written to the start-up log.
short MakeDirectoryInApplicationFolderPath(const char* name, long ignored);

// A loaded plug-in. Owning: the code is unloaded when the object goes away unless it was
// released. The search hands each plug-in to the caller's accept function, which moves it
// into its own storage (or lets the search keep it loaded for the process by answering
// true); a plug-in answered with false is unloaded before the next one is loaded.
class PluginBundle {
public:
    PluginBundle() = default;
    PluginBundle(std::string path, platform::loader::SharedObject code);
    PluginBundle(PluginBundle&& other) noexcept = default;
    PluginBundle& operator=(PluginBundle&& other) noexcept = default;
    PluginBundle(const PluginBundle&) = delete;
    PluginBundle& operator=(const PluginBundle&) = delete;

    // Loads one plug-in file; a bundle that is not loaded when it cannot be (*error says why).
    static PluginBundle Load(const std::string& path, std::string* error = nullptr);

    const std::string& path() const { return path_; }
    // The file name without its extension.
    std::string name() const;
    bool loaded() const { return code_.loaded(); }
    // An exported symbol, or null.
    void* Symbol(const char* symbolName) const { return code_.Symbol(symbolName); }
    // Unloads now.
    void Unload() { code_.Close(); }
    // Gives up ownership: the code stays loaded for the rest of the process.
    void* Release() { return code_.Release(); }

private:
    std::string path_;
    platform::loader::SharedObject code_;
};

// Offers every plug-in of the folder inside the resources ("Finished plugins UB") and then
// of the folder beside the application ("TZ Plugins"), each in name order. Files that fail to
// load are skipped (logged). Missing folders are no error. Answers the number accepted.
int FindAllPlugins(const std::function<bool(PluginBundle& bundle)>& accept);

// Puts a text on the clipboard. Answers 0.
int pasteTextToClipboard(const char* text);

}  // namespace orv
