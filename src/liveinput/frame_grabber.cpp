/*
 * Runs up to twenty board inputs, each one record in sApp, from opening to the hand-over of
 * captured pictures. LFG4StartChannel opens a board, applies the chosen mode in several steps and
 * lays two images over its buffers; LFG4Idle then starts acquisition and requests grabs, and
 * LFG4EventHandler passes each reported buffer on to the channel's video-input buffer. The LFG_
 * calls are answered by boards in memory, gScripted, indexed by the same input number. The
 * settings the user can change, on flag and type, are loaded at every start and saved at every
 * stop.
 */
#include "liveinput/frame_grabber.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "liveinput/frame_grabber_settings.h"
#include "liveinput/video_input.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Menus.h"

namespace orv {

// The row order matters: the default-size setting and the type menu both use the row position as
// their value. A new row also needs its mode in ModeSize and LFGBufferFlagsForMode, and the clamps
// to row 5 raised.
const std::array<LFG_INPUT_TYPE, 6> theLFGInputTypes = {{
    {0x504C3130, 0x1F093124, kPixelFormatYUVS, kLFGPixelFormatYUV422, "PAL 384x288"},   // 'PL10'
    {0x504C3230, 0x1F092124, kPixelFormatYUVS, kLFGPixelFormatYUV422, "PAL 768x288"},   // 'PL20'
    {0x504C3330, 0x1F094124, kPixelFormatYUVS, kLFGPixelFormatYUV422, "PAL 192x144"},   // 'PL30'
    {0x4E543230, 0x1F097148, kPixelFormatYUVS, kLFGPixelFormatYUV422, "NTSC 320x240"},  // 'NT20'
    // The full-size NTSC mode: the one the frame handler treats as two fields, like full PAL.
    {0x4E543130, 0x1F096148, kPixelFormatYUVS, kLFGPixelFormatYUV422, "NTSC 640x480"},  // 'NT10'
    {0x4E543330, 0x1F098148, kPixelFormatYUVS, kLFGPixelFormatYUV422, "NTSC 160x120"},  // 'NT30'
}};

namespace {

// Lies in the range 0x1F000000 to 0x1F00FFFF that LFG_TMG_ImageSet accepts; a block that never
// went through LFG_Open still holds 0 and is refused there.
constexpr uint32_t kMagic = 0x1F000001;
// The scripted board tells only the trigger request apart and takes every other request as an
// apply.
constexpr uint32_t kRequestApply = 0x1F080001, kRequestTrigger = 0x1F080004;
constexpr uint32_t kErrorParameter = 0x1F020000, kErrorImage = 0x1F010000;

// Indexed by the 0-based input number. The records never move, so a pointer from GetLFGChannel
// stays valid while the program runs, though a start clears what it points at.
std::array<ONE_LFG_CHANNEL, kMaxLFGInputs> sApp;
// -1 leaves the choice to the preferences; any other value is a BoardLibrary cast to int.
std::atomic<int> gLibraryOverride{-1};

// The board memory of the scripted library: two frame buffers back to back per open input.
struct SCRIPTED_LFG_BOARD {
    // Empty until the first apply request sets its size, which is why BoardMemory can answer null
    // for an open board.
    std::vector<uint8_t> memory;
    uint32_t triggers = 0;
    // Scripted events are delivered only while this is set.
    bool acquiring = false;
};
std::array<SCRIPTED_LFG_BOARD, kMaxLFGInputs> gScripted;

// The black picture handed over for the board's no-signal picture, made once.
std::once_flag gBlackOnce;
// Filled once and never resized afterwards, so its address can be handed out for every no-signal
// frame.
std::vector<uint8_t> gBlack;

bool ValidInput(int32_t n) { return n >= 0 && n < kMaxLFGInputs; }

// The picture size of an acquisition mode.
void ModeSize(uint32_t mode, int32_t* w, int32_t* h) {
    switch (mode) {
    case 0x1F093124: *w = 384, *h = 288; return;
    case 0x1F092124: *w = 768, *h = 288; return;
    case 0x1F094124: *w = 192, *h = 144; return;
    case 0x1F097148: *w = 320, *h = 240; return;
    case 0x1F096148: *w = 640, *h = 480; return;
    case 0x1F098148: *w = 160, *h = 120; return;
    // An unlisted mode gets a size instead of an error, so width and height are set on every path.
    default: *w = 384, *h = 288; return;
    }
}

// ---- The library calls, answered by the scripted board ---------------------------------------

int32_t LFG_Open(uint32_t* handle, LFG_PARAMS* block) {
    // Board numbers count from 1 and the tables from 0. Board 1 is entry 0 and gets handle 1,
    // which leaves handle 0 free to mean that nothing is open.
    const int32_t n = block->boardNumber - 1;
    if (GetBoardLibrary() != BoardLibrary::Scripted || !ValidInput(n)) return -1;
    block->magic = kMagic;
    *handle = static_cast<uint32_t>(n + 1);
    // Each open starts with a new board: no memory, no counted triggers, not acquiring.
    gScripted[static_cast<size_t>(n)] = SCRIPTED_LFG_BOARD{};
    return 0;
}

// Besides taking the settings, an apply writes back what follows from the mode: size, pixel
// format, line length. The caller's block is therefore complete only after the call.
int32_t LFG_SetAndGet(uint32_t handle, LFG_PARAMS* block, uint32_t request) {
    const auto n = static_cast<int32_t>(handle) - 1;
    if (!ValidInput(n)) return -1;
    SCRIPTED_LFG_BOARD& board = gScripted[static_cast<size_t>(n)];
    // A trigger returns before the size is worked out, so the grab request of each idle pass
    // leaves block and memory alone.
    if (request == kRequestTrigger) {
        ++board.triggers;
        return 0;
    }
    ModeSize(block->mode, &block->width, &block->height);
    block->pixelFormat = block->requestedPixelFormat;
    // Two bytes a pixel for YUV422, otherwise four: a 384 pixel line takes 768 bytes.
    block->bytesPerLine = block->width * (block->pixelFormat == kLFGPixelFormatYUV422 ? 2 : 4);
    const size_t bytes = static_cast<size_t>(block->bytesPerLine) * static_cast<size_t>(block->height) * 2;
    // Both buffers together: 768 * 288 * 2 = 442368 bytes for 384x288. Memory is replaced only
    // when the size changes, so applying a new brightness keeps the pictures in it, while a new
    // size moves the buffers and zeroes them.
    if (board.memory.size() != bytes) board.memory.assign(bytes, 0);
    return 0;
}

uint8_t* BoardMemory(uint32_t handle) {
    // Handle 0 becomes -1 here and fails ValidInput, so a closed input has no memory.
    const auto n = static_cast<int32_t>(handle) - 1;
    return ValidInput(n) && !gScripted[static_cast<size_t>(n)].memory.empty() ? gScripted[static_cast<size_t>(n)].memory.data()
                                                                                : nullptr;
}

void LFG_AcquisitionStart(uint32_t handle) {
    if (const auto n = static_cast<int32_t>(handle) - 1; ValidInput(n)) gScripted[static_cast<size_t>(n)].acquiring = true;
}
void LFG_AcquisitionStop(uint32_t handle) {
    if (const auto n = static_cast<int32_t>(handle) - 1; ValidInput(n)) gScripted[static_cast<size_t>(n)].acquiring = false;
}
void LFG_Close(uint32_t handle) {
    // Frees the frame buffers; pointers into them must not be used after this.
    if (const auto n = static_cast<int32_t>(handle) - 1; ValidInput(n)) gScripted[static_cast<size_t>(n)] = SCRIPTED_LFG_BOARD{};
}

// The images over the board's frame buffers: image k of input n is the number n * 2 + k + 1;
// its pixels are buffer k of the board's memory.
const uint8_t* ImagePixels(const ONE_LFG_CHANNEL& r, int32_t buffer) {
    uint8_t* base = BoardMemory(r.handle);
    // Image number 0 means LFG_TMG_ImageSet has not succeeded for this buffer. For input 3, buffer
    // 1 is image 3 * 2 + 1 + 1 = 8, and its pixels begin one whole frame into the memory.
    if (!base || r.images[static_cast<size_t>(buffer)] == 0) return nullptr;
    return base + static_cast<size_t>(buffer) * static_cast<size_t>(r.params.bytesPerLine) * static_cast<size_t>(r.params.height);
}

// Turns the 0-based input into the 1-based board number that the error handlers expect.
void ErrProcess(ONE_LFG_CHANNEL& r, const char* function, uint32_t status, const char* message) {
    LFG_ErrorEventHandler(r.input + 1, function, status, message);
}

// Points image `image` at frame buffer b (1 or 2) and fills the buffer with black.
int32_t LFG_TMG_ImageSet(ONE_LFG_CHANNEL& r, int32_t b) {
    if (r.params.magic < 0x1F000000 || r.params.magic > 0x1F00FFFF) {
        ErrProcess(r, "LFG_TMG_ImageSet", kErrorParameter, "Incorrect setting/parameter (failed 'magic number' check)");
        return static_cast<int32_t>(kErrorParameter);
    }
    // Accepts 0x1F0D0002 to 0x1F0D000A except 0x1F0D0004; kLFGPixelFormatYUV422 is within it.
    if (r.params.pixelFormat == 0x1F0D0004 || r.params.pixelFormat < 0x1F0D0002 || r.params.pixelFormat > 0x1F0D000A) {
        ErrProcess(r, "LFG_TMG_ImageSet", kErrorParameter, "");
        return static_cast<int32_t>(kErrorParameter);
    }
    // The memory appears with the first apply request, so LFG_SetAndGet has to run before the
    // images are set.
    uint8_t* base = BoardMemory(r.handle);
    if (b < 1 || b > 2 || base == nullptr) {
        ErrProcess(r, "LFG_TMG_ImageSet", kErrorImage, "Corrupt TMG image");
        return static_cast<int32_t>(kErrorImage);
    }
    r.images[static_cast<size_t>(b - 1)] = r.input * 2 + b;
    const size_t lineBytes = static_cast<size_t>(r.params.bytesPerLine), height = static_cast<size_t>(r.params.height);
    uint8_t* p = base + static_cast<size_t>(b - 1) * lineBytes * height;
    if (r.params.pixelFormat == kLFGPixelFormatYUV422) {
        // Four bytes hold two pixels, each with luma 0 and chroma 0x80, which is black; plain
        // zeros would have the wrong chroma. The length is given as 4 because the literal contains
        // zero bytes.
        for (size_t i = 0; i + 4 <= lineBytes * height; i += 4) std::memcpy(p + i, "\x00\x80\x00\x80", 4);
    } else {
        std::memset(p, 0, lineBytes * height);
    }
    return 0;
}

// The 32-bit word at word position k of a frame of `bytes` bytes, when the frame holds it.
bool WordAt(const uint8_t* frame, size_t bytes, size_t k, uint32_t* word) {
    // Word 10000 needs 40004 bytes. A 160x120 frame has only 38400, so the no-signal test can't
    // succeed in that mode, while 192x144 with 55296 bytes can pass it.
    if ((k + 1) * 4 > bytes) return false;
    std::memcpy(word, frame + k * 4, 4);
    return true;
}

// Leaves typeID alone, so the chosen type survives a restart even when the preferences hold none.
// ResetFrameGrabberForTest clears it separately.
void ClearRecord(ONE_LFG_CHANNEL& r) {
    r.input = r.channel = 0;
    r.open = 0;
    r.inputOn.store(0);
    r.params = LFG_PARAMS{};
    r.paramsPtr = nullptr;
    r.handle = 0;
    r.images = {};
    r.texturePixelFormat = 0;
    r.startStatus = 0;
    r.captureRecord = nullptr;
    r.armed.store(0);
    r.acquiring = 0;
    r.idleCount = 0;
    r.lastTriggerResult = 0;
    r.openResult = 0;
    r.currentBuffer.store(0);
    r.typeRow = 0;
    r.errorText[0] = r.imageErrorText[0] = 0;
    r.lastEvent.store(0);
    r.framesHandedOver.store(0);
}

void ErrorText(bool image, int32_t board, const char* function, uint32_t status, const char* message) {
    char text[256];
    // Null texts are replaced by empty ones, since %s must not get a null pointer, and a long
    // message is cut at 255 characters.
    std::snprintf(text, sizeof text, "%s %d Error %s status %lx - message %s", image ? "TMG" : "LFG", board,
                  function ? function : "", static_cast<unsigned long>(status), message ? message : "");
    LFG_LOG("%s %s\n", GetDateTimeStringNow(3), text);
    // A board number outside 1 to 20 is still logged but has no record to keep the text in.
    if (board >= 1 && board <= kMaxLFGInputs) {
        ONE_LFG_CHANNEL& r = sApp[static_cast<size_t>(board - 1)];
        std::snprintf(image ? r.imageErrorText : r.errorText, sizeof r.errorText, "%s", text);
    }
}

}  // namespace

BoardLibrary GetBoardLibrary() {
    // The test override wins. Without it the preference is read on every call, and any text but
    // "scripted", or no entry, gives None.
    if (const int o = gLibraryOverride.load(); o >= 0) return static_cast<BoardLibrary>(o);
    char text[64] = {};
    if (GetCStringPreferences(kPrefsSettings, "VideoInput/BoardLibrary", text, sizeof text) &&
        std::strcmp(text, "scripted") == 0)
        return BoardLibrary::Scripted;
    return BoardLibrary::None;
}

void SetBoardLibraryForTest(BoardLibrary library) { gLibraryOverride.store(static_cast<int>(library)); }

int32_t LFGTypeRowForID(uint32_t typeID) {
    // Type id 0 stands for no choice made. The setting is clamped because its setter stores any
    // value, and the result is used as a table index.
    if (typeID == 0) return std::clamp(GetLFGDefaultInputSize(), 0, 5);
    for (size_t i = 0; i < theLFGInputTypes.size(); ++i)
        if (theLFGInputTypes[i].typeID == typeID) return static_cast<int32_t>(i);
    return 0;
}

// The two full-size modes carry the extra bit 0x10 on top of the 0x08 the other listed modes have;
// an unlisted mode gets no flags.
uint16_t LFGBufferFlagsForMode(uint32_t mode) {
    switch (mode) {
    case 0x1F092124:
    case 0x1F096148: return 0x18;
    case 0x1F093124:
    case 0x1F094124:
    case 0x1F097148:
    case 0x1F098148: return 0x08;
    default: return 0;
    }
}

// Returns 0 when the input runs and -1 when it can't be opened. The steps depend on each other:
// open gives the handle, the first apply gives size and memory, and only then can images be laid
// over the buffers.
int16_t LFG4StartChannel(ONESGINPUTCHANNEL* capture, int32_t channel, int32_t n) {
    if (n < 0 || n >= GetLFGInputChannelCount()) {
        LFG_LOG("LFG %d: Open NO - no such frame-grabber input (1 to %d)\n", n, GetLFGInputChannelCount());
        return -1;
    }
    if (GetBoardLibrary() == BoardLibrary::None) {
        LFG_LOG("LFG %d: Open NO - no frame-grabber board library here\n", n);
        return -1;
    }
    ONE_LFG_CHANNEL& r = sApp[static_cast<size_t>(n)];
    // A second start changes nothing: the input keeps the channel and capture record of the first
    // one and answers that start's status.
    if (r.open) {
        LFG_LOG("LFG %d: Open NO - Already OPEN %d\n", n, r.openResult);
        return r.startStatus;
    }
    // Clearing has to come before loading, because it also sets the on flag to 0 and would wipe
    // what LFGMessages(3) has just read.
    ClearRecord(r);
    LFGMessages(3);
    r.input = n;
    r.channel = channel;
    r.captureRecord = capture;
    // LFG_Open reads the board number from the block, so it is set first.
    r.params.boardNumber = n + 1;
    r.openResult = LFG_Open(&r.handle, &r.params);
    if (r.openResult != 0) {
        LFG_LOG("LFG %d: Open NO - error %d\n", n, r.openResult);
        r.startStatus = -1;
        return -1;
    }
    r.open = 1;
    r.paramsPtr = &r.params;
    LFG_LOG("LFG %d: Open YES\n", n);
    if (r.handle == 0) return 0;
    r.typeRow = LFGTypeRowForID(r.typeID);
    const LFG_INPUT_TYPE& type = theLFGInputTypes[static_cast<size_t>(r.typeRow)];
    r.params.mode = type.mode;
    r.params.requestedPixelFormat = type.pixelFormat;
    r.texturePixelFormat = type.textureFormat;
    r.params.reserved336 = 2;
    // Allocates the board memory and fills in width, height and line length, which the two image
    // calls below rely on.
    LFG_SetAndGet(r.handle, &r.params, kRequestApply);
    LFG_TMG_ImageSet(r, 1);
    LFG_TMG_ImageSet(r, 2);
    r.params.reserved200 = 3;
    r.params.triggerMode = 1;
    // This apply and the next keep mode and pixel format, so the size stays the same and the
    // buffers keep their black filling.
    LFG_SetAndGet(r.handle, &r.params, kRequestApply);
    r.params.acquisitionEnable = 1;
    LFG_SetAndGet(r.handle, &r.params, kRequestApply);
    LFG_LOG("LFG %d: Using Type %d dwMode 0x%lx lfgPixFormat %s - Size %d x %d\n", n, r.typeRow,
            static_cast<unsigned long>(r.params.mode),
            r.params.requestedPixelFormat == kLFGPixelFormatYUV422 ? "YUV422" : "RGB", r.params.width, r.params.height);
    // An input can run without a capture record; then no channel learns its size. Otherwise the
    // channel takes over the size the board reported, not the one in the type's name.
    if (capture && channel >= 0 && channel < kMaxVideoChannels) {
        MULTI_CHANNEL_INPUT& c = capture->channels[channel];
        c.setUp = 1;
        c.frameGrabberInput = n;
        c.width = c.sourceWidth = static_cast<int16_t>(r.params.width);
        c.height = c.sourceHeight = static_cast<int16_t>(r.params.height);
        c.pixelFormat = kPixelFormatYUVS;
    }
    r.startStatus = 0;
    // A started input is switched on whatever the loaded flag said; the next idle pass starts
    // acquisition.
    r.inputOn.store(1);
    return 0;
}

int32_t LFG4Stop() {
    // Saves the on flags and types before anything is shut down.
    LFGMessages(4);
    for (int32_t n = 0; n < kMaxLFGInputs; ++n) {
        ONE_LFG_CHANNEL& r = sApp[static_cast<size_t>(n)];
        if (!r.open) continue;  // only the inputs that were opened report
        LFG_LOG("LFG %d: Stop (IsOpen=%s)\n", n, r.open ? "YES" : "NO");
        if (r.handle == 0) continue;
        r.open = 0;
        // Disarming comes first, so that events arriving during the shutdown are dropped at the
        // top of LFG4EventHandler.
        r.armed.store(0);
        LFG_AcquisitionStop(r.handle);
        r.acquiring = 0;
        r.params.acquisitionEnable = 0;
        LFG_SetAndGet(r.handle, &r.params, kRequestApply);
        LFG_Close(r.handle);
        // With the image numbers at 0, ImagePixels answers null for this input.
        r.images = {};
        r.handle = 0;
    }
    return 0;
}

void LFGDoStateChanges(ONE_LFG_CHANNEL* r) {
    if (!r) return;
    // The acquiring field remembers what the board was last told, so start and stop are called
    // only on a change and not on every idle pass.
    if (r->inputOn.load() && !r->acquiring) {
        r->acquiring = 1;
        LFG_AcquisitionStart(r->handle);
    } else if (!r->inputOn.load() && r->acquiring) {
        r->acquiring = 0;
        LFG_AcquisitionStop(r->handle);
    }
}

int32_t LFG4Idle(ONESGINPUTCHANNEL*) {
    // Inputs above the count in the settings are not driven here, even when they are open.
    const int32_t count = std::min(GetLFGInputChannelCount(), kMaxLFGInputs);
    for (int32_t n = 0; n < count; ++n) {
        ONE_LFG_CHANNEL& r = sApp[static_cast<size_t>(n)];
        if (!r.open) continue;
        ++r.idleCount;
        LFGDoStateChanges(&r);
        if (r.params.triggerMode == 0) {
            r.armed.store(1);
        } else if (r.params.triggerMode == 1 && r.inputOn.load()) {
            // Arms the input before the request, since the handler ignores events of an input that
            // isn't armed and the answer could come at once.
            r.armed.store(1);
            r.lastTriggerResult = LFG_SetAndGet(r.handle, &r.params, kRequestTrigger);
        }
    }
    return 0;
}

// Bit 0 of the flags reports a frame and bit 12 the buffer it is in: 0x0001 is a frame in buffer
// 0, 0x1001 one in buffer 1. Other events are only noted in lastEvent.
void LFG4EventHandler(uint32_t, uint32_t flags, uint32_t, ONE_LFG_CHANNEL* r) {
    if (!r || r->handle == 0 || !r->armed.load()) return;
    r->lastEvent.store(flags);
    if (!(flags & 1)) return;
    const int32_t buffer = (flags >> 12) & 1;
    r->currentBuffer.store(buffer);
    const uint8_t* pixels = ImagePixels(*r, buffer);
    if (!pixels) return;
    MULTI_CHANNEL_INPUT* c = nullptr;
    if (r->captureRecord && r->channel >= 0 && r->channel < kMaxVideoChannels) c = &r->captureRecord->channels[r->channel];
    // Counted before the on flag is tested, so frameCount also includes frames that are not handed
    // over; framesHandedOver counts just those that are.
    if (c) ++c->frameCount;
    const uint16_t bufferFlags = LFGBufferFlagsForMode(r->params.mode);
    if (!r->inputOn.load()) return;
    int32_t width = r->params.width, height = r->params.height;
    if (GetLFGBlueCutMode()) {
        // The board's no-signal picture: the same word at three places. A frame too small to hold
        // the last of them is never taken for it (the memory beyond is the other buffer's).
        const size_t bytes = static_cast<size_t>(r->params.bytesPerLine) * static_cast<size_t>(height);
        uint32_t a = 0, b = 0, d = 0;
        if (WordAt(pixels, bytes, 100, &a) && WordAt(pixels, bytes, 1000, &b) && WordAt(pixels, bytes, 10000, &d) &&
            a == kLFGNoSignalWord && b == kLFGNoSignalWord && d == kLFGNoSignalWord) {
            // Frame events can come from a library thread, so call_once makes sure that the
            // picture is filled exactly once, even if two inputs need it together.
            std::call_once(gBlackOnce, [] {
                gBlack.resize(768u * 576u * 2u);
                for (size_t i = 0; i < gBlack.size(); i += 4) std::memcpy(&gBlack[i], &kLFGBlackWord, 4);
            });
            pixels = gBlack.data();
            // The size has to change along with the pixels, because gBlack is 768x576 whatever the
            // input's mode is.
            width = 768;
            height = 576;
        }
    }
    SetUppBufferMultiChanVideoInputTexture(static_cast<int16_t>(r->channel), pixels, r->texturePixelFormat,
                                           static_cast<int16_t>(width), static_cast<int16_t>(height),
                                           static_cast<uint16_t>(bufferFlags | kBufferRawPixels));
    r->framesHandedOver.fetch_add(1);
}

void LFG_ErrorEventHandler(int32_t board, const char* function, uint32_t status, const char* message) {
    ErrorText(false, board, function, status, message);
}

void myTMG_ErrorHandlerDefault(int32_t board, const char* function, uint32_t status, const char* message) {
    ErrorText(true, board, function, status, message);
}

// Message 3 loads and message 4 saves the on flag and type of all twenty inputs, keyed by input
// number; other messages do nothing. An input without a stored entry keeps its present value.
int32_t LFGMessages(int16_t message) {
    for (int32_t n = 0; n < kMaxLFGInputs; ++n) {
        ONE_LFG_CHANNEL& r = sApp[static_cast<size_t>(n)];
        if (message == 3) {
            uint8_t on = 0;
            uint32_t id = 0;
            if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/inputOn", n, 1, &on)) r.inputOn.store(on ? 1 : 0);
            if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/LFGInputTypeID", n, 4, &id)) r.typeID = id;
        } else if (message == 4) {
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/inputOn", n, r.inputOn.load());
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LFG/LFGInputTypeID", n, static_cast<int32_t>(r.typeID));
        }
    }
    return 0;
}

const char* GetLFGInitError(int32_t n) { return ValidInput(n) ? sApp[static_cast<size_t>(n)].errorText : nullptr; }
const char* GetTMGInitError(int32_t n) { return ValidInput(n) ? sApp[static_cast<size_t>(n)].imageErrorText : nullptr; }

const char* GetLFGTypeName(int32_t n) {
    if (!ValidInput(n)) return "N/A";
    // typeRow is set when the input starts, so after a menu choice the old name remains until the
    // next start.
    const int32_t row = std::clamp(sApp[static_cast<size_t>(n)].typeRow, 0, 5);
    return theLFGInputTypes[static_cast<size_t>(row)].name;
}

namespace {
ONE_LFG_CHANNEL* OpenInput(int32_t n) {
    return ValidInput(n) && sApp[static_cast<size_t>(n)].open ? &sApp[static_cast<size_t>(n)] : nullptr;
}
int32_t SetPicture(int32_t n, uint8_t LFG_PARAMS::*field, uint32_t value) {
    ONE_LFG_CHANNEL* r = OpenInput(n);
    if (!r) return 0;
    // The callers use 16-bit values and the board 8 bits: 0x8000 becomes 0x80. The limit matters,
    // because 70000 would otherwise wrap to 17 instead of becoming 255.
    r->params.*field = static_cast<uint8_t>(std::min<uint32_t>(value, 65535) >> 8);
    return LFG_SetAndGet(r->handle, &r->params, kRequestApply);
}
uint32_t GetPicture(int32_t n, uint8_t LFG_PARAMS::*field) {
    const ONE_LFG_CHANNEL* r = OpenInput(n);
    // The low byte is lost on the way, so a value set as 65535 reads back as 0xFF00. A closed
    // input reads as 0.
    return r ? static_cast<uint32_t>(r->params.*field) << 8 : 0;
}
}  // namespace

uint32_t GetLFGBrightness(int32_t n) { return GetPicture(n, &LFG_PARAMS::brightness); }
uint32_t GetLFGContrast(int32_t n) { return GetPicture(n, &LFG_PARAMS::contrast); }
uint32_t GetLFGSaturation(int32_t n) { return GetPicture(n, &LFG_PARAMS::saturation); }
int32_t SetLFGBrightness(int32_t n, uint32_t v) { return SetPicture(n, &LFG_PARAMS::brightness, v); }
int32_t SetLFGContrast(int32_t n, uint32_t v) { return SetPicture(n, &LFG_PARAMS::contrast, v); }
int32_t SetLFGSaturation(int32_t n, uint32_t v) { return SetPicture(n, &LFG_PARAMS::saturation, v); }

uint8_t SetLFGInputIsOn(int32_t n, uint8_t on) {
    if (!ValidInput(n)) return 0;
    // Only the flag changes here; the board itself is started or stopped by the next LFG4Idle
    // pass.
    sApp[static_cast<size_t>(n)].inputOn.store(on ? 1 : 0);
    return on ? 1 : 0;
}

uint8_t LFGInputIsOn(int32_t n) { return ValidInput(n) ? sApp[static_cast<size_t>(n)].inputOn.load() : 0; }

// A choice changes typeID only. LFG4Stop saves it and the next LFG4StartChannel turns it into a
// mode, so a running input carries on in its old one.
int16_t LFGSourceTypeMenu(const Rect* rect, int32_t n) {
    if (!ValidInput(n) || !platform::ToolboxStarted()) return 0;
    ONE_LFG_CHANNEL& r = sApp[static_cast<size_t>(n)];
    platform::PortSaver keep;
    platform::SetCurrentPort(nullptr);
    MenuHandle menu = platform::NewMenu(2400, "");
    if (!menu) return 0;
    // When no type matches, as with type id 0, the menu opens at the first row with nothing
    // ticked.
    short current = 0;
    for (size_t i = 0; i < theLFGInputTypes.size(); ++i) {
        const bool ticked = theLFGInputTypes[i].typeID == r.typeID;
        AppendCMenuWithRefCon(kAppendLiteral, menu, theLFGInputTypes[i].name, static_cast<long>(theLFGInputTypes[i].typeID),
                              ticked ? 1 : 0);
        if (ticked) current = static_cast<short>(i);
    }
    Rect at = rect ? *rect : [] {
        const platform::TbPoint m = platform::MouseGlobal();
        return platform::MakeRect(m.h, m.v, m.h, m.v);
    }();
    short value = current;
    int16_t chosen = 0;
    if (EditSimpleMenuFromHandle(menu, &value, &at) != 0 && value >= 0 && value < static_cast<short>(theLFGInputTypes.size())) {
        r.typeID = theLFGInputTypes[static_cast<size_t>(value)].typeID;
        chosen = 1;
    }
    platform::DisposeMenu(menu);
    return chosen;
}

ONE_LFG_CHANNEL* GetLFGChannel(int32_t n) { return ValidInput(n) ? &sApp[static_cast<size_t>(n)] : nullptr; }

uint8_t* LFGScriptedFrameBuffer(int32_t n, int32_t b, size_t* bytes) {
    ONE_LFG_CHANNEL* r = OpenInput(n);
    if (!r || b < 0 || b > 1 || GetBoardLibrary() != BoardLibrary::Scripted) return nullptr;
    uint8_t* base = BoardMemory(r->handle);
    if (!base) return nullptr;
    const size_t one = static_cast<size_t>(r->params.bytesPerLine) * static_cast<size_t>(r->params.height);
    if (bytes) *bytes = one;
    return base + static_cast<size_t>(b) * one;
}

void LFGScriptedEvent(int32_t n, uint32_t flags) {
    // Needs an idle pass after the start: LFG4Idle sets the board acquiring and arms the input,
    // and before that the event is dropped.
    if (ONE_LFG_CHANNEL* r = OpenInput(n); r && GetBoardLibrary() == BoardLibrary::Scripted &&
                                           gScripted[static_cast<size_t>(n)].acquiring)
        LFG4EventHandler(r->handle, flags, 0, r);
}

uint32_t LFGScriptedTriggers(int32_t n) { return ValidInput(n) ? gScripted[static_cast<size_t>(n)].triggers : 0; }

void ResetFrameGrabberForTest() {
    // Only the records are reset; the input count and blue-cut mode have their own reset in the
    // settings.
    for (auto& r : sApp) ClearRecord(r), r.typeID = 0;
    for (auto& b : gScripted) b = SCRIPTED_LFG_BOARD{};
    gLibraryOverride.store(-1);
}

}  // namespace orv
