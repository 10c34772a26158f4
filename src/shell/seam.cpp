/*
 * Collects named service flags in one mutex-guarded list and logs those still false when asked.
 */
#include "shell/seam.h"

#include "core/logs.h"

namespace orv {

namespace {

// Only pointers are kept, so name and flag must outlive the list.
struct SeamEntry {
    const char* name;
    const std::atomic<bool>* installed;
};

std::mutex& SeamMutex() {
    static std::mutex m;
    return m;
}

// Built on first call, so registering during static initialisation works.
std::vector<SeamEntry>& Seams() {
    static std::vector<SeamEntry> seams;
    return seams;
}

}  // namespace

void RegisterServiceSeam(const char* name, const std::atomic<bool>* installed) {
    std::lock_guard<std::mutex> lock(SeamMutex());
    Seams().push_back({name, installed});
}

void LogServicesNotInstalled() {
    std::vector<SeamEntry> copy;
    {
        std::lock_guard<std::mutex> lock(SeamMutex());
        // Copied so that logging runs without the mutex held.
        copy = Seams();
    }
    for (const auto& s : copy)
        if (!s.installed->load()) InitPrintfDEBUG_INIT("DR - %s not present: its calls do nothing\n", s.name);
}

}  // namespace orv
