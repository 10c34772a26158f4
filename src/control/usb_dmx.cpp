/*
 * Reads DMX input from two kinds of USB device, the OIB box and the Peperoni widget, and hands it
 * to the renderer and the HUD. loadOIBBootDriver picks a transport and registers Arrived and Left,
 * which load firmware into a box in boot form and keep ready devices in gBox and gWidget. The
 * thread started by InitialiseOIB polls that transport, asks both devices for a frame and stores
 * the result. LatchUSBDMXFrames then copies the frames for rendering, while Update compares them
 * with the previous copy to mark changed channels. Device pointers are guarded by gDriverLock,
 * incoming frames by gFrameLock and the HUD copies by gHudLock, which is taken before gFrameLock.
 */
#include "control/usb_dmx.h"

#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "control/oib_panel.h"
#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "platform/threads/threads.h"

namespace orv {

namespace usb = platform::usb;
using Clock = std::chrono::steady_clock;

namespace {

// Number of Update calls for which a channel still counts as changed after its value last moved.
constexpr int kCountdown = 20;
constexpr int kHotplugEvery = 45;  // read cycles between two looks for arriving boxes (about 1 s)

// ---- Driver state ------------------------------------------------------------------------------

std::mutex gDriverLock;  // the transport, the open box and the once-only flags
std::shared_ptr<usb::UsbTransport> gTransport;
// Set by SetOIBTransport and preferred over the preference at the next loadOIBBootDriver;
// ShutdownOIB drops it.
std::shared_ptr<usb::UsbTransport> gInjected;
usb::DevicePtr gBox;  // the runtime box's open interface
bool dmxDriverInitialised = false;
// Atomic, so that it can be asked without gDriverLock. Code that uses the device also tests its
// own copy of the pointer.
std::atomic<bool> haveDMXInterface{false};
// Result of the latest frame request sent to the box, 0 for success. A failed read after a good
// request does not change it.
std::atomic<int> gOIBError{0};
uint8_t gReceive[512] = {};  // read task only: kept between reads, so a short read keeps old bytes
usb::DevicePtr gWidget;     // the widget's open interface
std::atomic<bool> haveDMXPeperoniInterface{false};
uint8_t gWidgetReceive[512] = {};  // read task only

// ---- Frames ------------------------------------------------------------------------------------

struct Frame {
    uint8_t shared[512] = {};  // written by the read task under gFrameLock
    // Whether the latest read gave a frame. The bytes in shared stay as they were when it did not.
    bool sharedHave = false;
    uint8_t latched[512] = {};  // the render task's copy
    std::atomic<bool> have{false};
    // HUD page: previous copy and countdowns (main thread, under gHudLock).
    uint8_t last[512] = {};
    // Countdown for each channel: set to kCountdown on a change, lowered by one in each later
    // Update, and 0 once the channel counts as steady.
    uint8_t mono[512] = {};
    // Copied from shared in one go, so the comparison runs without holding up the read task.
    uint8_t shown[512] = {};
};
std::mutex gFrameLock;
std::mutex gHudLock;
Frame gBoxFrame, gWidgetFrame;

// ---- Read task ---------------------------------------------------------------------------------

std::thread gTask;
std::mutex gTaskLock;
std::condition_variable gTaskWake;
bool gTaskStop = false;
std::atomic<bool> initOIBReadThread{false};
std::atomic<uint64_t> gCycles{0};
std::mutex gTimesLock;
// Start times of the latest 256 read cycles at most, oldest first.
std::vector<Clock::time_point> gTimes;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Device events and their errors: standard output and the start-up log (and its file).
void Say(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // A va_list can be walked only once, and the text is formatted twice, so the console takes the
    // copy and the log the original.
    va_list copy;
    va_copy(copy, ap);
    std::vprintf(format, copy);
    va_end(copy);
    std::fflush(stdout);
    vprintToLog(kLogWrite, kLogStartup, 0, 0, format, ap);
    va_end(ap);
}

// Reads a whole resource file unchanged. An unreadable file gives an empty string, which BootAdded
// takes as missing firmware and LoadScreenPicture as a malformed picture.
std::string ResourceText(const char* name) {
    std::ifstream in(ResourcesFolder() + "/" + name, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads two hexadecimal digits as one byte: "3A" gives 58. The result is -1 past the end of the
// string or on another character, which cannot be mistaken for a byte since those are 0 to 255.
int Hex2(const std::string& s, size_t at) {
    if (at + 2 > s.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + 2; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9') v |= c - '0';
        else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
        else return -1;
    }
    return v;
}

// The start-up picture as RGB; a missing or malformed file gives a blank picture.
std::vector<uint8_t> LoadScreenPicture() {
    // The picture starts out full size and black, so each early return below still hands
    // PackOIBScreenImage as many bytes as it reads.
    std::vector<uint8_t> rgb(static_cast<size_t>(kOIBScreenWidth * kOIBScreenHeight * 3), 0);
    const std::string file = ResourceText("usb/oib_screen.ppm");
    std::istringstream in(file);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    if (magic != "P6" || w != kOIBScreenWidth || h != kOIBScreenHeight || maxval != 255) return rgb;
    // A PPM header ends with exactly one whitespace byte. Skipping more would be wrong, because
    // the first pixel bytes may look like whitespace too.
    in.get();
    const size_t at = static_cast<size_t>(in.tellg());
    // After a failed read tellg gives -1, which becomes a huge offset, so the stream state is
    // tested before the size.
    if (in.fail() || file.size() < at + rgb.size()) return rgb;
    std::memcpy(rgb.data(), file.data() + at, rgb.size());
    return rgb;
}

// ---- Device set-up -----------------------------------------------------------------------------

bool Configure(const usb::DevicePtr& d) {
    const int count = d->ConfigurationCount();
    Say("Number of configurations %d\n", count < 0 ? 0 : count);
    if (count <= 0) return false;
    // SetConfiguration wants the value from the descriptor, not the index, so the first
    // configuration is looked up here. A negative value is an error code.
    const int value = d->ConfigurationValue(0);
    if (value < 0) {
        Say("\tunable to get config descriptor for index %d (err = %08x)\n", 0, static_cast<unsigned>(value));
        return false;
    }
    const int r = d->SetConfiguration(value);
    if (r != 0) {
        Say("\tunable to set configuration to value %d (err=%08x)\n", value, static_cast<unsigned>(r));
        return false;
    }
    return true;
}

int AnchorWrite(const usb::DevicePtr& d, uint16_t address, uint16_t length, const uint8_t* data) {
    return d->ControlWrite(0x40, 0xA0, address, 0, data, length);
}

int DownloadToAnchorDevice(const usb::DevicePtr& d, const std::vector<OIB_FIRMWARE_RECORD>& records) {
    Say("Downloading Boot code \n");
    // The processor is held in reset while its memory is written and released only after the last
    // block; otherwise it would run half-loaded code. An error on the way returns at once, without
    // the release.
    uint8_t reset = 1;
    int r = AnchorWrite(d, kOIBCPUCS, 1, &reset);
    if (r != 0) {
        Say("AnchorWrite reset returned err 0x%x!\n", static_cast<unsigned>(r));
        return r;
    }
    // Stops at the end record, whose type is 1 and which carries no data to write.
    for (size_t i = 0; i < records.size() && records[i].type == 0; ++i) {
        r = AnchorWrite(d, static_cast<uint16_t>(records[i].address), static_cast<uint16_t>(records[i].length),
                        records[i].data);
        if (r != 0) {
            Say("AnchorWrite download %i returned err 0x%x!\n", static_cast<int>(i), static_cast<unsigned>(r));
            return r;
        }
    }
    uint8_t run = 0;
    r = AnchorWrite(d, kOIBCPUCS, 1, &run);
    if (r != 0) Say("AnchorWrite run returned err 0x%x!\n", static_cast<unsigned>(r));
    return r;
}

// Takes a device that has just come: opened and configured. The box's kinds count only in their
// release 0 (`releaseZeroOnly`). False (and the device left closed) when any step fails.
bool OpenWantedDevice(const usb::DevicePtr& d, bool releaseZeroOnly) {
    const usb::UsbDeviceInfo info = d->Info();
    if (releaseZeroOnly && info.release != 0) {
        Say("found device i didn't want (vendor = %d, product = %d)\n", info.vendor, info.product);
        return false;
    }
    Say("found device i did want (vendor = %d, product = %d)\n", info.vendor, info.product);
    const int r = d->Open();
    if (r != 0) {
        Say("unable to open device: %08x\n", static_cast<unsigned>(r));
        return false;
    }
    if (!Configure(d)) {
        Say("unable to configure device: %08x\n", static_cast<unsigned>(usb::kUsbErrorIO));
        // The callers simply return on false, so a device that was opened has to be closed here.
        d->Close();
        return false;
    }
    return true;
}

// Nothing is kept from this visit: once opened, the device is closed on every path. The box
// becomes usable for input only when it arrives under the runtime product number and reaches
// RuntimeAdded.
void BootAdded(const usb::DevicePtr& d) {
    Say("OIB/Vorn Startup device added.\n");
    if (!OpenWantedDevice(d, true)) return;
    std::vector<OIB_FIRMWARE_RECORD> records;
    std::string error;
    const std::string text = ResourceText("usb/oib_firmware.hex");
    if (text.empty()) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "OIB firmware not found: the box stays in its boot form");
        d->Close();
        return;
    }
    if (!ParseOIBFirmware(text, &records, &error)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "OIB firmware file is malformed: %s", error.c_str());
        d->Close();
        return;
    }
    const int r = DownloadToAnchorDevice(d, records);
    if (r != 0) Say("unable to download to device: %08x\n", static_cast<unsigned>(r));
    else Say("download to device: complete %08x\n", 0u);
    d->Close();
}

// Opens the box, resets its screen index, sends the start-up picture, and only then stores it in
// gBox. The read task therefore never sees a box that is still being set up.
void RuntimeAdded(const usb::DevicePtr& d) {
    Say("OIB Runtime device added.\n");
    if (!OpenWantedDevice(d, true)) return;
    Say("configured device: %08x\n", 0u);
    const int endpoints = d->OpenFirstInterface();
    if (endpoints < 0) {
        Say("unable to open interface (%08x)\n", static_cast<unsigned>(endpoints));
        Say("unable to find interfaces on device: %08x\n", static_cast<unsigned>(endpoints));
        d->Close();
        return;
    }
    Say("Interface found.\n");
    Say("Interface has %d endpoints.\n", endpoints);
    static const uint8_t kResetScreen[2] = {36, 0};
    int r = d->BulkWrite(1, kResetScreen, 2);
    if (r == 0) {
        Say("Wrote (%ld bytes) Reset Screen Index\n", 2L);
        const std::vector<uint8_t> rgb = LoadScreenPicture();
        const std::array<uint8_t, kOIBScreenBytes> screen = PackOIBScreenImage(rgb.data());
        r = d->BulkWrite(5, screen.data(), kOIBScreenBytes);
        if (r == 0) Say("Send startup screen image data\n");
    }
    // Reached with the error of either write, since the picture is skipped when the index reset
    // fails. Interface and device are both open by now and are closed in reverse order.
    if (r != 0) {
        Say("unable to do bulk write (%08x)\n", static_cast<unsigned>(r));
        d->CloseInterface();
        Say("unable to find interfaces on device: %08x\n", static_cast<unsigned>(r));
        d->Close();
        return;
    }
    Say("found dmx device: %08x\n", 0u);
    {
        std::lock_guard<std::mutex> g(gDriverLock);
        gBox = d;  // a re-plugged box replaces the one kept before
    }
    // Set after gBox. A reader that copied the pointer just before may still hold null while
    // seeing true, which is why GetUSBDMXDataSync tests both.
    haveDMXInterface.store(true);
}

// Must cover the widget products listed in kMatches, as Arrived and Left ignore any product
// refused here.
bool IsWidgetProduct(uint16_t product) { return product == 3 || product == 8 || product == 1; }

// Unlike the box, the widget is accepted in any release and needs no start-up writes: it is kept
// as soon as its interface opens.
void WidgetAdded(const usb::DevicePtr& d) {
    Say("DMX Peperoni device added.\n");
    if (!OpenWantedDevice(d, false)) return;
    const int endpoints = d->OpenFirstInterface();
    if (endpoints < 0) {
        Say("unable to open interface (%08x)\n", static_cast<unsigned>(endpoints));
        Say("unable to find interfaces on device: %08x\n", static_cast<unsigned>(endpoints));
        d->Close();
        return;
    }
    Say("Interface found.\n");
    Say("Interface has %d endpoints.\n", endpoints);
    {
        std::lock_guard<std::mutex> g(gDriverLock);
        gWidget = d;
    }
    haveDMXPeperoniInterface.store(true);
}

// Product 1 occurs under both vendors, so the vendor has to be tested together with the product.
void Arrived(const usb::DevicePtr& d) {
    const usb::UsbDeviceInfo info = d->Info();
    if (info.vendor == kPeperoniVendor && IsWidgetProduct(info.product)) {
        WidgetAdded(d);
        return;
    }
    if (info.vendor != kOIBVendor) return;
    if (info.product == 4 || info.product == 1) BootAdded(d);
    else if (info.product == kOIBRuntimeProduct) RuntimeAdded(d);
}

void Left(const usb::UsbDeviceInfo& info) {
    if (info.vendor == kPeperoniVendor && IsWidgetProduct(info.product)) {
        Say("DMX peperoni device removed.\n");
        std::lock_guard<std::mutex> g(gDriverLock);
        // A removed device may be of the right kind but not the one in use, so only a matching id
        // drops the stored pointer. The read functions work on their own copy, so a transfer under
        // way does not lose its object.
        if (gWidget && gWidget->Info().id == info.id) {
            haveDMXPeperoniInterface.store(false);
            gWidget.reset();
        }
        return;
    }
    if (info.vendor != kOIBVendor) return;
    if (info.product == 4 || info.product == 1) {
        Say("OIB/Vorn startup device removed.\n");
    } else if (info.product == kOIBRuntimeProduct) {
        Say("OIB/Vorn Runtime device removed.\n");
        std::lock_guard<std::mutex> g(gDriverLock);
        if (gBox && gBox->Info().id == info.id) {
            haveDMXInterface.store(false);
            gBox.reset();
        }
    }
}

// The lock is released before Poll. Arrived and Left take gDriverLock themselves, and a std::mutex
// locked twice by one thread would deadlock.
void PollTransport() {
    std::shared_ptr<usb::UsbTransport> t;
    {
        std::lock_guard<std::mutex> g(gDriverLock);
        t = gTransport;
    }
    if (t) t->Poll();
}

// On a failed read the data is not touched, as the caller's buffer may be unfilled. The last good
// bytes stay and only the flag drops.
void StoreFrame(Frame& f, const uint8_t* data, bool have) {
    std::lock_guard<std::mutex> g(gFrameLock);
    if (have) std::memcpy(f.shared, data, 512);
    f.sharedHave = have;
}

void ReadCycle(uint64_t cycle) {
    {
        std::lock_guard<std::mutex> g(gTimesLock);
        if (gTimes.size() >= 256) gTimes.erase(gTimes.begin());
        gTimes.push_back(Clock::now());
    }
    // Cycle 0 polls at once, so devices already plugged in need not wait for the first 45 cycles
    // to pass.
    if (cycle % kHotplugEvery == 0) PollTransport();
    // One buffer serves both devices. Should the widget read fail, the box's bytes are still in
    // it, but the false flag keeps StoreFrame from copying them.
    uint8_t frame[512];
    StoreFrame(gBoxFrame, frame, GetUSBDMXDataSync(frame) > 0);
    StoreFrame(gWidgetFrame, frame, GetUSBDMXPeperoniData(frame) > 0);
    // Counted after both frames are stored, so whoever sees the new count also finds that cycle's
    // data.
    gCycles.fetch_add(1);
}

void readDMXMPSync() {
    platform::NameCurrentThread("orv-usb-dmx");
    Clock::time_point deadline = Clock::now();
    for (uint64_t cycle = 0;; ++cycle) {
        // The next deadline is built on the previous one, not on the time now, so a slow cycle
        // does not shift the later ones. After an overrun the wait ends at once and cycles follow
        // each other until the schedule is caught up.
        deadline = NextDMXReadDeadline(deadline);
        ReadCycle(cycle);
        std::unique_lock<std::mutex> lock(gTaskLock);
        // True only when a stop is asked for; reaching the deadline gives false and starts the
        // next cycle. The condition also catches a stop set before the wait began.
        if (gTaskWake.wait_until(lock, deadline, [] { return gTaskStop; })) return;
    }
}

// Each call is one countdown step. When a channel goes from 10 to 20 its countdown becomes 20, and
// after 20 further calls without a change it is 0 again. The returned pointer leads to a buffer
// that the next call overwrites.
const uint8_t* Update(Frame& f) {
    std::lock_guard<std::mutex> g(gHudLock);
    if (!f.have.load()) {
        // Without input no channel may show as changed. The previous copy is kept, so when input
        // returns only channels that differ from it are marked.
        std::memset(f.mono, 0, sizeof f.mono);
        return f.latched;
    }
    {
        std::lock_guard<std::mutex> fg(gFrameLock);
        std::memcpy(f.shown, f.shared, 512);
    }
    for (int c = 0; c < 512; ++c) {
        if (f.shown[c] != f.last[c]) {
            f.last[c] = f.shown[c];
            f.mono[c] = kCountdown;
        } else if (f.mono[c] > 0) {
            --f.mono[c];
        }
    }
    return f.shown;
}

// Reports what the latest Update found, so the HUD must keep calling Update for the marks to fade.
// Channels count from 0, and one outside 0 to 511 is never changed.
bool Changed(Frame& f, int channel) {
    if (channel < 0 || channel >= 512) return false;
    std::lock_guard<std::mutex> g(gHudLock);
    return f.mono[channel] != 0;
}

// The scripted transport the setting asks for: its devices come from the script file named by
// "usb/script" (a path, or a name in the application folder), and every transfer is logged.
std::shared_ptr<usb::UsbTransport> MakeScriptedTransportFromSettings() {
    auto scripted = std::make_shared<usb::ScriptedUsb>();
    scripted->SetLogSink(
        [](const std::string& line) { printToLog(kLogWrite, kLogStartup, 0, 0, "USB script: %s", line.c_str()); });
    char path[1024] = {};
    // With no path set, the transport is returned without a script. A script that cannot be read
    // or parsed is only logged, and the transport is returned all the same.
    if (GetCStringPreferences(kPrefsSettings, "usb/script", path, sizeof path) && path[0]) {
        std::string file = path;
        if (file[0] != '/') file = ApplicationFolder() + "/" + file;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in) InitPrintfDEBUG_INIT("USB script %s cannot be read\n", file.c_str());
        else if (!scripted->LoadScript(text.str(), &error))
            InitPrintfDEBUG_INIT("USB script %s: %s\n", file.c_str(), error.c_str());
    }
    return scripted;
}

}  // namespace

// ---- Resources ---------------------------------------------------------------------------------

bool ParseOIBFirmware(const std::string& text, std::vector<OIB_FIRMWARE_RECORD>* records, std::string* error) {
    // The caller gets the full list or an empty one: records are cleared here and again on every
    // failure. The error text is optional and names the line.
    records->clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        records->clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        // The shortest record has 11 characters: the colon, two digits of length, four of address,
        // two of type and two of checksum. Each data byte adds two more.
        if (line[0] != ':' || line.size() < 11) return fail("not a record");
        const int length = Hex2(line, 1);
        const int hi = Hex2(line, 3), lo = Hex2(line, 5), type = Hex2(line, 7);
        if (length < 0 || hi < 0 || lo < 0 || type < 0) return fail("not hexadecimal");
        if (line.size() != static_cast<size_t>(11 + 2 * length)) return fail("wrong length");
        // Tested before the data loop, which writes length bytes into the record's data array.
        if (length > 16) return fail("record longer than 16 bytes");
        OIB_FIRMWARE_RECORD r{};
        r.length = static_cast<uint32_t>(length);
        r.address = static_cast<uint32_t>((hi << 8) | lo);
        int sum = length + hi + lo + type;
        for (int i = 0; i < length; ++i) {
            const int b = Hex2(line, static_cast<size_t>(9 + 2 * i));
            if (b < 0) return fail("not hexadecimal");
            r.data[i] = static_cast<uint8_t>(b);
            sum += b;
        }
        const int check = Hex2(line, static_cast<size_t>(9 + 2 * length));
        // All bytes of a record, checksum included, must add up to a multiple of 256. For
        // ":0100000002FD" that is 1 + 2 + 253 = 256, so it passes.
        if (check < 0 || ((sum + check) & 0xFF) != 0) return fail("bad checksum");
        if (type == 0) {
            records->push_back(r);
        } else if (type == 1) {
            // The end record is stored without length or address, as the mark at which
            // DownloadToAnchorDevice stops. Lines after it are not read.
            r.type = 1;
            r.length = 0;
            r.address = 0;
            records->push_back(r);
            return true;
        } else {
            return fail("unknown record type");
        }
    }
    // A file cut off before its end record is refused as a whole, so the box is not started on
    // part of its code.
    return fail("no end record");
}

// Packs the picture at two bits a pixel, four pixels to a byte, using only the red channel. Bytes
// run down the screen first: byte n covers row n % height and the four columns from 4 * (n /
// height), so byte height + 2 holds columns 4 to 7 of row 2. The input must be a full width *
// height * 3 bytes.
std::array<uint8_t, kOIBScreenBytes> PackOIBScreenImage(const uint8_t* rgb) {
    std::array<uint8_t, kOIBScreenBytes> out{};
    for (int n = 0; n < kOIBScreenBytes; ++n) {
        const int row = n % kOIBScreenHeight;
        const int group = n / kOIBScreenHeight;
        uint8_t b = 0;
        for (int k = 0; k < 4; ++k) {
            const int column = 4 * group + k;
            const uint8_t red = rgb[static_cast<size_t>((row * kOIBScreenWidth + column) * 3)];
            // The top two bits of red give a level from 0 to 3, the leftmost pixel in the highest
            // bits: reds of 255, 128, 64 and 0 give 3, 2, 1, 0 and the byte 0xE4.
            b = static_cast<uint8_t>(b | ((red >> 6) << (6 - 2 * k)));
        }
        out[static_cast<size_t>(n)] = b;
    }
    return out;
}

// ---- Driver ------------------------------------------------------------------------------------

void SetOIBTransport(std::shared_ptr<usb::UsbTransport> transport) {
    // Has no effect on a driver that is already loaded, and has to be repeated after ShutdownOIB.
    std::lock_guard<std::mutex> g(gDriverLock);
    gInjected = std::move(transport);
}

int loadOIBBootDriver() {
    std::shared_ptr<usb::UsbTransport> t;
    {
        std::lock_guard<std::mutex> g(gDriverLock);
        if (dmxDriverInitialised) return 0;
        // Set before the transport is made, so later calls return 0 without another try until
        // ShutdownOIB clears it.
        dmxDriverInitialised = true;
        if (gInjected) {
            t = gInjected;
        } else {
            char kind[64] = "libusb";
            GetCStringPreferences(kPrefsSettings, "usb/transport", kind, sizeof kind);
            // Only the exact word "scripted" selects the script; any other setting means libusb.
            if (std::strcmp(kind, "scripted") == 0) t = MakeScriptedTransportFromSettings();
            else t = usb::MakeLibusbTransport();
        }
        if (!t) {
            Say("ERR: Couldn't create a master IOKit Port(%08x)\n", static_cast<unsigned>(usb::kUsbErrorIO));
            return -1;
        }
        gTransport = t;
    }
    // The box's boot and runtime forms, then the widget's products.
    static constexpr struct {
        long vendor, product;
    } kMatches[] = {{kOIBVendor, 4}, {kOIBVendor, 1}, {kOIBVendor, 5}, {kPeperoniVendor, 3}, {kPeperoniVendor, 8},
                    {kPeperoniVendor, 1}};
    // These pairs are only logged here; Arrived makes the actual choice.
    for (const auto& m : kMatches)
        StartupLogDetail("USB -- Looking for devices matching vendor ID=%ld and product ID=%ld\n", m.vendor, m.product);
    // Called with the lock released, because Arrived and Left take it themselves.
    t->Watch(&Arrived, &Left);
    return 0;
}

void InitialiseOIB() {
    // The exchange lets only the first caller start the thread; further calls do nothing until
    // ShutdownOIB clears the flag.
    if (initOIBReadThread.exchange(true)) return;
    {
        std::lock_guard<std::mutex> g(gTaskLock);
        // Still true after an earlier ShutdownOIB, and a new thread would then end after a single
        // cycle.
        gTaskStop = false;
    }
    gTask = std::thread(&readDMXMPSync);
}

bool IsOIBVornInterfaceOpen() { return haveDMXInterface.load(); }
int GetOIBError() { return gOIBError.load(); }

// Asks the box for a frame and reads the answer; returns 1 when the buffer was filled and 0
// otherwise. The buffer must hold 512 bytes. gReceive has no lock, so calls must not overlap.
int GetUSBDMXDataSync(uint8_t* buffer) {
    usb::DevicePtr box;
    {
        std::lock_guard<std::mutex> g(gDriverLock);
        // The pointer is copied so that the transfers run without the lock, and a slow device does
        // not hold up Arrived or Left.
        box = gBox;
    }
    if (!haveDMXInterface.load() || !box || buffer == nullptr) return 0;
    static const uint8_t kRequest[2] = {5, 0};
    const int r = box->BulkWrite(1, kRequest, 2);
    gOIBError.store(r);
    SetOIBError(static_cast<int16_t>(r));
    if (r != 0) return 0;
    int got = 0;
    // An empty answer counts as no frame, although the transfer itself succeeded.
    if (box->BulkRead(4, gReceive, 512, &got) != 0 || got < 1) return 0;
    std::memcpy(buffer, gReceive, 512);
    return 1;
}

// Works like GetUSBDMXDataSync but returns the number of bytes received. When that is 0 the buffer
// is left untouched, so callers must test for more than 0 before using it.
int GetUSBDMXPeperoniData(uint8_t* buffer) {
    usb::DevicePtr widget;
    {
        std::lock_guard<std::mutex> g(gDriverLock);
        widget = gWidget;
    }
    if (!haveDMXPeperoniInterface.load() || !widget || buffer == nullptr) return 0;
    static const uint8_t kRequest[4] = {1, 3, 0x00, 0x02};
    if (widget->BulkWrite(1, kRequest, 4) != 0) return 0;
    int got = 0;
    if (widget->BulkRead(2, gWidgetReceive, 512, &got) != 0) return 0;
    if (got >= 1) std::memcpy(buffer, gWidgetReceive, 512);
    return got;
}

bool havePepperoniInterface() { return haveDMXPeperoniInterface.load(); }

void CloseDMXPepperoniInterface() {
    std::lock_guard<std::mutex> g(gDriverLock);
    if (!haveDMXPeperoniInterface.load() || !gWidget) return;
    // The interface belongs to the open device, so it is closed first. Pointer and flag are then
    // cleared under the same lock.
    gWidget->CloseInterface();
    gWidget->Close();
    gWidget.reset();
    haveDMXPeperoniInterface.store(false);
}

Clock::time_point NextDMXReadDeadline(Clock::time_point deadline) { return deadline + kDMXReadPeriod; }

uint64_t GetDMXReadCycles() { return gCycles.load(); }

std::vector<Clock::time_point> GetDMXReadCycleTimes() {
    // Returns a copy made under the lock, so the caller can walk it while the read task adds new
    // times.
    std::lock_guard<std::mutex> g(gTimesLock);
    return gTimes;
}

// Runs on the caller's thread, and cycle 0 means the transport is polled every time. The receive
// buffers have no lock, so it must not run beside the read task.
void RunDMXReadCycleForTests() { ReadCycle(0); }

// Call it once for each rendered frame: the latched bytes then stay fixed until the next call,
// whatever the read task stores meanwhile. When input stops, the last bytes remain and only the
// have flag goes false.
void LatchUSBDMXFrames() {
    std::lock_guard<std::mutex> g(gFrameLock);
    for (Frame* f : {&gBoxFrame, &gWidgetFrame}) {
        std::memcpy(f->latched, f->shared, 512);
        f->have.store(f->sharedHave);
    }
}

// Hands out the latched bytes without a lock, so they should be read on the thread that calls
// LatchUSBDMXFrames.
const uint8_t* getDMXOIBpInputData() { return gBoxFrame.latched; }
const uint8_t* getDMXPepperonipInputData() { return gWidgetFrame.latched; }
const uint8_t* getDMXOIBpInputDataUpdate() { return Update(gBoxFrame); }
const uint8_t* getDMXPepperonipInputDataUpdate() { return Update(gWidgetFrame); }
bool GetHasDMXChannelChanged(int channel) { return Changed(gBoxFrame, channel); }
bool GetHasppDMXChannelChanged(int channel) { return Changed(gWidgetFrame, channel); }
bool HaveOIBDMXInput() { return gBoxFrame.have.load(); }
int32_t ReadDMXInput() { return 0; }

// Stops the read task first and clears its data only afterwards, leaving everything ready for
// another loadOIBBootDriver and InitialiseOIB.
void ShutdownOIB() {
    if (initOIBReadThread.load()) {
        {
            std::lock_guard<std::mutex> g(gTaskLock);
            gTaskStop = true;
        }
        // Wakes the task from its timed wait, so the join need not wait for the next deadline.
        gTaskWake.notify_all();
        // The join must come before the clearing below, since a running cycle would store frames
        // and count again. It also frees gTask for the next start; assigning to a thread still
        // joinable ends the program.
        if (gTask.joinable()) gTask.join();
        initOIBReadThread.store(false);
    }
    gCycles.store(0);
    {
        std::lock_guard<std::mutex> g(gTimesLock);
        gTimes.clear();
    }
    std::lock_guard<std::mutex> g(gDriverLock);
    gBox.reset();
    gWidget.reset();
    haveDMXPeperoniInterface.store(false);
    std::memset(gWidgetReceive, 0, sizeof gWidgetReceive);
    gTransport.reset();
    gInjected.reset();
    dmxDriverInitialised = false;
    haveDMXInterface.store(false);
    gOIBError.store(0);
    // Short reads leave old bytes in place, so without this, values from before the shutdown could
    // show up in the next session.
    std::memset(gReceive, 0, sizeof gReceive);
    std::lock_guard<std::mutex> hg(gHudLock);  // the HUD's update takes the HUD lock, then the frame lock
    std::lock_guard<std::mutex> fg(gFrameLock);
    for (Frame* f : {&gBoxFrame, &gWidgetFrame}) {
        std::memset(f->shared, 0, 512);
        std::memset(f->latched, 0, 512);
        std::memset(f->last, 0, 512);
        std::memset(f->mono, 0, 512);
        std::memset(f->shown, 0, 512);
        f->sharedHave = false;
        f->have.store(false);
    }
}

}  // namespace orv
