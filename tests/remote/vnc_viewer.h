// A VNC viewer for the tests, made with libvncclient (a real peer): connects, counts the
// rectangles of the updates it receives and reads pixels back from its framebuffer.
#pragma once

#ifdef ORV_HAVE_VNCCLIENT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace orvtest {

// A plain TCP connection to 127.0.0.1:port (-1 when refused); the caller closes it.
inline int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct VncRect {
    int x, y, w, h;
};

class VncViewer {
public:
    struct Options {
        int bitsPerSample = 8, samplesPerPixel = 3, bytesPerPixel = 4;
        bool bigEndian = false;
        std::string password;
    };

    VncViewer() = default;
    ~VncViewer() { Close(); }
    VncViewer(const VncViewer&) = delete;
    VncViewer& operator=(const VncViewer&) = delete;

    // Connects and completes the handshake (libvncclient then asks for the whole framebuffer).
    bool Connect(int port, const Options& o) {
        Quiet();
        client_ = rfbGetClient(o.bitsPerSample, o.samplesPerPixel, o.bytesPerPixel);
        if (!client_) return false;
        client_->format.bigEndian = o.bigEndian ? 1 : 0;
        std::free(client_->serverHost);  // the library starts it as an empty copy of its own
        client_->serverHost = strdup("127.0.0.1");
        client_->serverPort = port;
        client_->appData.encodingsString = "raw";  // read, never freed, by the library
        client_->GotFrameBufferUpdate = &OnUpdate;
        client_->GetPassword = &OnPassword;
        password_ = o.password;
        rfbClientSetClientData(client_, &kTag, this);
        int argc = 0;
        // On failure the library releases the client itself.
        if (!rfbInitClient(client_, &argc, nullptr)) {
            client_ = nullptr;
            return false;
        }
        return true;
    }

    void Close() {
        if (client_) {
            // The framebuffer the library allocated is the application's to free.
            std::free(client_->frameBuffer);
            client_->frameBuffer = nullptr;
            rfbClientCleanup(client_);
        }
        client_ = nullptr;
    }

    // Handles server messages until `count` rectangles arrived in all (asking again for the whole
    // framebuffer whenever the server has been quiet for a while); false when they did not
    // come within `seconds` or the connection failed.
    bool WaitForRects(size_t count, double seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (rects_.size() < count) {
            if (!client_ || std::chrono::steady_clock::now() > end) return false;
            const int r = WaitForMessage(client_, 200000);
            if (r < 0) return false;
            if (r == 0) {
                SendFramebufferUpdateRequest(client_, 0, 0, 480, 240, FALSE);
                continue;
            }
            if (!HandleRFBServerMessage(client_)) return false;
        }
        return true;
    }

    const std::vector<VncRect>& rects() const { return rects_; }
    int width() const { return client_ ? client_->width : 0; }
    int height() const { return client_ ? client_->height : 0; }
    std::string name() const { return client_ && client_->desktopName ? client_->desktopName : ""; }

    // The pixel at (x, y) of the viewer's framebuffer as 0xRRGGBB, scaled back to 8 bits.
    uint32_t Pixel(int x, int y) const {
        const rfbPixelFormat& f = client_->format;
        const int bytes = f.bitsPerPixel / 8;
        const uint8_t* p = client_->frameBuffer + (static_cast<size_t>(y) * client_->width + x) * bytes;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const int shift = f.bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            v |= static_cast<uint32_t>(p[i]) << shift;
        }
        auto channel = [&](int shift, int max) { return ((v >> shift) & max) * 255 / max; };
        return (static_cast<uint32_t>(channel(f.redShift, f.redMax)) << 16) |
               (static_cast<uint32_t>(channel(f.greenShift, f.greenMax)) << 8) |
               static_cast<uint32_t>(channel(f.blueShift, f.blueMax));
    }

private:
    static inline int kTag = 0;
    static void Silent(const char*, ...) {}
    static void Quiet() {
        rfbClientLog = &Silent;
        rfbClientErr = &Silent;
    }
    static void OnUpdate(rfbClient* c, int x, int y, int w, int h) {
        auto* self = static_cast<VncViewer*>(rfbClientGetClientData(c, &kTag));
        if (self) self->rects_.push_back({x, y, w, h});
    }
    static char* OnPassword(rfbClient* c) {
        auto* self = static_cast<VncViewer*>(rfbClientGetClientData(c, &kTag));
        return strdup(self ? self->password_.c_str() : "");
    }

    rfbClient* client_ = nullptr;
    std::vector<VncRect> rects_;
    std::string password_;
};

}  // namespace orvtest
#endif
