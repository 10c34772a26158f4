// LIBS: orv_pixelmap orv_wiring orv_testsupport
// Pixel mapping at full load: a 1920x1080 offscreen output 0 showing a moving picture (a 1080p
// texture uploaded and drawn every frame, as a movie layer does), one pixel mix reading all of
// it, and 300 "16x10 grid RGB" units (48,000 pixels, 300 universes) sent through the Art-Net node
// to a loopback receiver. Prints the frame step's read-back, sampling and sending (median, p99)
// next to a plain glReadPixels of the same area, a plain loop over the same 48,000 pixels and 300
// plain sendto() calls, measured in the same run, and the ratios (baseline / ours). The receiver
// counts what arrived by kind: the node's ArtDmx and the plain datagrams, 36,000 each, and the
// node's ArtPollReply announcements apart (it announces itself when it opens, bound to one
// address, and every 5 s after that; the output mode here sends every universe every frame, so
// no unchanged universe is re-sent by the clock).
//
// Figures (8-core build machine, load 16 to 20 from other builds, three runs each, medians):
// sampling ours 0.051-0.067 ms against the plain loop's 0.033-0.044 ms (ratio 0.65-0.69) while
// RGB rows were packed pixel by pixel; 0.039-0.043 ms against 0.040-0.045 ms (1.02-1.11) with
// four pixels shuffled into their channels per load. Whole step p99 11-26 ms either way at that
// load (read-back and sending; sampling is 0.04 ms of it). What sampling still pays that the plain
// loop does not: about 140 TSC cycles per 16x10 unit with everything in cache, plus the first
// store into each 4 KB page of the output buffer (one page per 8 universes), which costs about a
// thousand cycles in-frame and is not helped by prefetching or touching the pages first.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "control/artnet.h"
#include "control/control_seams.h"
#include "core/prefs.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "pixelmap/pixel_mapping.h"
#include "platform/gl/gl.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "shell/startup.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

namespace net = orv::platform::net;
using Clock = std::chrono::steady_clock;

constexpr int W = 1920, H = 1080, kFrames = 120;

// The frame step's own timers (whole step 24, sending 131, sampling 132), in milliseconds.
Clock::time_point gStarted[256];
std::vector<double> gTimes[256];
void Performance(int32_t operation, int32_t timer) {
    if (timer < 0 || timer > 255) return;
    if (operation == orv::kPerfStart) gStarted[timer] = Clock::now();
    else gTimes[timer].push_back(std::chrono::duration<double, std::milli>(Clock::now() - gStarted[timer]).count());
}

struct Stats {
    double median = 0, p99 = 0;
};
Stats Of(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}
void Print(const char* what, const Stats& ours, const Stats& plain) {
    std::printf("%-10s ours %7.3f ms median %7.3f ms p99   plain %7.3f ms median %7.3f ms p99   ratio %5.2f\n", what,
                ours.median, ours.p99, plain.median, plain.p99, ours.median > 0 ? plain.median / ours.median : 0.0);
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app", dir.path() / "app");
    orv::WireProgram(orv::WiringOptions{false});
    orv::SeamFiller(orv::Subsystem::Test)(orv::ControlStats().glPerformance, &Performance);
    orv::InitDeviceList();
    if (const orv::PanelKindRow* kind = orv::PanelKinds().Find(orv::kPanelPixelLine)) kind->make();
    orv::LoadControlPanelEnablePrefs();
    orv::OpenControlPanelWindows();

    // The receiver, and the node sending every universe of every frame to it.
    int err = 0;
    net::Socket receiver = net::OpenUdp(net::kLoopbackAddress, 0, &err);
    int size = 8 << 20;
    if (setsockopt(receiver.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(receiver.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // Counted by kind: the node's ArtDmx (one per unit per frame), the plain baseline's datagrams
    // (zeros, no Art-Net header) and anything else the node sends on its own: it announces itself
    // with an ArtPollReply when it opens and, bound to one address, every 5 s after that.
    std::atomic<bool> stop{false};
    std::atomic<long> artDmx{0}, plain{0}, pollReplies{0}, other{0};
    std::thread drain([&] {
        std::vector<uint8_t> buf(2048);
        while (!stop.load()) {
            if (net::WaitReadable(receiver.fd(), 50) != 1) continue;
            const ssize_t n = recv(receiver.fd(), buf.data(), buf.size(), 0);
            if (n <= 0) continue;
            if (n < 10 || std::memcmp(buf.data(), "Art-Net", 8) != 0) ++plain;
            else if (const int op = buf[8] | (buf[9] << 8); op == 0x5000) ++artDmx;
            else if (op == 0x2100) ++pollReplies;
            else ++other;
        }
    });
    orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
    orv::SaveCStringPreferences(orv::kPrefsSettings, "Artnet/broadcastAddress", "127.0.0.1");
    orv::SetArtNetPortForTest(0, net::LocalPort(receiver));
    orv::ArtNetStartupRemotePorts();
    orv::SetTZOutputMode(2, orv::kTZDMXOUTPUT_SendContinuously);
    orv::GetDevicesPreferences();

    orv::platform::SetGlBackend(orv::platform::GlBackend::Headless);
    orv::platform::GlDrawableDesc desc;
    desc.width = W;
    desc.height = H;
    std::string error;
    orv::ONEGLOUTPUT output;
    output.context = orv::platform::GlContext::Create(nullptr, desc, &error);
    if (!output.context || !output.context->MakeCurrent()) {
        std::printf("no GL context: %s\n", error.c_str());
        return 1;
    }
    orv::EngineStartup().SetUpDarerIzuzaOpenGL();

    // One mix over the whole output; 300 grids of 16 x 10, one universe each.
    orv::TheDarerIzuza.outputOn.store(1);
    orv::TheDarerIzuza.dmxOutputOn.store(1);
    orv::TheDarerIzuza.mixes[0].enable.store(1);
    orv::SetOffsetsFromImageCentre(0, W / 2, H / 2, W, H);
    for (int i = 0; i < 300; ++i) {
        orv::ONE_EDIT_PIXELUNIT& u = orv::TheDarerIzuza.units[i];
        u.kind = 609;
        u.xCount = 16;
        u.yCount = 10;
        u.orientation = 1;
        u.xStart = static_cast<int16_t>((i % 120) * 16);
        u.yStart = static_cast<int16_t>((i / 120) * 10 * 30);
        u.startUniverse = static_cast<int16_t>(i);
    }
    orv::ReInitialiseDevicePixelBufferLookup();

    // The moving picture: a 1080p texture changed and drawn each frame.
    std::vector<uint8_t> picture(static_cast<size_t>(W) * H * 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    auto drawFrame = [&](int frame) {
        for (size_t i = 0; i < picture.size(); i += 4) picture[i] = static_cast<uint8_t>(frame + i / 4);
        glBindFramebuffer(GL_FRAMEBUFFER, output.context->drawFramebuffer());
        glViewport(0, 0, W, H);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(1, 0), glVertex2f(1, -1);
        glTexCoord2f(1, 1), glVertex2f(1, 1);
        glTexCoord2f(0, 1), glVertex2f(-1, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    };

    std::vector<double> readBack, plainRead, plainLoop, plainSend;
    std::vector<uint8_t> plainBuffer(static_cast<size_t>(W) * H * 4);
    net::Socket sender = net::OpenUdp(net::kLoopbackAddress, 0, &err);
    std::vector<uint8_t> packet(orv::kArtDmxSize, 0);
    volatile uint32_t sink = 0;
    const orv::ONE_BGRA_EXT_PIXEL* canvas = orv::GetDotmuraCanvas();
    for (int frame = 0; frame < kFrames; ++frame) {
        drawFrame(frame);
        glFinish();
        orv::DoDarerIzuzaNewEditableUnits(&output);
        const double whole = gTimes[24].back(), sampling = gTimes[132].back(), sending = gTimes[131].back();
        readBack.push_back(whole - sampling - sending);

        // Baselines: the same read-back, the same pixels, the same number of datagrams.
        drawFrame(frame + 1);
        glFinish();
        auto t0 = Clock::now();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, plainBuffer.data());
        auto t1 = Clock::now();
        uint32_t sum = 0;
        for (int i = 0; i < 300; ++i)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 16; ++x) {
                    const orv::ONE_BGRA_EXT_PIXEL& p = canvas[static_cast<size_t>((i / 120) * 300 + y) * W + (i % 120) * 16 + x];
                    sum += p.red + p.green + p.blue;
                }
        sink = sink + sum;
        auto t2 = Clock::now();
        for (int u = 0; u < 300; ++u) net::SendTo(sender, net::kLoopbackAddress, net::LocalPort(receiver), packet.data(), packet.size());
        auto t3 = Clock::now();
        plainRead.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        plainLoop.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        plainSend.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    std::printf("pixel mapping, %d frames of a 1920x1080 output 0, 300 units of 16x10 (48,000 pixels, 300 universes)\n",
                kFrames);
    Print("read-back", Of(readBack), Of(plainRead));
    Print("sampling", Of(gTimes[132]), Of(plainLoop));
    Print("sending", Of(gTimes[131]), Of(plainSend));
    const Stats whole = Of(gTimes[24]);
    std::printf("whole step %7.3f ms median %7.3f ms p99 (aim: p99 under 8 ms, sampling under 1 ms)\n", whole.median, whole.p99);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.store(true);
    drain.join();
    std::printf("ArtDmx received %ld (expected %d), plain datagrams %ld (expected %d), the node's ArtPollReply "
                "announcements %ld (one at opening, one more every 5 s), other datagrams %ld (expected 0)\n",
                artDmx.load(), kFrames * 300, plain.load(), kFrames * 300, pollReplies.load(), other.load());
    output.context.reset();
    orv::UnwireProgram();
    return 0;
}
