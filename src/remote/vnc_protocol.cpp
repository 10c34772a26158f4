// The RFB server side of one viewer.
#include "remote/vnc_protocol.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/layer_thumbnails.h"
#include "platform/net/vnc_auth.h"

namespace orv::vnc {

// The tiles are the layers' thumbnails as they are.
static_assert(kTileWidth == kLayerThumbWidth && kTileHeight == kLayerThumbHeight && kTileLayers == kLayerThumbLayers);
// Equal sizes alone would not do: a thumbnail can be filled in through a VNC_TILE pointer only
// while both names mean the same type.
static_assert(std::is_same_v<VNC_TILE, LAYER_THUMBNAIL>);

namespace {

// RFB sends numbers with the high byte first. The width 480 is 0x01E0 and goes out as 01 E0.
void PutBE16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v >> 8));
    out->push_back(static_cast<char>(v & 0xFF));
}
void PutBE32(std::string* out, uint32_t v) {
    PutBE16(out, static_cast<uint16_t>(v >> 16));
    PutBE16(out, static_cast<uint16_t>(v & 0xFFFF));
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Each byte is widened before its shift: a plain uint8_t becomes a signed int, and a top byte of
// 0x80 or more shifted by 24 would not fit in it.
uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// An array rather than a pointer, so sizeof gives its length. That counts the closing zero, hence
// the "- 1" where it is sent: 5 bytes.
constexpr char kServerName[] = "Hello";

// Client message types and their fixed sizes, the type byte included.
constexpr uint8_t kSetPixelFormat = 0, kSetEncodings = 2, kUpdateRequest = 3, kKeyEvent = 4, kPointerEvent = 5,
                  kClientCutText = 6;

// Gives the part that must be gathered before Handle can act. It is at least 1 for any type, so
// Feed makes progress even on bytes it does not know.
size_t MessageSize(uint8_t type) {
    switch (type) {
    case kSetPixelFormat: return 20;
    case kSetEncodings: return 4;   // then count * 4 bytes, skipped
    case kUpdateRequest: return 10;
    case kKeyEvent: return 8;
    case kPointerEvent: return 6;
    case kClientCutText: return 8;  // then length bytes, skipped
    default: return 1;              // unknown: the next byte starts a new message
    }
}

// The number of bits needed to hold max: 31 gives 5, 63 gives 6, 255 gives 8 and 0 gives 0. The
// limit of 16 ends the loop for maxima that use the top bit.
int BitsFor(uint16_t max) {
    int bits = 0;
    while (bits < 16 && (max >> bits) != 0) ++bits;
    return bits;
}

}  // namespace

void PutPixelFormat(const RFB_PIXEL_FORMAT& f, uint8_t out[16]) {
    out[0] = f.bitsPerPixel;
    out[1] = f.depth;
    out[2] = f.bigEndian;
    out[3] = f.trueColour;
    out[4] = static_cast<uint8_t>(f.redMax >> 8);
    out[5] = static_cast<uint8_t>(f.redMax);
    out[6] = static_cast<uint8_t>(f.greenMax >> 8);
    out[7] = static_cast<uint8_t>(f.greenMax);
    out[8] = static_cast<uint8_t>(f.blueMax >> 8);
    out[9] = static_cast<uint8_t>(f.blueMax);
    out[10] = f.redShift;
    out[11] = f.greenShift;
    out[12] = f.blueShift;
    // Padding that belongs to the 16-byte layout.
    out[13] = out[14] = out[15] = 0;
}

RFB_PIXEL_FORMAT GetPixelFormat(const uint8_t in[16]) {
    RFB_PIXEL_FORMAT f;
    f.bitsPerPixel = in[0];
    f.depth = in[1];
    // Any nonzero byte counts as true in the protocol; it is stored as 1 so that the flags have
    // one form.
    f.bigEndian = in[2] ? 1 : 0;
    f.trueColour = in[3] ? 1 : 0;
    f.redMax = GetBE16(in + 4);
    f.greenMax = GetBE16(in + 6);
    f.blueMax = GetBE16(in + 8);
    f.redShift = in[10];
    f.greenShift = in[11];
    f.blueShift = in[12];
    return f;
}

// Guards AppendPixel, which does no checks of its own. A format from a viewer has to pass here
// before it becomes the session's format.
bool PixelFormatUsable(const RFB_PIXEL_FORMAT& f) {
    if (!f.trueColour) return false;
    if (f.bitsPerPixel != 8 && f.bitsPerPixel != 16 && f.bitsPerPixel != 32) return false;
    const int bpp = f.bitsPerPixel;
    const struct {
        uint16_t max;
        uint8_t shift;
    } channels[3] = {{f.redMax, f.redShift}, {f.greenMax, f.greenShift}, {f.blueMax, f.blueShift}};
    for (const auto& c : channels) {
        if (c.max == 0) return false;
        // The highest bit of the channel has to lie inside the pixel. In 16 bits, a red maximum of
        // 31 at shift 11 needs 11 + 5 = 16 and passes; at shift 12 it needs 17 and fails. As a
        // maximum has at least one bit, this also keeps shifts below 32, where shifting a uint32_t
        // would be undefined.
        if (c.shift + BitsFor(c.max) > bpp) return false;
    }
    return true;
}

// Scales each channel from 0..255 to 0..max, with 127 added so that the division rounds to
// nearest. For 0xFF8000 in a format with maxima 31, 63, 31 and shifts 11, 5, 0, the channels
// become 31, 32 and 0 and the value 0xFC00, sent as FC 00 in big endian and 00 FC in little
// endian.
void AppendPixel(const RFB_PIXEL_FORMAT& f, uint32_t rgb, std::string* out) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const uint32_t value = (((r * f.redMax + 127) / 255) << f.redShift) | (((g * f.greenMax + 127) / 255) << f.greenShift) |
                           (((b * f.blueMax + 127) / 255) << f.blueShift);
    const int bytes = f.bitsPerPixel / 8;
    for (int i = 0; i < bytes; ++i) {
        const int byte = f.bigEndian ? bytes - 1 - i : i;
        out->push_back(static_cast<char>((value >> (8 * byte)) & 0xFF));
    }
}

int32_t WriteVNCFromLayer(VNC_FRAMEBUFFER* fb, const VNC_TILE_SOURCE& source, const RFB_PIXEL_FORMAT& format,
                          uint16_t width, uint16_t height, std::string* out) {
    if (fb == nullptr || out == nullptr) return 0;
    const size_t before = out->size();
    // The index lives in the shared framebuffer, so a new connection goes on with the layer where
    // the last one stopped. An index out of range starts again at 0.
    int32_t layer = fb->whichOutputLayer;
    if (layer < 0 || layer >= kTileLayers) layer = 0;
    // The tiles lie side by side in the top row of the picture, at x = 0, 120 and 240.
    const int32_t x0 = kTileWidth * layer, y0 = 0;
    VNC_TILE thumb;
    if (source.thumbnail && source.thumbnail(layer, &thumb)) {
        for (int32_t r = 0; r < kTileHeight; ++r)
            std::copy_n(thumb.begin() + r * kTileWidth, kTileWidth,
                        fb->pixels.begin() + (y0 + r) * kFramebufferWidth + x0);
    }
    // The size is cut to the tile, but the position is not taken from the request. A request of
    // 480 x 240 gets 120 x 80, which is also what keeps the read loop below inside this layer's
    // tile.
    const uint16_t w = std::min<uint16_t>(width, kTileWidth), h = std::min<uint16_t>(height, kTileHeight);
    PutBE16(out, static_cast<uint16_t>(x0));
    PutBE16(out, static_cast<uint16_t>(y0));
    PutBE16(out, w);
    PutBE16(out, h);
    PutBE32(out, 0);  // raw
    // Four bytes is the widest pixel PixelFormatUsable allows. A full tile at 32 bits adds 12 +
    // 120 * 80 * 4 = 38412 bytes.
    out->reserve(out->size() + static_cast<size_t>(w) * h * 4);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
            AppendPixel(format, fb->pixels[static_cast<size_t>((y0 + r) * kFramebufferWidth + x0 + c)], out);
    // The next request gets the next layer, back to the first after the third or the last layer.
    const int32_t count = source.layerCount ? source.layerCount() : 0;
    ++layer;
    // With two layers the index runs 0, 1, 0, 1. With none, or without a layerCount function, it
    // stays at 0.
    if (layer >= kTileLayers || layer >= count) layer = 0;
    fb->whichOutputLayer = layer;
    return static_cast<int32_t>(out->size() - before);
}

// The framebuffer is borrowed: it has to outlive the session.
VncSession::VncSession(VNC_FRAMEBUFFER* fb, VNC_TILE_SOURCE source, Options options)
    : fb_(fb), source_(std::move(source)), options_(std::move(options)) {}

std::string VncSession::Greeting() const { return "RFB 003.003\n"; }

// Returns before any formatting when there is no log function. Longer lines are cut to 599
// characters, which matters for texts such as the refusal reason.
void VncSession::Log(const char* format, ...) {
    if (!options_.log) return;
    char line[600];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    options_.log(line);
}

// How many bytes the current step needs. In the Messages state the answer is 1 until the type byte
// is in, and then the size for that type. Skipping and Closed fall to 0, and Feed deals with both
// before it asks.
size_t VncSession::Need() const {
    switch (state_) {
    case State::ReadVersion: return 12;
    case State::ReadAuth: return 16;
    case State::ReadClientInit: return 1;
    case State::Messages: return pending_.empty() ? 1 : MessageSize(static_cast<uint8_t>(pending_[0]));
    default: return 0;
    }
}

// Takes the stream in pieces of any size and calls Handle once for each complete step. If the 20
// bytes of a pixel format message arrive as 7 and then 13, the first call keeps 7 and returns
// true, and the second completes the message. Once closed, it returns false without reading
// anything.
bool VncSession::Feed(const uint8_t* data, size_t length, std::string* out) {
    size_t at = 0;
    while (state_ != State::Closed) {
        if (state_ == State::Skipping) {
            // Counts down the announced bytes without storing them. The rest of this same buffer
            // may already hold the next message, so the loop goes on when the count reaches 0.
            const uint64_t take = std::min<uint64_t>(skipRemaining_, length - at);
            at += take;
            skipRemaining_ -= take;
            if (skipRemaining_ != 0) return true;
            state_ = State::Messages;
            continue;
        }
        // Gather one whole step (at most 20 bytes are ever held).
        size_t need = Need();
        while (pending_.size() < need && at < length) {
            pending_.push_back(static_cast<char>(data[at++]));
            need = Need();  // the type byte of a message fixes its size
        }
        if (pending_.size() < need) return true;
        const std::string step = pending_;
        // Emptied before Handle runs, because Need() reads the first pending byte as a message
        // type and would otherwise see the old one.
        pending_.clear();
        if (!Handle(reinterpret_cast<const uint8_t*>(step.data()), out)) {
            state_ = State::Closed;
            return false;
        }
    }
    return false;
}

// Expects m to hold the full Need() bytes of the current state, as it has no length to check.
// False asks Feed to close the session; replies already in out remain there.
bool VncSession::Handle(const uint8_t* m, std::string* out) {
    switch (state_) {
    case State::ReadVersion: {
        char version[13];
        // The viewer's text goes into the log, so bytes outside printable ASCII become dots.
        for (int i = 0; i < 12; ++i) version[i] = (m[i] >= 32 && m[i] < 127) ? static_cast<char>(m[i]) : '.';
        version[12] = 0;
        // Whatever the viewer speaks, the 3.3 handshake follows.
        Log("<- Protocol Client :%s ( %d )", version, 12);
        if (options_.refuse) {
            // In RFB 3.3 the server alone picks the security type: 0 means refused, followed by
            // the length and text of a reason.
            PutBE32(out, 0);
            PutBE32(out, static_cast<uint32_t>(options_.refuseReason.size()));
            out->append(options_.refuseReason);
            Log("-> refused: %s", options_.refuseReason.c_str());
            return false;
        }
        if (options_.password.empty()) {
            // Type 1 is no authentication. In 3.3 no result message follows it, so the next byte
            // from the viewer is already its ClientInit.
            PutBE32(out, 1);
            Log("-> send type(s) :%x", 1);
            state_ = State::ReadClientInit;
        } else {
            if (!platform::net::RandomBytes(challenge_.data(), challenge_.size())) {
                Log("-> no random challenge could be made");
                return false;
            }
            PutBE32(out, 2);
            out->append(reinterpret_cast<const char*>(challenge_.data()), challenge_.size());
            Log("-> send type(s) :%x", 2);
            state_ = State::ReadAuth;
        }
        return true;
    }
    case State::ReadAuth: {
        uint8_t expected[16];
        platform::net::VncEncryptChallenge(options_.password, challenge_.data(), expected);
        uint8_t diff = 0;
        // Collects the differences of all 16 bytes instead of stopping at the first, so the time
        // taken does not tell how many bytes matched.
        for (int i = 0; i < 16; ++i) diff = static_cast<uint8_t>(diff | (expected[i] ^ m[i]));
        if (diff != 0) {
            authFailed_ = true;
            // Result 1 is failure and 0 is success; version 3.3 has no reason text after it.
            PutBE32(out, 1);
            Log("<- password refused");
            return false;
        }
        authenticated_ = true;
        PutBE32(out, 0);
        Log("<- password accepted");
        state_ = State::ReadClientInit;
        return true;
    }
    case State::ReadClientInit: {
        Log("<- got client init :%d ( %d )", m[0], 1);
        PutBE16(out, kFramebufferWidth);
        PutBE16(out, kFramebufferHeight);
        uint8_t pf[16];
        // Announces the default format, which is also what format_ starts with. The two have to
        // agree, because a viewer that sends no format of its own decodes pixels by this one.
        PutPixelFormat(RFB_PIXEL_FORMAT{}, pf);
        out->append(reinterpret_cast<const char*>(pf), 16);
        PutBE32(out, sizeof kServerName - 1);
        out->append(kServerName, sizeof kServerName - 1);
        Log("-> send serverInitReply length:%d", 24 + static_cast<int>(sizeof kServerName - 1));
        state_ = State::Messages;
        return true;
    }
    case State::Messages: break;
    default: return false;
    }
    const uint8_t type = m[0];
    switch (type) {
    case kSetPixelFormat: {
        const RFB_PIXEL_FORMAT f = GetPixelFormat(m + 4);
        const bool usable = PixelFormatUsable(f);
        Log("<- client pixel format :%d ( bps=%d d=%d EF=%d TC=%d rmax=%d gmax=%d bmax=%d rSh=%d gSh=%d bSh=%d )%s", type,
            f.bitsPerPixel, f.depth, f.bigEndian, f.trueColour, f.redMax, f.greenMax, f.blueMax, f.redShift, f.greenShift,
            f.blueShift, usable ? "" : " not usable: kept the last one");
        // An unusable format does not end the connection; updates go on in the previous one.
        if (usable) format_ = f;
        return true;
    }
    case kSetEncodings: {
        const uint16_t count = GetBE16(m + 2);
        Log("<- client encodings count:%d ( %d )", count, 4);
        // At most 65535 * 4 = 262140 bytes. The list is not looked at because updates are sent
        // raw, which a viewer has to accept whatever it lists.
        skipRemaining_ = static_cast<uint64_t>(count) * 4;
        if (skipRemaining_) state_ = State::Skipping;
        return true;
    }
    case kUpdateRequest: {
        const uint16_t x = GetBE16(m + 2), y = GetBE16(m + 4), w = GetBE16(m + 6), h = GetBE16(m + 8);
        Log("<- client frame request :%d ( inc=%d xpos=%d ypos=%d w=%d h=%d )", type, m[1], x, y, w, h);
        const size_t before = out->size();
        // Message type 0 for an update and a padding byte, then the count of one rectangle, which
        // WriteVNCFromLayer appends. The position and the incremental flag are only logged: a
        // request is answered at once with the next tile.
        out->push_back(0);
        out->push_back(0);
        PutBE16(out, 1);
        WriteVNCFromLayer(fb_, source_, format_, w, h, out);
        ++updatesSent_;
        Log("-> send data :%d (flush %d )", static_cast<int>(out->size() - before), 0);
        return true;
    }
    case kKeyEvent:
        // Key and pointer events have no effect beyond the log. They still have to be read at full
        // size, or their remaining bytes would be taken for new messages.
        Log("<- client key event %s %x ( %d )", m[1] ? "Down" : "Up", GetBE32(m + 4), 8);
        return true;
    case kPointerEvent:
        Log("<- client pointer event xy%d:%d but=%x ( %d )", GetBE16(m + 2), GetBE16(m + 4), m[1], 6);
        return true;
    case kClientCutText: {
        const uint32_t n = GetBE32(m + 4);
        // The text is read past, never kept: a viewer may announce any length.
        Log("<- client cut text count:%u ( %d )", n, 8);
        skipRemaining_ = n;
        if (skipRemaining_) state_ = State::Skipping;
        return true;
    }
    default:
        Log("<- got client command :%d ( %d ) ignored", type, 1);
        return true;
    }
}

}  // namespace orv::vnc
