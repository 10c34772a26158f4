// The RFB server side of one viewer, as bytes: the handshake, the tiles of the first three
// layers, the viewer's pixel formats and what a misbehaving viewer sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/vnc_auth.h"
#include "remote/vnc_protocol.h"

namespace {

using LAYER_THUMBNAIL = orv::vnc::VNC_TILE;
using orv::vnc::RFB_PIXEL_FORMAT;
using orv::vnc::VncSession;
using orv::vnc::VNC_FRAMEBUFFER;
using orv::vnc::VNC_TILE_SOURCE;

// Takes ints so that values above 127 need no casts in the lists, and appends one by one so that
// zero bytes are kept, which a C string would cut off.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}
// The bytes go through uint8_t because char may be signed: 0xFF would otherwise widen to -1 and
// spoil the upper half. The caller makes sure both bytes exist.
uint16_t BE16(const std::string& s, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}
uint32_t BE32(const std::string& s, size_t at) { return (uint32_t{BE16(s, at)} << 16) | BE16(s, at + 2); }

// A framebuffer update request is 10 bytes: type 3, the incremental flag, then x, y, width and
// height as 16-bit numbers with the high byte first. A width of 480 becomes 1, 224.
std::string UpdateRequest(int x, int y, int w, int h, int incremental = 0) {
    return Bytes({3, incremental, x >> 8, x & 255, y >> 8, y & 255, w >> 8, w & 255, h >> 8, h & 255});
}

// Each layer's thumbnail is one colour: layer n is 0x10n0n0n + its pixel's position in red.
LAYER_THUMBNAIL Thumb(int layer) {
    // Red is twice the column (at most 238), green three times the row (at most 237), and blue
    // 0x40, 0x80 or 0xC0 for layers 0 to 2. No channel overflows and no two pixels are alike, so a
    // shifted, swapped or wrong tile shows up.
    LAYER_THUMBNAIL t;
    for (int r = 0; r < orv::vnc::kTileHeight; ++r)
        for (int c = 0; c < orv::vnc::kTileWidth; ++c)
            t[static_cast<size_t>(r * orv::vnc::kTileWidth + c)] =
                0xFF000000u | (static_cast<uint32_t>(c * 2) << 16) | (static_cast<uint32_t>(r * 3) << 8) |
                static_cast<uint32_t>(0x40 * (layer + 1));
    return t;
}

// Holds what a session works on. The callbacks made here capture this, so a World must stay in
// place and outlive its session; the tests declare it first for that reason.
struct World {
    VNC_FRAMEBUFFER fb;
    int layers = 3;
    std::vector<std::string> log;
    VNC_TILE_SOURCE Source() {
        VNC_TILE_SOURCE s;
        // Reads the member at each call, so the count is the current one and not a copy from when
        // the source was made.
        s.layerCount = [this] { return layers; };
        s.thumbnail = [](int32_t layer, LAYER_THUMBNAIL* out) {
            *out = Thumb(layer);
            return true;
        };
        return s;
    }
    // An empty password means no authentication; the log lines are collected so that a test can
    // search them.
    VncSession::Options Options(const std::string& password = "") {
        VncSession::Options o;
        o.password = password;
        o.log = [this](const std::string& line) { log.push_back(line); };
        return o;
    }
};

// Version, security and the initialisation of a viewer without a password.
std::string Handshake(VncSession* s, const std::string& version = "RFB 003.008\n") {
    std::string out;
    EXPECT_TRUE(s->Feed(reinterpret_cast<const uint8_t*>(version.data()), version.size(), &out));
    // The single byte is the viewer's ClientInit with the shared flag set. Both answers collect in
    // out: the security type first, then the server's initialisation.
    EXPECT_TRUE(s->Feed(reinterpret_cast<const uint8_t*>("\x01"), 1, &out));
    return out;
}

// Passes the session's own result on: false means that the connection is to be closed. Replies are
// appended to out, so a caller clears it to look at one answer alone.
bool Feed(VncSession* s, const std::string& bytes, std::string* out) {
    return s->Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

TEST(VncProtocol, HandshakeIsVersion33WithoutSecurityAndAFixedServerInit) {
    // The third version is junk of the right length, 12 characters: the server reads past it and
    // goes on as version 3.3.
    for (const std::string version : {"RFB 003.003\n", "RFB 003.008\n", "xyzzy junk!!"}) {
        World w;
        VncSession s(&w.fb, w.Source(), w.Options());
        EXPECT_EQ(s.Greeting(), "RFB 003.003\n");
        const std::string out = Handshake(&s, version);
        // 4 bytes of security type, 24 of ServerInit (size, pixel format, name length) and the 5
        // letters of the name.
        ASSERT_EQ(out.size(), 4u + 24u + 5u) << version;
        EXPECT_EQ(BE32(out, 0), 1u);  // security type 1, as a 32-bit number: no result follows
        EXPECT_EQ(BE16(out, 4), 480);
        EXPECT_EQ(BE16(out, 6), 240);
        EXPECT_EQ(out.substr(8, 16), Bytes({32, 24, 1, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0}));
        EXPECT_EQ(BE32(out, 24), 5u);
        EXPECT_EQ(out.substr(28), "Hello");
        EXPECT_EQ(s.state(), VncSession::State::Messages);
    }
}

TEST(VncProtocol, TilesCycleThroughTheFirstThreeLayersAndHoldTheirPixels) {
    World w;
    VncSession s(&w.fb, w.Source(), w.Options());
    Handshake(&s);
    // The fourth request wraps round to the first layer.
    const int expectX[] = {0, 120, 240, 0};
    for (int i = 0; i < 4; ++i) {
        std::string out;
        ASSERT_TRUE(Feed(&s, UpdateRequest(0, 0, 480, 240), &out));
        // A 4-byte message header, a 12-byte rectangle header and 120 * 80 pixels of 4 bytes:
        // 38,416 in all.
        ASSERT_EQ(out.size(), 4u + 12u + 120u * 80u * 4u);
        EXPECT_EQ(out.substr(0, 4), Bytes({0, 0, 0, 1}));
        EXPECT_EQ(BE16(out, 4), expectX[i]);
        EXPECT_EQ(BE16(out, 6), 0);
        EXPECT_EQ(BE16(out, 8), 120);
        EXPECT_EQ(BE16(out, 10), 80);
        EXPECT_EQ(BE32(out, 12), 0u);
        // Tiles lie side by side, so the x position divided by the tile width is the layer.
        const LAYER_THUMBNAIL t = Thumb(expectX[i] / 120);
        for (const auto& [c, r] : {std::pair{0, 0}, std::pair{119, 0}, std::pair{57, 41}, std::pair{119, 79}}) {
            const size_t at = 16 + (static_cast<size_t>(r) * 120 + static_cast<size_t>(c)) * 4;
            // The top byte is masked off: it is alpha in the thumbnail and carries no colour in a
            // 24-bit-deep pixel.
            EXPECT_EQ(BE32(out, at) & 0xFFFFFF, t[static_cast<size_t>(r * 120 + c)] & 0xFFFFFF) << c << "," << r;
        }
    }
    EXPECT_EQ(s.updatesSent(), 4);
}

TEST(VncProtocol, RectangleSizeFollowsTheRequestUpToOneTileAndOneLayerStaysAtTheOrigin) {
    struct Case {
        int layers, w, h;
        uint16_t expectW, expectH;
    };
    for (const Case c : {Case{1, 480, 240, 120, 80}, Case{3, 50, 20, 50, 20}, Case{2, 0, 0, 0, 0}}) {
        World w;
        w.layers = c.layers;
        VncSession s(&w.fb, w.Source(), w.Options());
        Handshake(&s);
        for (int i = 0; i < 3; ++i) {
            std::string out;
            // The requested origin 300, 200 has no influence on the answer; the position comes
            // from the layer's turn and only the size from the request.
            ASSERT_TRUE(Feed(&s, UpdateRequest(300, 200, c.w, c.h), &out));
            // Two layers give 0, 1, 0. A request of 0 x 0 still takes its turn and is answered
            // with the 16 header bytes and no pixels.
            const int layer = c.layers == 1 ? 0 : (i % std::min(c.layers, 3));
            EXPECT_EQ(BE16(out, 4), layer * 120) << "layers " << c.layers << " request " << i;
            EXPECT_EQ(BE16(out, 8), c.expectW);
            EXPECT_EQ(BE16(out, 10), c.expectH);
            EXPECT_EQ(out.size(), 16u + 4u * c.expectW * c.expectH);  // 50 x 20: 1000 pixels
        }
    }
}

TEST(VncProtocol, ViewerPixelFormatsAreHonoured) {
    struct Case {
        RFB_PIXEL_FORMAT f;
        std::string expected;  // the pixel 0x00C08040
    };
    // Red in the lowest bits and the low byte sent first puts red first on the wire: C0 80 40 00.
    RFB_PIXEL_FORMAT le32;
    le32.bigEndian = 0;
    le32.redShift = 0;
    le32.blueShift = 16;
    RFB_PIXEL_FORMAT rgb565{16, 16, 1, 1, 31, 63, 31, 11, 5, 0};
    RFB_PIXEL_FORMAT rgb565le = rgb565;
    rgb565le.bigEndian = 0;
    // Red sits in bits 0 to 2, green in 3 to 5, blue in 6 and 7: 5 + 4 * 8 + 1 * 64 = 101, which
    // is 0x65. Cutting off instead of rounding would give green 3 and blue 0.
    RFB_PIXEL_FORMAT bgr233{8, 8, 0, 1, 7, 7, 3, 0, 3, 6};
    // 0xC0 red, 0x80 green, 0x40 blue, rounded to the maxima: 565 is (23, 32, 8) -> 0xBC08; 233 is
    // (5, 4, 1) -> 0x65.
    const Case cases[] = {
        {RFB_PIXEL_FORMAT{}, Bytes({0, 0xC0, 0x80, 0x40})},
        {le32, Bytes({0xC0, 0x80, 0x40, 0})},
        {rgb565, Bytes({0xBC, 0x08})},
        {rgb565le, Bytes({0x08, 0xBC})},
        {bgr233, Bytes({0x65})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(orv::vnc::PixelFormatUsable(c.f));
        std::string out;
        orv::vnc::AppendPixel(c.f, 0x00C08040u, &out);
        EXPECT_EQ(out, c.expected) << int(c.f.bitsPerPixel) << " bpp, big endian " << int(c.f.bigEndian);
    }
    // Through the session: SetPixelFormat to 16 bits makes the tile two bytes a pixel.
    World w;
    VncSession s(&w.fb, w.Source(), w.Options());
    Handshake(&s);
    uint8_t pf[16];
    orv::vnc::PutPixelFormat(rgb565, pf);
    // SetPixelFormat is type 0, three padding bytes and the 16-byte format. It is sent in one
    // piece with a request, so the new format must already apply to that request's tile.
    std::string msg = Bytes({0, 0, 0, 0}) + std::string(reinterpret_cast<const char*>(pf), 16), out;
    ASSERT_TRUE(Feed(&s, msg + UpdateRequest(0, 0, 480, 240), &out));
    EXPECT_EQ(out.size(), 16u + 120u * 80u * 2u);
    // Formats the server cannot send in are refused and the last one kept.
    for (RFB_PIXEL_FORMAT bad : {RFB_PIXEL_FORMAT{24, 24, 1, 1, 255, 255, 255, 16, 8, 0},
                                 RFB_PIXEL_FORMAT{8, 8, 0, 0, 255, 255, 255, 0, 0, 0},
                                 RFB_PIXEL_FORMAT{16, 16, 1, 1, 255, 255, 255, 16, 8, 0},
                                 RFB_PIXEL_FORMAT{32, 24, 1, 1, 0, 255, 255, 16, 8, 0}}) {
        orv::vnc::PutPixelFormat(bad, pf);
        out.clear();
        ASSERT_TRUE(Feed(&s, Bytes({0, 0, 0, 0}) + std::string(reinterpret_cast<const char*>(pf), 16) +
                                  UpdateRequest(0, 0, 480, 240),
                         &out));
        EXPECT_EQ(out.size(), 16u + 120u * 80u * 2u) << int(bad.bitsPerPixel);
    }
}

// Whatever a viewer sends, in whatever pieces, the session keeps its place in the stream: the
// messages it reads past are skipped whole and the next request is answered.
TEST(VncProtocol, MisbehavingViewersAreReadPastAndNeverBuffered) {
    struct Case {
        const char* name;
        std::string before;
    };
    // The count 0xFF 0xFF announces 65,535 encodings of 4 bytes, the longest list the 16-bit field
    // allows.
    std::string encodings = Bytes({2, 0, 0xFF, 0xFF});
    encodings += std::string(65535u * 4u, '\x01');
    const Case cases[] = {
        {"clipboard text", Bytes({6, 0, 0, 0, 0, 0, 0, 5}) + "hello"},
        {"65,535 encodings", encodings},
        {"type 255 and type 1", Bytes({255, 1, 7})},
        {"key and pointer", Bytes({4, 1, 0, 0, 0, 0, 0xFF, 0x0D, 5, 1, 0, 10, 0, 20})},
    };
    for (const Case& c : cases) {
        World w;
        VncSession s(&w.fb, w.Source(), w.Options());
        Handshake(&s);
        const std::string all = c.before + UpdateRequest(0, 0, 480, 240);
        std::string out;
        // Byte by byte for the short ones, in two halves for the long one.
        if (all.size() < 100) {
            // Cut this way, each message is split across calls, so the session has to remember how
            // far it has read.
            for (char ch : all) ASSERT_TRUE(Feed(&s, std::string(1, ch), &out)) << c.name;
        } else {
            ASSERT_TRUE(Feed(&s, all.substr(0, all.size() / 2), &out));
            ASSERT_TRUE(Feed(&s, all.substr(all.size() / 2), &out));
        }
        // One whole tile and nothing more: a byte skipped too many or too few would lose the
        // request or misread it.
        EXPECT_EQ(out.size(), 16u + 120u * 80u * 4u) << c.name;
        EXPECT_EQ(s.updatesSent(), 1) << c.name;
    }
    // A 4 GB clipboard: its bytes are read past as they come; nothing is kept.
    World w;
    VncSession s(&w.fb, w.Source(), w.Options());
    Handshake(&s);
    std::string out;
    // The length field has its highest value, 0xFFFFFFFF. The 8 MiB fed below is a small part of
    // it, so the session must still be skipping.
    ASSERT_TRUE(Feed(&s, Bytes({6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), &out));
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Feed(&s, chunk, &out));
    EXPECT_EQ(s.state(), VncSession::State::Skipping);
    EXPECT_TRUE(out.empty());
}

TEST(VncProtocol, PasswordChallengeIsCheckedAndAWrongAnswerEndsTheConnection) {
    for (const bool right : {true, false}) {
        World w;
        VncSession s(&w.fb, w.Source(), w.Options("s3cret"));
        std::string out;
        ASSERT_TRUE(Feed(&s, "RFB 003.003\n", &out));
        // Security type 2 followed directly by the 16-byte challenge.
        ASSERT_EQ(out.size(), 4u + 16u);
        EXPECT_EQ(BE32(out, 0), 2u);
        uint8_t response[16];
        // Plays the viewer's part: the session's own challenge is encrypted with the right or a
        // wrong password.
        orv::platform::net::VncEncryptChallenge(right ? "s3cret" : "guess", s.challenge().data(), response);
        out.clear();
        const bool keep = Feed(&s, std::string(reinterpret_cast<const char*>(response), 16), &out);
        // Only the 4-byte result is required, as a refusal may be followed by more.
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(BE32(out, 0), right ? 0u : 1u);
        EXPECT_EQ(keep, right);
        EXPECT_EQ(s.authFailed(), !right);
        // Whatever is logged about the attempt, the password must not be in it.
        for (const std::string& line : w.log) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
    // A refused viewer hears why after its version and nothing more.
    World w;
    VncSession::Options o = w.Options("s3cret");
    o.refuse = true;
    o.refuseReason = "Too many authentication failures";
    VncSession s(&w.fb, w.Source(), o);
    std::string out;
    EXPECT_FALSE(Feed(&s, "RFB 003.003\n", &out));
    // Type 0 means that the connection failed. Bytes 4 to 7 hold the length of the reason, so the
    // text starts at 8.
    EXPECT_EQ(BE32(out, 0), 0u);
    EXPECT_EQ(out.substr(8), "Too many authentication failures");
}

TEST(VncProtocol, PasswordFileBytesGiveThePassword) {
    // The 8 bytes "tigervncpasswd -f" writes for "secret".
    std::string password;
    const uint8_t file[8] = {0x2e, 0x2d, 0xbf, 0x57, 0x6e, 0xb0, 0x6c, 0x9e};
    ASSERT_TRUE(orv::platform::net::VncPasswordFromFileBytes(file, 8, &password));
    EXPECT_EQ(password, "secret");
    // One byte short of the 8-byte block is refused.
    EXPECT_FALSE(orv::platform::net::VncPasswordFromFileBytes(file, 7, &password));
}

}  // namespace
