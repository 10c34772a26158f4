// LIBS: orv_platform_toolbox
// The parser of the interface resource text (dialog templates, pictures, icons, cursors, menus).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolbox/toolbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        orv::platform::SetToolboxLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    orv::platform::LoadUiResourceText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    return 0;
}
