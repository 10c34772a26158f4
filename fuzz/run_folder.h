// A folder of its own for the files of one run of a fuzz target, under the temporary folder
// ($TMPDIR, else /tmp) and named after the target and the process. It goes when the run ends
// (libFuzzer ends a run that found nothing with exit()); a folder that a run which died (a fault
// found, a kill) could not remove is removed by the next run of the same target.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace orvfuzz {

namespace detail {
inline std::string& RunFolderPath() {
    static std::string folder;
    return folder;
}
inline void RemoveRunFolder() {
    std::error_code ec;
    if (!RunFolderPath().empty()) std::filesystem::remove_all(RunFolderPath(), ec);
}
inline void RemoveFoldersOfEndedRuns(const std::filesystem::path& temp, const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // that run goes on
        std::filesystem::remove_all(entry.path(), ec);
    }
}
}  // namespace detail

// The run's folder ("<temp>/orv-fuzz-NAME-PID-XXXXXX"), made at the first call.
inline const std::string& RunFolder(const char* name) {
    std::string& folder = detail::RunFolderPath();
    if (folder.empty()) {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec) std::abort();
        const std::string prefix = std::string("orv-fuzz-") + name + "-";
        detail::RemoveFoldersOfEndedRuns(temp, prefix);
        std::string pattern = (temp / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        std::atexit(&detail::RemoveRunFolder);
    }
    return folder;
}

}  // namespace orvfuzz
