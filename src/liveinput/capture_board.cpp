/*
 * Runs capture boards from opening to release, with one record per board in sApp that the event
 * side and the idle side share. SG_Phoenix_Init loads the chosen configuration, sizes the images
 * and starts acquisition; EventCallback then copies frames through GrabImageFromPhoenix, and
 * SG_Phoenix_Idle passes the newest one on through UploadImageToTexture. Atomic flags and counters
 * signal between the two sides, while imageLock guards the pixels. The PHX_ functions here answer
 * for boards held in memory, using a handle that is the board number plus one. A configuration
 * chosen by menu or preferences takes effect at the next SG_Phoenix_Init.
 */
#include "liveinput/capture_board.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/folders.h"
#include "core/prefs.h"
#include "core/util.h"
#include "liveinput/frame_grabber.h"
#include "liveinput/hardware_probe.h"
#include "liveinput/render_timers.h"
#include "liveinput/video_input.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Menus.h"

namespace orv {

// Row order is menu order, and PHXSourceTypeMenu uses the chosen item's position as an index into
// this table. Rows with an empty file are separators; they share id 0 with the first row, so an id
// alone does not identify a row. The first row is also the fallback for unknown ids.
const std::array<PHOENIX_CONFIG, 19> phoenixConfig = {{
    {0, "sdipal.pcf", "PAL 720x576 sdi", 0},
    {5, "sdintsc.pcf", "NTSC 720x486 sdi", 0},
    {15, "hdsdi720p.pcf", "1280x720 hdsdi", 0},
    {10, "hdsdi1920.pcf", "1920x1080 hdsdi", 0},
    {0, "", "(-", 0},
    {40, "hdsdi720p.pcf", "1280x720 hdsdi half frame rate", 2},
    {41, "hdsdi1920.pcf", "1920x1080 hdsdi half frame rate", 2},
    {0, "", "(-", 0},
    {1, "sdipal1field.pcf", "PAL 720x576 sdi - 1 field", 0},
    {6, "sdintsc1field.pcf", "NTSC 720x486 sdi- 1 field", 0},
    {11, "hdsdi1920_1field.pcf", "1920x1080 hdsdi - 1 field", 0},
    {0, "", "(-", 0},
    {25, "sdipalPsF.pcf", "PAL 720x576 sdi PsF - prog seg frame ", 0},
    {26, "sdintscPsF.pcf", "NTSC 720x486 sdi PsF - prog seg frame ", 0},
    {27, "hdsdi1920pPsF.pcf", "1920x1080 hdsdi PsF - prog seg frame ", 0},
    {0, "", "(-", 0},
    {20, "sdipal_split.pcf", "PAL 720x576 sdi - split field - 50Hz", 0},
    {21, "sdintsc_split.pcf", "NTSC 720x486 sdi - split field - 60Hz", 0},
    {22, "hdsdi1920_split.pcf", "1920x1080 hdsdi - split field - 50 60Hz", 0},
}};

namespace {

// Indexed by board number. PHX_CameraConfigLoad searches the same table to get the number back, so
// both sides must add the same bits: board 2 is 0xC0010012, passed as 0xC0014412.
constexpr std::array<uint32_t, 14> kBoardSelectors = {0xC0010011, 0xC0010021, 0xC0010012, 0xC0010022, 0xC0010013,
                                                      0xC0010023, 0xC0010014, 0xC0010024, 0xC0010015, 0xC0010025,
                                                      0xC0010016, 0xC0010026, 0xC0010017, 0xC0010027};
// 4,147,200 bytes, the largest picture at two bytes a pixel. Images get this size whatever the
// configuration, and each copy is capped to it.
constexpr size_t kMainImageBytes = 1920u * 1080u * 2u;

std::array<tMyApp, kMaxPhoenixBoards> sApp;

bool ValidBoard(int32_t b) { return b >= 0 && b < kMaxPhoenixBoards; }

void Print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// ---- The scripted board ------------------------------------------------------------------------
struct SCRIPTED_PHX_BOARD {
    bool open = false;
    // Works once: the next PHX_AcquireStart clears it. Loading a configuration leaves it alone, so
    // it can be set before the board is opened.
    bool failNextStart = false;
    int32_t width = 720, height = 576;
    uint32_t captureFormat = 0xC0020600;
    std::vector<uint8_t> frame;
};
std::array<SCRIPTED_PHX_BOARD, kMaxPhoenixBoards> gScripted;

int32_t PHX_CameraConfigLoad(uint32_t* handle, const std::string& path, uint32_t selector) {
    int32_t b = -1;
    for (size_t i = 0; i < kBoardSelectors.size(); ++i)
        if ((kBoardSelectors[i] | 0xC0014400) == selector) b = static_cast<int32_t>(i);
    if (GetBoardLibrary() != BoardLibrary::Scripted || !ValidBoard(b)) return -1;
    SCRIPTED_PHX_BOARD& s = gScripted[static_cast<size_t>(b)];
    // Back to the defaults first, so that a key absent from this file does not keep the value of
    // the previous one.
    s.width = 720, s.height = 576, s.captureFormat = 0xC0020600;
    std::ifstream in(path);
    std::string key;
    // Reads pairs of words. An unknown key is skipped with its value, an out-of-range size is
    // ignored, and a key without a value ends the reading.
    while (in >> key) {
        std::string value;
        if (!(in >> value)) break;
        // Base 0 takes decimal and 0x forms alike: 720 and 0x2D0 give the same width. A leading
        // zero means octal, so 0720 would be 464.
        const long v = std::strtol(value.c_str(), nullptr, 0);
        if (key == "width" && v > 0 && v <= 1920) s.width = static_cast<int32_t>(v);
        else if (key == "height" && v > 0 && v <= 1080) s.height = static_cast<int32_t>(v);
        else if (key == "format") s.captureFormat = static_cast<uint32_t>(v);
    }
    // The default 720 x 576 gives 829,440 zero bytes.
    s.frame.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 2, 0);
    s.open = true;
    *handle = static_cast<uint32_t>(b + 1);
    return 0;
}

// Handle 3 is board 2. Handle 0 becomes -1 and fails the range check, which is why 0 can mean "not
// open" in the records.
SCRIPTED_PHX_BOARD* Scripted(uint32_t handle) {
    const auto b = static_cast<int32_t>(handle) - 1;
    return ValidBoard(b) && gScripted[static_cast<size_t>(b)].open ? &gScripted[static_cast<size_t>(b)] : nullptr;
}

// An unknown parameter answers -1 and leaves the value as it was.
int32_t PHX_ParameterGet(uint32_t handle, uint32_t parameter, uint32_t* value) {
    SCRIPTED_PHX_BOARD* s = Scripted(handle);
    if (!s) return -1;
    switch (parameter) {
    case 0xC0025B00: *value = static_cast<uint32_t>(s->width); return 0;
    case 0xC0026800: *value = static_cast<uint32_t>(s->height); return 0;
    case 0xC0021100: *value = 16; return 0;
    case 0xC0021200: *value = 2; return 0;
    case 0xC0020200: *value = 2; return 0;
    case 0xC0020600: *value = s->captureFormat; return 0;
    default: return -1;
    }
}

int32_t PHX_ParameterSet(uint32_t handle, uint32_t) { return Scripted(handle) ? 0 : -1; }

int32_t PHX_AcquireStart(uint32_t handle) {
    SCRIPTED_PHX_BOARD* s = Scripted(handle);
    if (!s) return -1;
    if (s->failNextStart) {
        s->failNextStart = false;
        return -1;
    }
    return 0;
}

// Lends a pointer into the board's own storage. It holds only until the board is released or
// configured again, so the caller has to copy the pixels.
int32_t PHX_AcquireGetBuffer(uint32_t handle, const uint8_t** frame) {
    SCRIPTED_PHX_BOARD* s = Scripted(handle);
    if (!s) return -1;
    *frame = s->frame.data();
    return 0;
}

int32_t PHX_AcquireRelease(uint32_t handle) { return Scripted(handle) ? 0 : -1; }
int32_t PHX_AcquireAbort(uint32_t handle) { return Scripted(handle) ? 0 : -1; }

// The caller's handle is left as it is; ReleaseBoard sets it to 0.
int32_t PHX_CameraRelease(uint32_t* handle) {
    SCRIPTED_PHX_BOARD* s = Scripted(*handle);
    if (!s) return -1;
    s->open = false;
    s->frame.clear();
    return 0;
}

// Gives the board back to the library and frees its images: a board whose start failed must be
// startable again.
void ReleaseBoard(tMyApp& r) {
    // A record without a handle has nothing to give back, so calling this on a closed board does
    // no harm.
    if (r.cameraHandle == 0) return;
    const int32_t answer = PHX_CameraRelease(&r.cameraHandle);
    std::printf(answer ? "\tPhoenix release %d : Failed to release camera\n" : "\tPhoenix release %d : released camera\n",
                r.board + 1);
    // Cleared even when the release failed, because SG_Phoenix_Init returns early on a record
    // whose handle is not 0.
    r.cameraHandle = 0;
    r.grabEnabled.store(0);
    // Grabbing and uploading use these images under the same lock, so they are not freed in the
    // middle of a copy.
    std::lock_guard lock(r.imageLock);
    for (PHX_FRAME_SLOT& s : r.slots) s = PHX_FRAME_SLOT{};
    r.mainImage.clear();
    r.mainImage.shrink_to_fit();
}

// Null when the record has no capture record or its channel is out of range. Callers then skip the
// channel's fields but go on with the frame.
MULTI_CHANNEL_INPUT* Channel(tMyApp& r) {
    if (!r.captureRecord || r.channel < 0 || r.channel >= kMaxVideoChannels) return nullptr;
    return &r.captureRecord->channels[r.channel];
}

}  // namespace

const PHOENIX_CONFIG& LookupPhoenixConfigFromID(int32_t id) {
    // The file test passes over separators, which also carry id 0. An id found in no row, such as
    // 7, gives the first row.
    for (const PHOENIX_CONFIG& c : phoenixConfig)
        if (c.id == id && c.file[0]) return c;
    return phoenixConfig[0];
}

// Three capture formats decide the result alone, whatever the channel asks for. With another
// format, bit 0 of the channel's flags chooses between 0x11 and 0.
uint16_t PHXBufferFlags(uint32_t captureFormat, uint16_t channelFlags) {
    if (captureFormat == 0xC0020603 || captureFormat == 0xC0020605 || captureFormat == 0xC0020606) return 0x18;
    return (channelFlags & 1) ? 0x11 : 0;
}

void SG_Phoenix_Init(ONESGINPUTCHANNEL* capture, int32_t channel, int32_t b) {
    const bool scripted = GetBoardLibrary() == BoardLibrary::Scripted;
    if (!ValidBoard(b) || !scripted) {
        std::printf("PHX %d - no capture board library here: input not started\n", b);
        return;
    }
    if (!haveWeGotPhoenixCard() && !scripted) return;
    tMyApp& r = sApp[static_cast<size_t>(b)];
    // A board already open is left running; a new configuration needs SG_Phoenix_ShutDown first.
    if (r.cameraHandle != 0) return;
    r.board = b;
    r.channel = channel;
    r.captureRecord = capture;
    // Stays 0 until the last line, so EventCallback and SG_Phoenix_Idle pass over a half-prepared
    // record.
    r.running.store(0);
    const PHOENIX_CONFIG& config = LookupPhoenixConfigFromID(r.configurationID);
    std::printf("PHX %d - Config %s\n", b, config.file);
    const std::filesystem::path path = std::filesystem::path(ResourcesFolder()) / "pdf for performance tests" / config.file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || path.string().size() > 2047) {
        std::printf("PHX %d - configuration file missing: %s\n", b, path.string().c_str());
        return;
    }
    if (PHX_CameraConfigLoad(&r.cameraHandle, path.string(), kBoardSelectors[static_cast<size_t>(b)] | 0xC0014400) != 0) {
        r.cameraHandle = 0;
        Print("Phoenix Failed to Open Phoenix Board\n");
        return;
    }
    std::printf("Phoenix board opened OK [hCamera = 0x%08x]\n", r.cameraHandle);
    // Problems from here on are collected instead of returned at once, so that an opened board
    // leaves through the single release below.
    bool failed = false;
    uint32_t v = 0;
    if (PHX_ParameterGet(r.cameraHandle, 0xC0025B00, &v) != 0) {
        Print("Phoenix : Failed to get image width\n");
        failed = true;
    } else {
        r.width = static_cast<int32_t>(v);
    }
    if (PHX_ParameterGet(r.cameraHandle, 0xC0026800, &v) != 0) {
        Print("Phoenix : Failed to get image height\n");
        failed = true;
    } else {
        r.height = static_cast<int32_t>(v);
    }
    // These four answers are not checked; a read that fails leaves the record's earlier value and
    // does not stop the start.
    PHX_ParameterGet(r.cameraHandle, 0xC0021100, &r.bitDepth);
    PHX_ParameterGet(r.cameraHandle, 0xC0021200, &r.colourFormat);
    PHX_ParameterGet(r.cameraHandle, 0xC0020200, &r.bufferCount);
    PHX_ParameterGet(r.cameraHandle, 0xC0020600, &r.captureFormat);
    {
        std::lock_guard lock(r.imageLock);
        if (!r.mainImage.empty()) {
            Print("\tPhoenix pbuffer already allocated\n");
        } else {
            Print("\tPhoenix create pbuffer\n");
            r.mainImage.assign(kMainImageBytes, 0);
        }
        // captureMode and tripleBuffering are set as a pair. The grab and the upload both test the
        // two to decide between slots and main image, so a mismatch would leave one side using
        // images the other does not fill.
        if (config.flags & 1) {
            r.tripleBuffering = 1;
            r.captureMode = 10;
            for (PHX_FRAME_SLOT& s : r.slots)
                if (s.image.empty()) {
                    Print("\tPhoenix create pbuffer\n");
                    s.image.assign(kMainImageBytes, 0);
                }
        } else {
            r.tripleBuffering = 0;
            r.captureMode = 0;
        }
    }
    r.halfFrameRate = (config.flags & 2) ? 1 : 0;
    // Starting at 1 makes the first frame of a half-rate input a kept one.
    r.halfRateToggle = 1;
    // Reset together with framesUploaded: the upload compares the two counts to tell whether a
    // frame is new.
    r.framesGrabbed.store(0);
    r.framesUploaded = 0;
    r.framesHandedOver = 0;
    r.newFrameSeen.store(0);
    r.syncLosses.store(0);
    r.fifoOverflows.store(0);
    r.otherEvents.store(0);
    std::printf(r.colourFormat != 1 ? "PhoenixAcquiring %d-bit colour images of size is %d x %d, using %d buffers\n"
                                    : "Phoenix Acquiring %d-bit monochrome images of size is %d x %d, using %d buffers\n",
                static_cast<int>(r.bitDepth), r.width, r.height, static_cast<int>(r.bufferCount));
    // Prints the outcome and remembers a failure, but does not stop: the later steps still run
    // after a bad one.
    const auto step = [&](int32_t answer, const char* bad, const char* good) {
        Print(answer ? bad : good);
        failed = failed || answer != 0;
    };
    step(PHX_ParameterSet(r.cameraHandle, 0xC0024E00), "Phoenix Failed enable DMA interrupts\n", "\tPhoenix enable DMA interrupts\n");
    step(PHX_ParameterSet(r.cameraHandle, 0xC0024E01), "Phoenix Failed to enable global interrupts\n",
         "\tPhoenix enable global interrupts\n");
    step(PHX_ParameterSet(r.cameraHandle, 0xC0027E00), "Phoenix Failed to set event context\n", "Phoenix set event context\n");
    step(PHX_AcquireStart(r.cameraHandle), "Phoenix Failed to start acquisition\n", "Phoenix start acquisition\n");
    if (failed) {
        // A board left open but not running would never be released nor started again.
        ReleaseBoard(r);
        return;
    }
    // Without a usable channel the board runs all the same; only the channel's picture description
    // is not filled in.
    if (MULTI_CHANNEL_INPUT* c = Channel(r)) {
        c->setUp = 1;
        c->width = c->sourceWidth = static_cast<int16_t>(r.width);
        c->height = c->sourceHeight = static_cast<int16_t>(r.height);
        c->pixelFormat = kPixelFormatYUVS;
    }
    // Set last, once sizes, images and counters are ready, because this is what lets events and
    // the idle pass in.
    r.running.store(1);
}

void EventCallback(uint32_t, uint32_t flags, tMyApp* r) {
    if (!r || !r->running.load()) return;
    // Bit 1 decides between a frame and an other event; the two tests at the end apply to both.
    // Flags 6 grab a frame and count a FIFO overflow, while 0x1000 alone counts as a sync loss and
    // as an other event.
    if (flags & 2) {
        r->newFrameSeen.store(1);
        // grabEnabled is set by the first idle pass after a start, so frames arriving earlier are
        // noted but not fetched.
        if (r->cameraHandle != 0 && r->grabEnabled.load()) {
            // One timer number per board: 139 for board 0 up to 144 for board 5.
            const auto timer = static_cast<int16_t>(139 + r->board);
            glPerformance(1, timer);
            glPerformance(0, timer);
            // The toggle runs 1, 0, 1, 0, so frames 1, 3, 5 are kept and 2, 4, 6 are marked as
            // skipped.
            if (r->halfFrameRate) {
                r->grabThisFrame.store(r->halfRateToggle == 1 ? 1 : 0);
                r->halfRateToggle = r->halfRateToggle == 1 ? 0 : 1;
            } else {
                r->grabThisFrame.store(1);
            }
            GrabImageFromPhoenix(r);
        }
    } else {
        r->otherEvents.fetch_add(1);
    }
    if (flags & (1u << 12)) r->syncLosses.fetch_add(1);
    if (flags & 4) r->fifoOverflows.fetch_add(1);
}

int32_t GrabImageFromPhoenix(tMyApp* r) {
    if (!r) return -1;
    // SG_Phoenix_ShutDown waits for this to return to 0, so no path may leave between here and the
    // end of the function.
    r->grabbing.store(1);
    int32_t status = 0;
    const uint8_t* frame = nullptr;
    // No return on failure: frame stays null, which skips the copy, and the buffer release below
    // is still called.
    if (PHX_AcquireGetBuffer(r->cameraHandle, &frame) != 0) {
        Print("\nredraw : Failed to get buffer\n");
        status = -1222;
    }
    {
        // Keeps the copy apart from UploadImageToTexture, which reads the same images.
        std::lock_guard lock(r->imageLock);
        if (!r->mainImage.empty() && frame) {
            PHX_FRAME_SLOT& slot = r->slots[static_cast<size_t>(r->currentSlot)];
            slot.arrival = MicrosecondCounterNow();
            slot.frameAddress = frame;
            const size_t bytes = std::min(kMainImageBytes, static_cast<size_t>(r->width) * static_cast<size_t>(r->height) * 2);
            if (r->captureMode == 0 || !r->tripleBuffering) {
                // A frame skipped by half rate leaves the main image alone, yet it is still
                // counted below as grabbed.
                if (r->grabThisFrame.load()) std::memcpy(r->mainImage.data(), frame, bytes);
            } else if (!slot.image.empty()) {
                std::memcpy(slot.image.data(), frame, bytes);
            }
            r->framesGrabbed.fetch_add(1);
            // Goes 0, 1, 2, 0, so the oldest of the three frames is the one overwritten next. It
            // also moves on when only the main image is used.
            r->currentSlot = (r->currentSlot + 1) % 3;
        }
    }
    if (PHX_AcquireRelease(r->cameraHandle) != 0) {
        Print("\nredraw : Failed to release buffer\n");
        // Replaces a -1222 from above: when both calls fail, the caller sees only -1223.
        status = -1223;
    }
    r->grabbing.store(0);
    return status;
}

int32_t UploadImageToTexture(tMyApp* r) {
    if (!r) return 0;
    std::lock_guard lock(r->imageLock);
    // Read under the lock, and the grab raises it under the lock too, so the count matches the
    // pixels found here.
    const uint32_t grabbed = r->framesGrabbed.load();
    if (r->mainImage.empty() || r->framesUploaded == grabbed) return 0;
    const size_t bytes = std::min(kMainImageBytes, static_cast<size_t>(r->width) * static_cast<size_t>(r->height) * 2);
    if (r->captureMode == 10 && r->tripleBuffering) {
        // Picks the latest arrival: times 300, 100, 200 choose slot 0. On equal times the lower
        // slot wins.
        size_t newest = 0;
        for (size_t i = 1; i < r->slots.size(); ++i)
            if (r->slots[i].arrival > r->slots[newest].arrival) newest = i;
        PHX_FRAME_SLOT& s = r->slots[newest];
        if (!s.image.empty()) std::memcpy(r->mainImage.data(), s.image.data(), bytes);
        s.copied = MicrosecondCounterNow();
    }
    // Takes over the count instead of adding one, so three grabs between two idle passes lead to a
    // single upload.
    r->framesUploaded = grabbed;
    MULTI_CHANNEL_INPUT* c = Channel(*r);
    uint16_t channelFlags = 0;
    if (c) {
        // Goes up once per upload, also when the frame is a skipped half-rate one that is not
        // handed over below.
        ++c->frameCount;
        c->width = static_cast<int16_t>(r->width);
        c->height = static_cast<int16_t>(r->height);
        channelFlags = c->bufferFlags;
    }
    const uint16_t flags = PHXBufferFlags(r->captureFormat, channelFlags);
    // With half rate, a latest frame marked as skipped is not handed over, and the buffer set
    // earlier is not replaced.
    if (r->grabThisFrame.load()) {
        r->lastHandOverFlags = static_cast<uint16_t>(flags | kBufferRawPixels);
        SetUppBufferMultiChanVideoInputTexture(static_cast<int16_t>(r->channel), r->mainImage.data(), kPixelFormatYUVS,
                                               static_cast<int16_t>(r->width), static_cast<int16_t>(r->height),
                                               r->lastHandOverFlags);
        ++r->framesHandedOver;
    }
    return 0;
}

int32_t SG_Phoenix_Idle() {
    for (tMyApp& r : sApp) {
        if (r.cameraHandle == 0 || !r.running.load()) continue;
        // This is what opens the grab in EventCallback; ReleaseBoard closes it again.
        r.grabEnabled.store(1);
        // The flag is not cleared here. It only says that a first frame has come since the start;
        // the comparison of counts in UploadImageToTexture finds the new ones.
        if (r.newFrameSeen.load()) UploadImageToTexture(&r);
    }
    return 6;
}

void SG_Phoenix_ShutDown() {
    for (tMyApp& r : sApp) {
        if (r.cameraHandle == 0 || !r.running.load()) continue;
        std::printf("Phoenix %d shutdown : start\n", r.board + 1);
        // The order matters: with running at 0 further events are dropped, then a grab in progress
        // is waited for, and only then is acquisition aborted and the images freed. Freeing
        // earlier could take the frame from under a copy.
        r.running.store(0);
        while (r.grabbing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int32_t answer = PHX_AcquireAbort(r.cameraHandle);
        std::printf(answer ? "\tPhoenix quit %d : Failed to abort acquisition\n" : "\tPhoenix quit %d : abort acquisition\n",
                    r.board + 1);
        ReleaseBoard(r);
    }
}

// Names the chosen configuration whether or not the board is open; an unknown id shows the first
// row's text.
const char* GetPHXTypeName(int32_t b) {
    return ValidBoard(b) ? LookupPhoenixConfigFromID(sApp[static_cast<size_t>(b)].configurationID).menuText : "N/A";
}

// The text must have room for 256 bytes and be a terminated string on entry: with no sync loss it
// is not rewritten, and the overflow part is appended to what is there. With 3 losses and 2
// overflows it reads "SYNC LOSS - 3FIFO OVERFLOW - 2".
char* GetPHXError_s(int32_t b, char* text) {
    if (!text || !ValidBoard(b)) return text;
    const tMyApp& r = sApp[static_cast<size_t>(b)];
    if (r.syncLosses.load()) std::snprintf(text, 256, "SYNC LOSS - %u", r.syncLosses.load());
    if (r.fifoOverflows.load()) {
        const size_t used = std::strlen(text);
        if (used < 255) std::snprintf(text + used, 256 - used, "FIFO OVERFLOW - %u", r.fifoOverflows.load());
    }
    return text;
}

// Has to run before SG_Phoenix_Init for a stored configuration to count, since the start looks up
// configurationID.
void GetPhoenixPrefs() {
    for (int32_t b = 0; b < kMaxPhoenixBoards; ++b) {
        tMyApp& r = sApp[static_cast<size_t>(b)];
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "PHX/PHXInputTypeID", b, 4, &r.configurationID);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "PHX/captureMode", b, 4, &r.captureMode);
    }
}

// Uses the same keys and board index as GetPhoenixPrefs; change them in both or stored choices are
// no longer found.
void SavePhoenixPrefs() {
    for (int32_t b = 0; b < kMaxPhoenixBoards; ++b) {
        const tMyApp& r = sApp[static_cast<size_t>(b)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "PHX/PHXInputTypeID", b, r.configurationID);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "PHX/captureMode", b, r.captureMode);
    }
}

// Answers 1 when a configuration was picked, even the current one again, and 0 otherwise. Only the
// record's id changes; a running board keeps its old configuration until it is shut down and
// started again.
int16_t PHXSourceTypeMenu(const Rect* rect, int32_t b) {
    if (!ValidBoard(b) || !platform::ToolboxStarted()) return 0;
    tMyApp& r = sApp[static_cast<size_t>(b)];
    platform::PortSaver keep;
    platform::SetCurrentPort(nullptr);
    MenuHandle menu = platform::NewMenu(2400, "");
    if (!menu) return 0;
    short current = 0;
    // Separators are added as items too, which keeps item positions equal to table indexes.
    for (size_t i = 0; i < phoenixConfig.size(); ++i) {
        const PHOENIX_CONFIG& c = phoenixConfig[i];
        const bool separator = std::strcmp(c.menuText, "(-") == 0;
        const bool ticked = !separator && c.id == r.configurationID;
        AppendCMenuWithRefCon(separator ? kAppendDisabled : kAppendLiteral, menu, separator ? "-" : c.menuText, c.id,
                              ticked ? 1 : 0);
        // If no row matches the id, current stays 0 and the menu starts from the first row.
        if (ticked) current = static_cast<short>(i);
    }
    // Without a rectangle the menu is placed at the mouse, using an empty rectangle at that point.
    Rect at = rect ? *rect : [] {
        const platform::TbPoint m = platform::MouseGlobal();
        return platform::MakeRect(m.h, m.v, m.h, m.v);
    }();
    short value = current;
    int16_t chosen = 0;
    // The value indexes the table, so its range is checked first, and a separator is refused
    // because its id 0 would select the PAL row.
    if (EditSimpleMenuFromHandle(menu, &value, &at) != 0 && value >= 0 && value < static_cast<short>(phoenixConfig.size()) &&
        std::strcmp(phoenixConfig[static_cast<size_t>(value)].menuText, "(-") != 0) {
        r.configurationID = phoenixConfig[static_cast<size_t>(value)].id;
        chosen = 1;
    }
    platform::DisposeMenu(menu);
    return chosen;
}

tMyApp* GetPHXBoard(int32_t b) { return ValidBoard(b) ? &sApp[static_cast<size_t>(b)] : nullptr; }

// The pointer is writable: what is put there is what the next grab copies. It is good until the
// board is released or configured again. When null is returned, bytes is not touched.
uint8_t* PHXScriptedFrame(int32_t b, size_t* bytes) {
    if (!ValidBoard(b) || !gScripted[static_cast<size_t>(b)].open) return nullptr;
    if (bytes) *bytes = gScripted[static_cast<size_t>(b)].frame.size();
    return gScripted[static_cast<size_t>(b)].frame.data();
}

// Runs the callback on the calling thread, so any grab it causes is finished on return.
void PHXScriptedEvent(int32_t b, uint32_t flags) {
    if (!ValidBoard(b) || !gScripted[static_cast<size_t>(b)].open) return;
    tMyApp& r = sApp[static_cast<size_t>(b)];
    EventCallback(r.cameraHandle, flags, &r);
}

void PHXScriptedFailNextStart(int32_t b) {
    if (ValidBoard(b)) gScripted[static_cast<size_t>(b)].failNextStart = true;
}

// The records are released while the scripted boards are still open; clearing gScripted first
// would make every release of an open board answer a failure.
void ResetCaptureBoardsForTest() {
    for (tMyApp& r : sApp) {
        r.running.store(0);
        ReleaseBoard(r);
        r.configurationID = 0;
        r.captureMode = 0;
        r.captureRecord = nullptr;
        r.syncLosses.store(0);
        r.fifoOverflows.store(0);
    }
    for (auto& s : gScripted) s = SCRIPTED_PHX_BOARD{};
}

}  // namespace orv
