// The view-only RFB 3.3 server side of one viewer connection, as bytes in and bytes out: the
// handshake (with the VNC password check when a password is set), the viewer's messages and
// the framebuffer updates, one 120 x 80 tile of one of the first three layers per request.
// It knows nothing of sockets or threads; the server task (vnc_server.h) feeds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>


namespace orv::vnc {

constexpr int32_t kFramebufferWidth = 480;
constexpr int32_t kFramebufferHeight = 240;
constexpr int32_t kTileWidth = 120;
constexpr int32_t kTileHeight = 80;
constexpr int32_t kTileLayers = 3;
// One tile: row by row, each pixel 0xAARRGGBB (the layers' thumbnails, engine/layer_thumbnails.h).
using VNC_TILE = std::array<uint32_t, static_cast<size_t>(kTileWidth * kTileHeight)>;

// The viewer's pixel format (true colour only).
struct RFB_PIXEL_FORMAT {
    uint8_t bitsPerPixel = 32;
    uint8_t depth = 24;
    uint8_t bigEndian = 1;
    uint8_t trueColour = 1;
    uint16_t redMax = 255, greenMax = 255, blueMax = 255;
    uint8_t redShift = 16, greenShift = 8, blueShift = 0;
};
// The 16 bytes of a pixel format as ServerInit and SetPixelFormat carry them.
void PutPixelFormat(const RFB_PIXEL_FORMAT& format, uint8_t out[16]);
RFB_PIXEL_FORMAT GetPixelFormat(const uint8_t in[16]);
// Whether the server can send in this format: true colour, 8, 16 or 32 bits, maxima that fit
// the bits and shifts inside them.
bool PixelFormatUsable(const RFB_PIXEL_FORMAT& format);
// Appends one pixel (0x..RRGGBB) in the format.
void AppendPixel(const RFB_PIXEL_FORMAT& format, uint32_t rgb, std::string* out);

// The server's picture (the "vncImageBuffer") and which layer's tile goes out next. Shared by
// the connections one after another.
struct VNC_FRAMEBUFFER {
    std::array<uint32_t, static_cast<size_t>(kFramebufferWidth * kFramebufferHeight)> pixels{};
    int32_t whichOutputLayer = 0;
};

// Where the tiles come from: the current layer count and a layer's latest thumbnail (false
// when the layer has none; its tile then keeps what it held).
struct VNC_TILE_SOURCE {
    std::function<int32_t()> layerCount;
    std::function<bool(int32_t layer, VNC_TILE* out)> thumbnail;
};

// Draws the tile of `fb->whichOutputLayer` and appends its rectangle (origin at the tile,
// size the request's but at most 120 x 80, raw encoding, pixels in `format`), then moves on to
// the next layer. Answers the bytes appended.
int32_t WriteVNCFromLayer(VNC_FRAMEBUFFER* fb, const VNC_TILE_SOURCE& source, const RFB_PIXEL_FORMAT& format,
                          uint16_t width, uint16_t height, std::string* out);

class VncSession {
public:
    enum class State { ReadVersion, ReadAuth, ReadClientInit, Messages, Skipping, Closed };
    struct Options {
        std::string password;  // empty: no authentication
        bool refuse = false;   // tell the viewer to come back later (after the handshake's version)
        std::string refuseReason;
        std::function<void(const std::string&)> log;  // one line per step; never the password
    };

    VncSession(VNC_FRAMEBUFFER* fb, VNC_TILE_SOURCE source, Options options);

    // The server's first bytes: "RFB 003.003\n".
    std::string Greeting() const;
    // Takes bytes from the viewer and appends the replies to *out. False once the connection
    // is to end (a refused password, a refusal); the replies appended so far are still sent.
    bool Feed(const uint8_t* data, size_t length, std::string* out);

    State state() const { return state_; }
    bool authFailed() const { return authFailed_; }
    bool authenticated() const { return authenticated_; }
    int32_t updatesSent() const { return updatesSent_; }
    const RFB_PIXEL_FORMAT& pixelFormat() const { return format_; }
    // Test hook: the challenge sent (valid after the version was read, with a password).
    const std::array<uint8_t, 16>& challenge() const { return challenge_; }

private:
    size_t Need() const;
    bool Handle(const uint8_t* m, std::string* out);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    VNC_FRAMEBUFFER* fb_;
    VNC_TILE_SOURCE source_;
    Options options_;
    State state_ = State::ReadVersion;
    std::string pending_;
    uint64_t skipRemaining_ = 0;
    RFB_PIXEL_FORMAT format_{};
    std::array<uint8_t, 16> challenge_{};
    bool authFailed_ = false;
    bool authenticated_ = false;
    int32_t updatesSent_ = 0;
};

}  // namespace orv::vnc
