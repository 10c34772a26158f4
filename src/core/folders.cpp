/*
 * Answers where the program's folders and files are, loads plug-ins from three of those folders,
 * and hands text to the clipboard. SetApplicationFolders stores two base folders, and most lookups
 * join a fixed name to one of them, so it must run first: until then the bases are empty and those
 * lookups fail. The bases and a small cache of derived paths are shared between threads under one
 * mutex. C-style callers receive their path through CopyOut, which refuses a path that does not
 * fit instead of cutting it.
 */
#include "core/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/logs.h"
#include "platform/clipboard/clipboard.h"
#include "platform/files/files.h"

namespace orv {
namespace fs = std::filesystem;

namespace {

// Also the answer when a resources path exists but is too long for the caller's buffer.
constexpr short kFolderNotFound = -43;

// Guards the two folder strings and gCaches. It is not recursive, so code that holds it must read
// the strings directly; calling ApplicationFolder() or ResourcesFolder() there would deadlock.
std::mutex gFoldersMutex;
std::string gAppFolder;
std::string gResourcesFolder;

// Paths asked for often, kept from their first successful lookup until the folders are set
// again at start-up.
struct FolderCaches {
    // An empty string means not looked up yet. This path is stored without a look at the disk,
    // while the other three are stored once their folder is known to exist.
    std::string webFilesInResources;
    std::string documents;
    std::string temporary;
    std::string library;
};
FolderCaches gCaches;

// Takes the environment variable first, unchecked, then the first candidate that is a directory.
// With the program in /opt/orv/bin, the last candidate is /opt/orv/share/orvanetz/resources. An
// empty answer means none was found, and resource lookups then fail.
std::string FindResourcesFolder() {
    std::error_code ec;
    if (const char* env = std::getenv("ORVANETZ_RESOURCES"); env && *env) return env;
    const std::string prog = platform::files::ProgramFolder();
    for (const char* rel : {"resources", "../resources", "../../resources", "../share/orvanetz/resources"}) {
        // With no program folder the candidates would be resolved against the current directory,
        // so none is tried.
        if (prog.empty()) break;
        fs::path p = fs::path(prog) / rel;
        if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return {};
}

// The extra byte is for the terminating NUL: a path of 10 characters needs a size of at least 11.
// An empty path counts as a failure, which is how a missing base folder reaches the callers. On
// failure the buffer is left untouched.
bool CopyOut(const std::string& s, char* buffer, std::size_t size) {
    if (!buffer || size == 0 || s.empty() || s.size() + 1 > size) return false;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return true;
}

// Stays empty when there is no application folder; joining anyway would give "/Temp", a folder at
// the root of the file system.
std::string Beside(const char* name) {
    const std::string app = ApplicationFolder();
    return app.empty() ? app : app + "/" + name;
}

// A folder of the application folder that stands in for a per-user or system folder: made
// when missing, cached after the first success. Answers the error on failure.
bool UserFolder(std::string FolderCaches::*slot, const char* name, std::string* path, int* error) {
    {
        // The lock ends with this block because Beside() below takes the same mutex, and so that
        // other threads need not wait for the disk work.
        std::lock_guard<std::mutex> lock(gFoldersMutex);
        if (!(gCaches.*slot).empty()) {
            *path = gCaches.*slot;
            return true;
        }
    }
    const std::string folder = Beside(name);
    if (folder.empty()) {
        *error = kFolderNotFound;
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Success is judged by the folder being there, not by the result of the creation, so a folder
    // that already exists is fine. This check also resets ec: an ordinary file of that name leaves
    // no system error, and the answer is then -43.
    if (!fs::is_directory(folder, ec)) {
        *error = ec ? ec.value() : kFolderNotFound;
        return false;
    }
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    // Two threads may both get here after finding the slot empty. The first one's path is kept and
    // both answer it.
    if ((gCaches.*slot).empty()) gCaches.*slot = folder;
    *path = gCaches.*slot;
    return true;
}

// The error_code form makes a failed disk query count as "no such folder" instead of throwing.
// `path` may be null when the caller wants just the yes or no, and it is not changed on failure.
bool ExistingFolder(const std::string& folder, std::string* path) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    if (path) *path = folder;
    return true;
}

// Copies a user folder's path (see UserFolder) into `buffer`; when the folder cannot be had and
// `what` names it, says so on standard output.
bool CopyUserFolderPath(std::string FolderCaches::*slot, const char* name, const char* what, char* buffer,
                        std::size_t size) {
    std::string path;
    int error = 0;
    if (!UserFolder(slot, name, &path, &error)) {
        if (what) std::printf("Cant get %s folder path :%d\n", what, error);
        return false;
    }
    // A folder that was found but does not fit the buffer answers false without a message.
    return CopyOut(path, buffer, size);
}

}  // namespace

// The new paths are worked out before the lock is taken, then both folders and the cache change in
// one locked step.
void SetApplicationFolders(const std::string& appFolder, const std::string& resourcesFolder) {
    std::error_code ec;
    fs::path app = appFolder.empty() ? fs::current_path(ec) : fs::path(appFolder);
    // An absolute path keeps its meaning if the current directory changes later. Normalizing turns
    // "/opt/x/../app/" into "/opt/app/", and the loop below removes the last slash, since names
    // are joined with "/" in front. A lone "/" is kept.
    std::string appPath = fs::absolute(app, ec).lexically_normal().string();
    while (appPath.size() > 1 && appPath.back() == '/') appPath.pop_back();
    std::string resPath = resourcesFolder.empty() ? FindResourcesFolder() : resourcesFolder;
    while (resPath.size() > 1 && resPath.back() == '/') resPath.pop_back();
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gAppFolder = appPath;
    gResourcesFolder = resPath;
    // The cached paths were built from the previous folders.
    gCaches = FolderCaches{};
}

// Returns a copy made under the lock, so the caller's string is unaffected by a later
// SetApplicationFolders.
std::string ApplicationFolder() {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    return gAppFolder;
}

std::string ResourcesFolder() {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    return gResourcesFolder;
}

bool GetApplicationFolderPath(char* buffer, std::size_t size) { return CopyOut(ApplicationFolder(), buffer, size); }

short GetApplicationResourcePathFromBundle(char* buffer, std::size_t size) {
    return CopyOut(ResourcesFolder(), buffer, size) ? 0 : kFolderNotFound;
}

bool FindOrvWSResourceFolderPath(char* buffer, std::size_t size) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gFoldersMutex);
        // Reads gResourcesFolder directly because the mutex is already held. Without a resources
        // folder the cache stays empty, CopyOut answers false, and a later call tries again.
        if (gCaches.webFilesInResources.empty() && !gResourcesFolder.empty())
            gCaches.webFilesInResources = gResourcesFolder + "/" + kWebFilesInResourcesFolderName;
        path = gCaches.webFilesInResources;
    }
    return CopyOut(path, buffer, size);
}

bool GetExternalOrvwsFolderPath(char* buffer, std::size_t size) { return CopyOut(Beside(kWebFilesFolderName), buffer, size); }

bool GetUserHomeDirectoryDocumentsPath(char* buffer, std::size_t size) {
    return CopyUserFolderPath(&FolderCaches::documents, kDocumentsFolderName, "documents", buffer, size);
}

bool GetUserTempDirectoryDocumentsPath(char* buffer, std::size_t size) {
    return CopyUserFolderPath(&FolderCaches::temporary, kTemporaryFolderName, "temp", buffer, size);
}

bool GetUserLogDirectoryPath(char* buffer, std::size_t size) {
    // The null label keeps a failure silent, unlike the two functions above.
    return CopyUserFolderPath(&FolderCaches::library, kLibraryFolderName, nullptr, buffer, size);
}

bool GetFilePathFromLocation(long, short location, const char* name, char* out, std::size_t outSize) {
    if (!name || !out) return false;
    std::string base;
    switch (location) {
        case 1: {
            // This buffer sets a limit of its own: a web folder path longer than 2047 characters
            // fails here, however large `out` is.
            char web[2048];
            if (!FindOrvWSResourceFolderPath(web, sizeof web)) return false;
            base = std::string(web) + "/Scripts";
            break;
        }
        case 2: base = ApplicationFolder(); break;
        case 3: base = ResourcesFolder(); break;
        default: return false;
    }
    if (base.empty()) return false;
    // The name comes from outside (web requests): it must stay inside its folder.
    std::string path;
    if (!platform::files::ResolveInsideFolder(base, name, &path)) return false;
    return CopyOut(path, out, outSize);
}

short GetApplicationPackageFSSpecFromBundle(std::string* path) {
    const std::string exe = platform::files::ProgramPath();
    if (exe.empty()) return kFolderNotFound;
    if (path) *path = exe;
    return 0;
}

short GetOrvIIIApplicationPackageFSSpecFromBundle(std::string* path) { return GetApplicationPackageFSSpecFromBundle(path); }

// Unlike GetApplicationResourcePathFromBundle, this also requires the folder to exist at the time
// of the call.
short GetApplicationResourceFSSpecFromBundle(std::string* path) {
    const std::string res = ResourcesFolder();
    std::error_code ec;
    if (res.empty() || !fs::is_directory(res, ec)) return kFolderNotFound;
    if (path) *path = res;
    return 0;
}

bool FindQuorlaMediaDirectory(std::string* path) { return ExistingFolder(Beside(kMakerMediaLibraryFolderName), path); }

bool FindExternalApplicationPathMediaDirectory(std::string* path) {
    return ExistingFolder(Beside(kMediaLibraryFolderName), path);
}

bool FindExternalModelFolderDirectory(std::string* path) { return ExistingFolder(Beside(kModelsFolderName), path); }

bool GetExecutableApplicationFSRef(std::string* path) {
    const std::string exe = platform::files::ProgramPath();
    std::error_code ec;
    if (exe.empty() || !fs::is_regular_file(exe, ec)) return false;
    if (path) *path = exe;
    return true;
}

short AmIBundled() { return 1; }

short MakeDirectoryInApplicationFolderPath(const char* name, long) {
    if (!name) return -1;
    const std::string app = ApplicationFolder();
    if (app.empty()) return -1;
    const std::string path = app + "/" + name;
    if (platform::files::MakeFolder(path) == 0) {
        InitPrintfDEBUG_INIT("DIR Created directory %s\n", path.c_str());
        return 0;
    }
    // Saved before the log call, which could change errno.
    const int error = errno;
    InitPrintfDEBUG_INIT("DIR Error creating directory %s\n", path.c_str());
    return static_cast<short>(error);
}

// ---- Plug-ins ------------------------------------------------------------------------------

PluginBundle::PluginBundle(std::string path, platform::loader::SharedObject code)
    : path_(std::move(path)), code_(std::move(code)) {}

// Always returns a bundle, even when opening failed, so the caller must ask loaded() before using
// it.
PluginBundle PluginBundle::Load(const std::string& path, std::string* error) {
    return PluginBundle(path, platform::loader::SharedObject::Open(path, error));
}

// Just the last extension goes: "/p/Foo.1.so" gives "Foo.1".
std::string PluginBundle::name() const { return fs::path(path_).stem().string(); }

// The folders in order: the bundled one beside the program (where the build puts its plug-ins),
// the one inside the resources, the one beside the application. A file name accepted from an
// earlier folder is skipped in later ones, and a folder reached twice is searched once.
int FindAllPlugins(const std::function<bool(PluginBundle& bundle)>& accept) {
    std::vector<std::string> folders;
    // The plug-ins built with the program sit in a folder of that name beside it (a build output:
    // the resources folder is shared with the source tree and holds no built files).
    if (const std::string prog = platform::files::ProgramFolder(); !prog.empty())
        folders.push_back(prog + "/" + kPluginsInResourcesFolderName);
    if (const std::string res = ResourcesFolder(); !res.empty()) folders.push_back(res + "/" + kPluginsInResourcesFolderName);
    if (const std::string app = ApplicationFolder(); !app.empty()) folders.push_back(app + "/" + kPluginsFolderName);

    int accepted = 0;
    std::vector<std::string> acceptedNames;  // a file name taken from one folder is not loaded again
    std::vector<std::string> seenFolders;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;  // a missing folder is not an error
        // Resolves links and ".." so that two spellings of one folder compare equal. When the
        // resources folder is the program's own folder, for example, the first two entries are the
        // same and the second is skipped.
        const std::string canonical = fs::weakly_canonical(folder, ec).string();
        if (std::find(seenFolders.begin(), seenFolders.end(), canonical) != seenFolders.end()) continue;
        seenFolders.push_back(canonical);
        std::vector<std::string> files;
        // With the error_code forms a folder that cannot be read ends the listing instead of
        // throwing, and the files gathered so far are still tried.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() == kPluginFileExtension && it->is_regular_file(ec)) files.push_back(p.string());
        }
        // Directory order is unspecified; sorting makes the load order, and so which plug-in is
        // offered first, repeatable.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            const std::string fileName = fs::path(file).filename().string();
            // Holds accepted names alone: if Foo.so fails to load or is refused in the first
            // folder, a Foo.so in a later folder still gets its turn.
            if (std::find(acceptedNames.begin(), acceptedNames.end(), fileName) != acceptedNames.end()) {
                InitPrintfDEBUG_INIT("PLUGIN %s already loaded from an earlier folder: %s skipped\n", fileName.c_str(),
                                     file.c_str());
                continue;
            }
            std::string why;
            PluginBundle bundle = PluginBundle::Load(file, &why);
            if (!bundle.loaded()) {
                InitPrintfDEBUG_INIT("PLUGIN cannot load %s: %s\n", file.c_str(), why.c_str());
                continue;
            }
            // An empty accept function takes nothing, so each plug-in is loaded and unloaded
            // again; calling it would throw.
            if (accept && accept(bundle)) {
                ++accepted;
                acceptedNames.push_back(fileName);
                bundle.Release();  // kept loaded; the accept function took what it needs
            } else {
                bundle.Unload();  // before the next plug-in is loaded
            }
        }
    }
    return accepted;
}

// ---- Clipboard -----------------------------------------------------------------------------

int pasteTextToClipboard(const char* text) {
    // A null text is passed on as an empty one.
    platform::clipboard::SetText(text ? text : "");
    return 0;
}

}  // namespace orv
