/*
 * Starts xdg-open in a detached process, once a display is named and a PATH folder holds an
 * executable of that name.
 */
#include "platform/ipc/desktop_open.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace orv::platform::ipc {

namespace {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string all = path;
    size_t start = 0;
    for (;;) {
        const size_t colon = all.find(':', start);
        // The last folder has no colon after it: "/usr/bin:/bin" gives "/usr/bin", then everything
        // from index 9. Empty entries are skipped.
        const std::string folder = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

}  // namespace

bool DesktopOpenerAvailable() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' && OnPath("xdg-open");
}

bool OpenWithDesktop(const std::string& target) {
    if (!DesktopOpenerAvailable()) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A grandchild runs the opener: the program never waits for it and leaves no zombie.
        if (::fork() == 0) {
            ::execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::_exit(0);
    }
    // The direct child exits right after its own fork, so this wait is short and does not last as
    // long as the opener runs.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace orv::platform::ipc
