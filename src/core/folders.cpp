#include "core/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace orv {
namespace {

std::mutex gFoldersMutex;
std::string gAppFolder;
std::string gResourcesFolder;

std::string ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string FindResourcesFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* env = std::getenv("ORVANETZ_RESOURCES"); env && *env) return env;
    std::string prog = ProgramFolder();
    for (const char* rel : {"resources", "../resources", "../../resources", "../share/orvanetz/resources"}) {
        if (prog.empty()) break;
        fs::path p = fs::path(prog) / rel;
        if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return {};
}

bool CopyOut(const std::string& s, char* buffer, std::size_t size) {
    if (!buffer || size == 0 || s.empty() || s.size() + 1 > size) return false;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return true;
}

}  // namespace

void SetApplicationFolders(const std::string& appFolder, const std::string& resourcesFolder) {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    std::error_code ec;
    std::filesystem::path app = appFolder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(appFolder);
    gAppFolder = std::filesystem::absolute(app, ec).lexically_normal().string();
    while (gAppFolder.size() > 1 && gAppFolder.back() == '/') gAppFolder.pop_back();
    gResourcesFolder = resourcesFolder.empty() ? FindResourcesFolder() : resourcesFolder;
    while (gResourcesFolder.size() > 1 && gResourcesFolder.back() == '/') gResourcesFolder.pop_back();
}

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
    return CopyOut(ResourcesFolder(), buffer, size) ? 0 : -43;
}

}  // namespace orv
