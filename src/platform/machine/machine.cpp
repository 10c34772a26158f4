#include "platform/machine/machine.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace orv::platform::machine {

std::string KernelRelease() {
    utsname u{};
    return uname(&u) == 0 ? std::string(u.release) : std::string();
}

std::string Architecture() {
    utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string();
}

long AvailableMemoryBytes() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? pages * size : 0;
}

}  // namespace orv::platform::machine
