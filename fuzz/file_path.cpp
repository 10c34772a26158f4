// LIBS: orv_platform_files
// Names from web requests resolved inside their folder: whatever the name, an accepted path
// lies inside the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_folder.h"

#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string base = [] {
        namespace fs = std::filesystem;
        const fs::path p = fs::path(orvfuzz::RunFolder("file-path")) / "web";
        fs::create_directories(p / "a" / "b");
        return p.string();
    }();
    const std::string name(reinterpret_cast<const char*>(data), size);
    std::string out;
    if (orv::platform::files::ResolveInsideFolder(base, name, &out)) {
        if (out.compare(0, base.size(), base) != 0) std::abort();
        if (out.size() > base.size() && out[base.size()] != '/') std::abort();
        if (out.find("/../") != std::string::npos) std::abort();
    }
    return 0;
}
