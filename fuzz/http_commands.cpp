// LIBS: orv_wiring
// The web server's command table on a machine wired as the program wires itself: any request
// path with any query runs through the commands, and every reply starts with a status line.
// The machine has an application folder of its own and the shipped resources (the web pages
// under "/orvws/" come from there: without a resources folder the server closes the connection
// with no reply, which this target would take for a fault).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run_folder.h"

#include "app/wiring.h"
#include "core/folders.h"
#include "engine/engine.h"
#include "library/presets.h"
#include "remote/http_server.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orv::SetApplicationFolders(orvfuzz::RunFolder("http-commands"), ORV_SOURCE_DIR "/resources");
    orv::WireProgram(orv::WiringOptions{.startWindowToolkit = false});
    orv::SetMaxOrvLayers(2, 32);
    for (int layer = 0; layer < 32; ++layer) orv::ResetLayerParameters(0, layer);
    orv::LoadPresetsOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the path the rest is the query of; the rest stops at a zero byte.
    static const char* const kPaths[] = {"/commands/?", "/setparam/?", "/getparam/?", "/"};
    std::string url = kPaths[data[0] % 4];
    url.append(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    char* out = nullptr;
    size_t outSize = 0;
    std::FILE* stream = open_memstream(&out, &outSize);
    if (stream == nullptr) return 0;
    orv::handleRequest("GET", url.c_str(), 0, stream);
    std::fclose(stream);
    const bool statusLine = outSize >= 12 && std::strncmp(out, "HTTP/1.", 7) == 0;
    std::free(out);
    if (!statusLine) std::abort();
    return 0;
}
