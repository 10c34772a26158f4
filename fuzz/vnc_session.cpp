// LIBS: nettle
// Every byte a VNC viewer sends: the session reads it in pieces of any size, with and without a
// password, and never keeps more than one message or answers with more than one tile a request.
// The session and its DES are compiled into the target so that the fuzzer sees their coverage.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/vnc_auth.cpp"
#include "remote/vnc_protocol.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static orv::vnc::VNC_FRAMEBUFFER fb;
    orv::vnc::VNC_TILE_SOURCE source;
    source.layerCount = [] { return 3; };
    source.thumbnail = [](int32_t layer, orv::vnc::VNC_TILE* out) {
        out->fill(0xFF102030u + static_cast<uint32_t>(layer));
        return true;
    };
    orv::vnc::VncSession::Options options;
    if (data[0] & 1) options.password = "secret";
    orv::vnc::VncSession session(&fb, source, options);
    // The first byte also sets the size of the pieces the bytes arrive in.
    const size_t piece = 1 + data[0] % 37;
    std::string out;
    for (size_t at = 1; at < size; at += piece) {
        out.clear();
        const size_t n = size - at < piece ? size - at : piece;
        const bool keep = session.Feed(data + at, n, &out);
        // One reply never holds more than the handshake's or one update per request.
        if (out.size() > 64 + piece * (16 + 120 * 80 * 4)) std::abort();
        if (!keep) break;
    }
    return 0;
}
