// LIBS: orv_remote
// The web server's request head and dispatch: arbitrary bytes split into lines as the server
// reads them, then served into a memory stream. Also the URL decoder on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/http_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)orv::URLUtils_DecodeString(bytes);
    (void)orv::HTMLEscape(bytes);

    orv::HTTP_REQUEST_HEAD head;
    size_t start = 0;
    int lines = 0;
    while (start < bytes.size() && lines < 100) {
        size_t end = bytes.find('\n', start);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end - start > 4095) end = start + 4095;
        ++lines;
        if (orv::AddRequestHeadLine(head, bytes.substr(start, end - start))) break;
        start = end;
    }
    if (!head.complete || head.lineCount == 0) return 0;
    orv::FinishRequestHead(head);
    char* out = nullptr;
    size_t outSize = 0;
    std::FILE* stream = open_memstream(&out, &outSize);
    if (stream == nullptr) return 0;
    orv::ServeRequestHead(head, 0x7F000001u, stream);
    std::fclose(stream);
    std::free(out);
    return 0;
}
