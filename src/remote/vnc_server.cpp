// The VNC preview server: the device, its settings, the server task and the status record.
#include "remote/vnc_server.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <array>
#include <mutex>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/net/bonjour.h"
#include "engine/layer_thumbnails.h"
#include "engine/media_server_device.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "platform/net/vnc_auth.h"
#include "platform/toolbox/toolbox.h"
#include "remote/server_panel.h"
#include "remote/web_remote.h"
#include "sequencer/playbar.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "platform/threads/threads.h"

namespace orv {
namespace {

namespace net = platform::net;
using Clock = std::chrono::steady_clock;

// Guards both TheVNCServerRemotes and numVNC. It is held only for short copies and stores, not
// while drawing, reading preferences or joining the task.
std::mutex gRecordLock;  // the server task writes, the main thread reads
ONE_VNC_REMOTE TheVNCServerRemotes;
// Number of panel instances, 0 or 1 after InitVNCServerRemoteDevice clamps it. Instance numbers
// are checked against it before they are used.
int16_t numVNC = 0;

// 0 means not listening. The server task stores the port once the listener exists, and the status
// pane decides between its two texts by this value.
std::atomic<int32_t> gPort{0};
// Host byte order, so the initial 0x7F000001 reads as 127.0.0.1. The server task replaces it with
// the address it really listens on, for the status pane.
std::atomic<uint32_t> gBoundAddress{0x7F000001u};
std::atomic<bool> runVNCServer{false};
std::mutex gTaskLock;  // start and stop
std::thread gTask;
// Made on the first start and kept for later ones. Each wait of the server task polls it beside
// its socket, so StopVNCServer can end a wait that has no time limit of its own.
std::unique_ptr<net::WakeEvent> gWake;
BONJOUR_SERVICE* gService = nullptr;  // main thread

// The server's picture: the server task alone uses it, one connection after another.
vnc::VNC_FRAMEBUFFER vncImageBuffer;

// The debug preference is read on the first debug line from whichever thread comes first, and the
// answer then holds for the life of the process.
std::once_flag gDebugOnce;
bool gDebugToStdout = false;

// Handed to ListenOnFirstFreePort as its failure callback. The same line goes to the panel's last
// message and to the start-up log, so the reason remains in the log after the next message
// replaces it in the panel.
void ReportListenFailure(void*, net::ListenStep step, int err) {
    char line[200];
    switch (step) {
    case net::ListenStep::Socket:
        std::snprintf(line, sizeof line, "could not make a socket.  error: %d / %s", err, std::strerror(err));
        break;
    case net::ListenStep::ReuseAddress:
        std::snprintf(line, sizeof line, "unable to setsockopt to reuseaddr. %d / %s", err, std::strerror(err));
        break;
    case net::ListenStep::Bind:
        std::snprintf(line, sizeof line, "could not bind socket.  error: %d / %s", err, std::strerror(err));
        break;
    case net::ListenStep::Listen:
        std::snprintf(line, sizeof line, "listen failed.  error: %d /  %s", err, std::strerror(err));
        break;
    }
    debugVNCServer(line);
    printToLog(kLogWrite, kLogStartup, 0, 0, "VNC server: %s", line);
}

std::string Dotted(uint32_t a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 255, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

// Sends everything, waiting while the viewer's side is full (at most `limitMs` without any
// progress); false when the viewer has gone, stopped reading or the server is stopping.
bool SendAll(const net::Socket& conn, const std::string& bytes, int limitMs) {
    // Counts what the socket has accepted so far; a partial send goes on from this offset.
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = net::SendNow(conn.fd(), bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        // A full send buffer or an interrupted call is no failure: control falls through to the
        // poll below, which waits until the socket can take more.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        net::PollEntry entries[2];
        entries[0].fd = conn.fd();
        entries[0].write = true;
        entries[1].fd = gWake ? gWake->fd() : -1;
        entries[1].read = true;
        const int r = net::Poll(entries, 2, limitMs);
        // A result of 0 means that limitMs passed without room to send. The limit starts afresh
        // with each wait, so a slow viewer that keeps reading may take longer in total. A readable
        // wake event means the server is stopping.
        if (r == 0 || entries[1].readable || entries[0].error || entries[0].hangUp) return false;
        if (r < 0 && errno != EINTR) return false;
    }
    return true;
}

// Password failures carried from one connection to the next. It lives in openVNCServerThread and
// is not kept per address, so failures from different viewers add up and a pause applies to all of
// them.
struct ServeState {
    int32_t failures = 0;
    // The default time point is the clock's epoch, which lies in the past, so no viewer is refused
    // at first.
    Clock::time_point pauseUntil{};
};

// Serves one viewer from greeting to close on the server task itself. The accept loop does not run
// again until this returns, which is what allows the single vncImageBuffer to be used without a
// lock.
void dispatchRequest(net::Socket conn, uint32_t peer, const VNC_SERVER_SETTINGS& s, ServeState* st) {
    net::SetNonBlocking(conn.fd(), true);
    debugVNCServer("-> Hello Mate ...  negotiating ");
    vnc::VncSession::Options options;
    options.password = s.password;
    // Decided once, when the viewer connects. A pause that ends during the connection does not
    // change the answer for this viewer.
    options.refuse = Clock::now() < st->pauseUntil;
    options.refuseReason = "Too many authentication failures";
    options.log = [](const std::string& line) { debugVNCServer(line); };
    vnc::VNC_TILE_SOURCE source;
    source.layerCount = [] { return static_cast<int32_t>(GetNumOrv3Layers()); };
    source.thumbnail = [](int32_t layer, LAYER_THUMBNAIL* out) { return CopyLayerThumbnail(layer, out); };
    vnc::VncSession session(&vncImageBuffer, source, options);
    // With the default of 10 seconds this is 10000 ms. The handshake time thus doubles as the
    // longest stall allowed in any send, also long after the handshake is over.
    const int writeLimitMs = s.handshakeSeconds * 1000;
    if (!SendAll(conn, session.Greeting(), writeLimitMs)) return;
    debugVNCServer("-> Protocol  :RFB 003.003");

    // The handshake must be done within its time; after it a viewer that says nothing for the
    // idle time is let go, so a forgotten viewer does not keep the next one waiting for ever.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(s.handshakeSeconds);
    std::vector<uint8_t> buffer(65536);
    std::string out;
    int32_t served = 0;
    while (runVNCServer.load()) {
        // Worked out anew on each pass, so interrupted waits and early wake-ups do not lengthen
        // the allowed time. The cast drops fractions: less than one millisecond left counts as
        // none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            debugVNCServer(session.state() == vnc::VncSession::State::Messages ? "viewer idle too long.  closed"
                                                                                : "handshake too slow.  closed");
            break;
        }
        net::PollEntry entries[2];
        entries[0].fd = conn.fd();
        entries[0].read = true;
        entries[1].fd = gWake ? gWake->fd() : -1;
        entries[1].read = true;
        const int r = net::Poll(entries, 2, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || entries[1].readable) break;
        // The wait ran out. The check at the head of the loop then finds no time left and logs the
        // reason that fits the session's state.
        if (r == 0) continue;
        const ssize_t n = net::ReceiveNow(conn.fd(), buffer.data(), buffer.size());
        if (n == 0) {
            // A receive of 0 bytes means the viewer closed its side of the connection.
            debugVNCServer("read an empty request.  exiting");
            break;
        }
        if (n < 0) {
            // Readiness reported by poll is no promise of data on a non-blocking socket, so these
            // errors just lead to another wait under the same deadline.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            debugVNCServer("read failed.  exiting");
            break;
        }
        out.clear();
        // Feed appends its replies to out and says whether to go on. The answer is acted on only
        // after out has been sent, so a last reply still reaches a viewer that is about to be
        // closed.
        const bool keep = session.Feed(buffer.data(), static_cast<size_t>(n), &out);
        // Input that produced no picture leaves the count as it was, and so does not touch the
        // time, address or count shown in the panel.
        if (session.updatesSent() != served) {
            served = session.updatesSent();
            LogVNCServerConnection("RFB", peer);
        }
        if (!out.empty() && !SendAll(conn, out, writeLimitMs)) {
            debugVNCServer("viewer gone while sending.  closed");
            break;
        }
        if (!keep) break;
        // Only input that leaves the session past the handshake renews the deadline. A viewer that
        // sends its handshake a byte at a time gains no time by it.
        if (session.state() == vnc::VncSession::State::Messages || session.state() == vnc::VncSession::State::Skipping)
            deadline = Clock::now() + std::chrono::seconds(s.idleSeconds);
    }
    // A connection that ends before the password is decided changes nothing here: it neither adds
    // a failure nor clears the earlier ones.
    if (session.authFailed()) {
        if (++st->failures >= s.failuresBeforePause) {
            // The count starts again with the pause. With the defaults the fifth failure in a row
            // sets a 10 second pause, and after it five more are needed for the next one.
            st->failures = 0;
            st->pauseUntil = Clock::now() + std::chrono::seconds(s.pauseSeconds);
            printToLog(kLogWrite, kLogStartup, 0, 0, "VNC server: %d wrong passwords in a row; viewers refused for %d s",
                       s.failuresBeforePause, s.pauseSeconds);
        }
    } else if (session.authenticated()) {
        st->failures = 0;
    }
}

// Body of the server task. The settings come by value, so the task has its own copy and the
// caller's may go away at once.
void openVNCServerThread(VNC_SERVER_SETTINGS s) {
    platform::NameCurrentThread("orv-vnc");
    int boundPort = 0;
    net::Socket listener = net::ListenOnFirstFreePort(s.bindAddress, s.port, 1, 8, &boundPort, &ReportListenFailure);
    if (!listener) {
        // Takes back the request made by SetupVNCServer, since this early return skips the same
        // call at the end of the task.
        WantLayerThumbnails(false);
        return;
    }
    // Publishes the port that the listener reported back rather than the one asked for.
    gPort.store(boundPort);
    debugVNCServer("Waiting .. init OK");
    const uint32_t bound = net::ApplyNetworkPolicy(s.bindAddress, net::AddressUse::Bind);
    gBoundAddress.store(bound);
    InitPrintfDEBUG_INIT("VNC server listening on %s:%d%s\n", Dotted(bound).c_str(), boundPort,
                         s.password.empty() ? "" : " (password)");
    ServeState state;
    while (runVNCServer.load()) {
        net::PollEntry entries[2];
        entries[0].fd = listener.fd();
        entries[0].read = true;
        entries[1].fd = gWake ? gWake->fd() : -1;
        entries[1].read = true;
        // Waits without a limit: only a viewer or the wake event ends it. Clearing runVNCServer
        // alone would not be noticed here until the next viewer came.
        const int r = net::Poll(entries, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || entries[1].readable) break;
        uint32_t peer = 0;
        int err = 0;
        net::Socket conn = net::AcceptConnection(listener, &peer, &err);
        if (!conn) {
            // These errors mean that there is no connection to take just now, so they are passed
            // over without a log line.
            if (err != EINTR && err != EAGAIN && err != EWOULDBLOCK) {
                char line[120];
                std::snprintf(line, sizeof line, "accept failed.  error: %d/%s", err, std::strerror(err));
                debugVNCServer(line);
            }
            continue;
        }
        dispatchRequest(std::move(conn), peer, s, &state);
    }
    gPort.store(0);
    WantLayerThumbnails(false);
}


// ---- The panel: picture, connection pane (item 2) and status pane (item 3) ----
constexpr short kVNCPanelDefaultHeight = 90;
short currentEdit = 0;
bool gPanelOpen = false;  // main thread

// Translates the panel's item message 1 into the pane callback's draw message 4.
short ConnectionText(short message, const UTMessage& m) {
    if (message == 1) vnc::Remote2Messages(4, m.rect);
    return 0;
}
// Here the panel's 1 again becomes draw (4), while its 3 becomes the callback's click (1). The two
// sets of numbers overlap, so they must not be passed through unchanged.
short StatusText(short message, const UTMessage& m) {
    if (message == 1) vnc::Remote2Status(4, m.rect);
    if (message == 3) vnc::Remote2Status(1, m.rect);
    return 0;
}
// Sets the instance when op is 1 and answers the current one for every op. A number out of range
// is ignored and the old instance stays.
short SetCurrentEdit(short op, short instance) {
    if (op == 1 && instance >= 0 && instance < numVNC) currentEdit = instance;
    return currentEdit;
}
// The panel: its picture, the connection pane and the status line.
SERVER_PANEL gPanel(kVNCServerPanel, ConnectionText, StatusText, SetCurrentEdit, vnc::UpdateDisplayed);
// Refers into gPanel rather than being a window of its own, so it must stay defined after gPanel.
WINDOWDEF& VNCWindowDef = gPanel.window;

// Answers true only with a non-empty password. Each refusal logs its reason without the path or
// the content of the file.
bool ReadPasswordFile(const std::string& path, std::string* password) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows symbolic links, so the type and the permissions tested are those of the file
    // that will be read.
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::is_regular_file(st)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "VNC server: the password file cannot be read: not started");
        return false;
    }
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    // A single permission bit for group or others is enough to refuse: 0640 fails through its
    // group read bit, while 0600 and 0400 pass.
    if ((st.permissions() & others) != fs::perms::none) {
        printToLog(kLogWrite, kLogStartup, 0, 0,
                   "VNC server: the password file may be read by others (make it mode 0600): not started");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[8] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A file shorter than 8 bytes fails the read and is refused here; of a longer one only the
    // first 8 bytes count.
    if (!in || !platform::net::VncPasswordFromFileBytes(bytes, sizeof bytes, password) || password->empty()) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "VNC server: the password file holds no password: not started");
        return false;
    }
    return true;
}

}  // namespace

// Collects everything in a local record that starts with the defaults and copies it out at the
// very end, so *out is untouched when the answer is false. With a null out it only checks the
// settings.
bool ReadVNCServerSettings(VNC_SERVER_SETTINGS* out) {
    VNC_SERVER_SETTINGS s;
    char text[1024] = {};
    // A missing or empty setting keeps the loopback default; only text that is present and cannot
    // be parsed stops the start.
    if (GetCStringPreferences(kPrefsSettings, "vncserver/bindAddress", text, sizeof text) && text[0]) {
        if (!platform::net::ParseDottedIPv4(text, &s.bindAddress)) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "VNC server: vncserver/bindAddress \"%.40s\" is not an IPv4 address: not started",
                       text);
            return false;
        }
    }
    int32_t port = 0;
    if (GetIntegerPreferences(kPrefsSettings, "vncserver/port", &port)) {
        if (port < 1 || port > 65535) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "VNC server: vncserver/port %d is not a port: not started", port);
            return false;
        }
        s.port = port;
    }
    // The buffer may still hold the bind address, which must not be taken for a file name.
    text[0] = 0;
    if (GetCStringPreferences(kPrefsSettings, "vncserver/passwordFile", text, sizeof text) && text[0]) {
        // A name that is not a whole path is a file of the application folder, as every other
        // setting's file is, never one of the folder the program happened to start in.
        std::string file = text;
        if (file[0] != '/') file = ApplicationFolder() + "/" + file;
        if (!ReadPasswordFile(file, &s.password)) return false;
    }
    // A viewer from another computer sees the show: only with a password.
    if (!platform::net::IsLoopback(s.bindAddress) && s.password.empty()) {
        printToLog(kLogWrite, kLogStartup, 0, 0,
                   "VNC server: listening on %s needs a password (vncserver/passwordFile): not started",
                   Dotted(s.bindAddress).c_str());
        return false;
    }
    if (out) *out = s;
    return true;
}

short MakeVNCServerRemoteControlWindow() {
    return RegisterControlPanel(kVNCServerPanel, 1, "VNC Server#tcp#tcp#Orvane vnc server", InitVNCServerRemoteDevice);
}

void InitVNCServerRemoteDevice() {
    short n = GetNumberControlPanelDevices(kVNCServerPanel);
    // There is one status record and one server, so further instances of the panel are not
    // counted.
    if (n > 1) n = 1;
    // Without a panel neither the device is registered nor the server started.
    if (n <= 0) return;
    {
        std::lock_guard<std::mutex> g(gRecordLock);
        numVNC = n;
    }
    CONTROL_DEVICE record{};
    record.DeviceString = vnc::Remote2DeviceString;
    record.DeviceMessages = vnc::Remote2DeviceMessages;
    record.commandCount = 1;
    record.deviceNumber = kVNCServerDevice;
    record.window = &VNCWindowDef;
    RegisterDevice(kVNCServerDevice, &record, 0);
    AddDeviceControlPanel(kVNCServerDevice, 0);
    // The status window opens where the window toolkit runs and its dialog exists; the server
    // runs either way.
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(VNCWindowDef.dialogID) && !gPanelOpen) {
        WDOpenWindow(&VNCWindowDef);
        gPanelOpen = true;
    }
    VNC_SERVER_SETTINGS settings;
    // The device and its panel stay registered when the settings are refused; the status pane then
    // says that the server is not running.
    if (!ReadVNCServerSettings(&settings)) return;
    SetupVNCServer(settings);
    if (gService == nullptr) gService = BonjourOutOnPort("_rfb._tcp.", static_cast<uint16_t>(settings.port));
}

int32_t SetupVNCServer(const VNC_SERVER_SETTINGS& settings) {
    std::lock_guard<std::mutex> g(gTaskLock);
    // The thread stays joinable even after its function has returned, for example when listening
    // failed. A new start therefore needs StopVNCServer first.
    if (gTask.joinable()) return 0;
    if (!gWake) gWake = std::make_unique<net::WakeEvent>();
    // A signal left from an earlier stop would end the new task at its first poll.
    gWake->Drain();
    // Must be set before the thread exists, or its loop could see false and finish at once.
    runVNCServer.store(true);
    // Layers hand over their thumbnails for as long as the server runs.
    WantLayerThumbnails(true);
    // Started last: a task that fails to listen withdraws the thumbnail request, and that must
    // come after the request was made.
    gTask = std::thread(openVNCServerThread, settings);
    return 0;
}

// Must not be called from the server task, which would then join itself, nor with gRecordLock
// held, since the task may need that lock to finish. Calling it with no task started does nothing.
void StopVNCServer() {
    std::lock_guard<std::mutex> g(gTaskLock);
    if (!gTask.joinable()) return;
    // Cleared before the signal, so that a loop woken by it already finds the flag false.
    runVNCServer.store(false);
    if (gWake) gWake->Signal();
    gTask.join();
    gPort.store(0);
}

int32_t GetVNCServerPort() { return gPort.load(); }

// Called from the server task for nearly every step of a connection, so the panel shows just the
// latest line. The lock is released before printing, and a slow standard output does not hold up
// the main thread's drawing.
void debugVNCServer(const std::string& line) {
    std::call_once(gDebugOnce, [] {
        uint8_t flag = 0;
        gDebugToStdout = GetBooleanPreferences(kPrefsFixedSettings, "debug_vnc", &flag) && flag;
    });
    {
        std::lock_guard<std::mutex> g(gRecordLock);
        std::snprintf(TheVNCServerRemotes.lastMessage, sizeof TheVNCServerRemotes.lastMessage, "%s", line.c_str());
        TheVNCServerRemotes.redraw = 1;
    }
    if (gDebugToStdout) {
        char when[64];
        GetDateTimeStringNowMP(when, 3);
        std::printf("VNC %s %s\n", when, line.c_str());
    }
}

// Called by the server task when a viewer has been given new updates. The time is taken before the
// lock, and a null kind is stored as empty text.
void LogVNCServerConnection(const char* kind, uint32_t address) {
    ENCODED_SMPTE_FRAME now{};
    GetTimeOfDay(&now);
    std::lock_guard<std::mutex> g(gRecordLock);
    std::snprintf(TheVNCServerRemotes.kind, sizeof TheVNCServerRemotes.kind, "%s", kind ? kind : "");
    TheVNCServerRemotes.clientAddress = address;
    ++TheVNCServerRemotes.connectionCount;
    TheVNCServerRemotes.connectionTime = now;
    TheVNCServerRemotes.redraw = 1;
}

// Answers a copy made under the lock, so callers can draw from one consistent state while the
// server task goes on writing.
ONE_VNC_REMOTE GetVNCServerRecord() {
    std::lock_guard<std::mutex> g(gRecordLock);
    return TheVNCServerRemotes;
}

void ResetVNCServerForTests() {
    // Comes first because the server task uses vncImageBuffer without a lock; the buffer may be
    // reset only once the task is joined. It must also come before gRecordLock is taken below.
    StopVNCServer();
    gPanelOpen = false;
    if (VNCWindowDef.dialog) WDDisposeWindow(&VNCWindowDef);
    gPanel.ResetWindow();
    currentEdit = 0;
    if (gService) {
        BonjourOutOff(gService);
        gService = nullptr;
    }
    std::lock_guard<std::mutex> g(gRecordLock);
    TheVNCServerRemotes = ONE_VNC_REMOTE{};
    numVNC = 0;
    vncImageBuffer = vnc::VNC_FRAMEBUFFER{};
}

namespace vnc {

char* Remote2DeviceString(THE_SEQ_CUE*, char* text) {
    // Its own name: sharing the web remote's would make the two one entry of the device lists.
    if (text) std::strcpy(text, "vnc server");
    return text;
}

// Works from a copy of the instance count, so gRecordLock is free again before the preferences are
// used or the task is joined.
short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    int16_t n = 0;
    {
        std::lock_guard<std::mutex> g(gRecordLock);
        n = numVNC;
    }
    switch (message) {
    case kDeviceMsgLoadSettings:
        for (int16_t i = 0; i < n; ++i) {
            int16_t flags = 0;
            if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "vncserver/remoteFlags", i, 2, &flags)) {
                // Locked only for the store, after the preference has been read. A missing
                // preference leaves the flags as they are.
                std::lock_guard<std::mutex> g(gRecordLock);
                TheVNCServerRemotes.remoteFlags = flags;
            }
        }
        return 0;
    case kDeviceMsgShutDown:
        gPanelOpen = false;
        if (gService) {
            BonjourOutOff(gService);
            gService = nullptr;
        }
        // The task is joined before anything it reads goes away.
        StopVNCServer();
        // Shut-down also saves the flags. The status record is a global and is still there after
        // the task has ended.
        [[fallthrough]];
    case kDeviceMsgSaveSettings:
        for (int16_t i = 0; i < n; ++i) {
            int16_t flags = 0;
            {
                std::lock_guard<std::mutex> g(gRecordLock);
                flags = TheVNCServerRemotes.remoteFlags;
            }
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "vncserver/remoteFlags", i, flags);
        }
        return 0;
    case kDeviceMsgRowHeight: {
        const platform::PictureResource* picture = platform::FindPicture(kVNCServerPanel);
        // The row is as high as the panel's picture, or 90 when the picture is missing or has no
        // height.
        return picture && picture->height > 0 ? picture->height : kVNCPanelDefaultHeight;
    }
    default:
        return 0;
    }
}

short Remote2Messages(short message, Rect* r) {
    if (message != 4 || r == nullptr) return 0;
    const ONE_VNC_REMOTE remote = GetVNCServerRecord();
    char timeText[32];
    // The record is const and the conversion takes a pointer to a changeable value, so it gets its
    // own copy.
    ENCODED_SMPTE_FRAME time = remote.connectionTime;
    ConvertTickCountToTimeCodeString(&time, timeText);
    const uint32_t a = remote.clientAddress;
    char first[160];
    std::snprintf(first, sizeof first, "Connect %d.%d.%d.%d   Time %s   # %ld", (a >> 24) & 255, (a >> 16) & 255,
                  (a >> 8) & 255, a & 255, timeText, static_cast<long>(remote.connectionCount));
    char third[600];
    std::snprintf(third, sizeof third, "%s", remote.lastMessage);
    // Changes the text in place just before drawing. The 600 byte copy holds the whole 516 byte
    // message, so nothing more is cut off.
    BlankNonAsciiChars(third);
    DrawServerPanelLines(r, first, remote.kind, third);
    return 0;
}

short Remote2Status(short message, Rect* r) {
    if (message == 1) {
        OpenUpOrvws("");
        return 0;
    }
    if (message != 4 || r == nullptr) return 0;
    char text[160];
    const int32_t port = GetVNCServerPort();
    if (port > 0) {
        std::snprintf(text, sizeof text, "Waiting for connections to %s Port %d (http)", Dotted(gBoundAddress.load()).c_str(),
                      port);
    } else {
        std::snprintf(text, sizeof text, "VNC server not running");
    }
    DrawServerPanelStatus(r, text);
    return 0;
}

// Answers 1 when the pane was redrawn, 0 when the instance is out of range or nothing has changed
// since the last pass.
short UpdateDisplayed(WINDOWDEF* wd, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    if (instance < 0 || instance >= numVNC) return 0;
    {
        std::lock_guard<std::mutex> g(gRecordLock);
        if (!TheVNCServerRemotes.redraw) return 0;
        // Cleared before drawing, not after. A message that arrives while the pane is being drawn
        // sets the flag again and is picked up by the next pass.
        TheVNCServerRemotes.redraw = 0;
    }
    const short saved = currentEdit;
    // The pane is drawn with this instance as the current one, and the earlier choice is put back
    // afterwards.
    currentEdit = instance;
    WDRedrawWindowItem(wd ? wd : &VNCWindowDef, 2, 1);
    currentEdit = saved;
    return 1;
}

void VNCServerPanelIdle(short) {
    // While the panel is closed the redraw flag stays set, so the first pass after it opens draws
    // the latest state.
    if (!gPanelOpen) return;
    for (short i = 0; i < numVNC; ++i) vnc::UpdateDisplayed(&VNCWindowDef, nullptr, nullptr, i, 0);
}

}  // namespace vnc

}  // namespace orv
