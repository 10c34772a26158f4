/*
 * Turns MIDI time code quarter frames into a running time for each reader and hands it out raw,
 * converted, or with a zero time subtracted. OpcodeInputParse picks out the byte after an F1,
 * NewParseMTC gathers eight pieces into an assembly, and CheckAssembly compares that with the one
 * before to decide on lock. Once locked, a time is published at pieces 0 and 4 of each set through
 * atomics that the other threads read. Publishing sets validity to 5 and SampleCurrentMTCTimesNOW
 * counts it down, so a stream that stops becomes invalid by itself. Readers cannot be reached
 * until InitOpcodeDevice has stored their count.
 */
#include "devices/midi/midi_panels.h"
#include "devices/midi/mtc_reader.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/prefs.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_cue_rows.h"
#include "sequencer/framework_glue.h"

namespace orv {
namespace {

constexpr long kOutputPortCode = SettingsType("mTcO");
constexpr long kInputPortCode = SettingsType("mTci");
constexpr long kLegacyPortsType = SettingsType("mtcO");
constexpr long kLegacyFlagsType = SettingsType("mtcP");
// Twice kPortImageSize. The record's contents are not used, but another size makes LoadSettings
// report a failure.
constexpr size_t kLegacyPortsSize = 696;
constexpr size_t kLegacyFlagsSize = 44;
constexpr size_t kPortImageSize = 348;
constexpr short kPanelHeight = 60;

// Codes of the capture monitor's time messages.
enum : short {
    kReportTime = 0,
    kReportTimePlusOne = 1,
    kReportOutOfSequence = 2,
    kReportJump = 3,
    kReportJumpLength = 4,
    kReportRepeat = 5,
    kReportSmallJump = 6,
    kReportCurrent = 9
};


// A time published whole to the other threads.
struct SharedTime {
    std::atomic<uint64_t> word{0};
    ENCODED_SMPTE_FRAME Get() const { return UnpackTime(word.load(std::memory_order_acquire)); }
    // The release store pairs with the acquire load in Get: a thread that reads this word also
    // sees what was written before it.
    void Set(const ENCODED_SMPTE_FRAME& t) { word.store(PackTime(t), std::memory_order_release); }
};

struct THETCREADER {
    // Input-thread state: only the quarter-frame step touches these.
    short dataBytePending = 0;
    // The time being put together piece by piece. Its hours field keeps the whole received byte,
    // rate bits included.
    ENCODED_SMPTE_FRAME assembly{};
    ENCODED_SMPTE_FRAME previousAssembly{};
    ENCODED_SMPTE_FRAME current{};  // the input thread's copy of currentTime
    // Kept in the form of the piece bits, 0x00 to 0x70 in steps of 0x10, so it compares directly
    // with the masked data byte.
    short expectedPiece = 0;
    // 2 once piece 0x70 has closed a set, which lets the next piece 0 compare it; 0 after an
    // unlock, until a new set is closed.
    short frameState = 0;
    // Comparisons passed since the last unlock, held at 4. Only at 4 does piece 0x40 advance the
    // time.
    short goodFrames = 0;
    // Published to the other threads.
    SharedTime currentTime;
    SharedTime offsetTime;
    SharedTime sampledTime;
    SharedTime zeroTime;
    // Set when a frame number of 25 or more has been assembled, cleared by Unlock. It is worked
    // out from the frame numbers and is independent of rateCode.
    std::atomic<short> is30{0};
    // 5 after each published time, one less per sample, 0 at once after a jump. Above 0 the time
    // counts as valid.
    std::atomic<short> validity{0};
    // Bits 5 and 6 of the hours byte: 0x61 is hour 1 with rate code 3.
    std::atomic<short> rateCode{0};
    std::atomic<int32_t> lockFlags{0};
    // 0 makes the panel show the received time, 1 the offset time.
    std::atomic<short> showInputTime{0};
    // Changes only when bytes are parsed, so it keeps its last value if the stream just stops.
    // Validity is what runs out then.
    std::atomic<bool> locked{false};
    // Main thread.
    SERIALDEVICE inputPort{};
    SERIALDEVICE outputPort{};
};

std::array<THETCREADER, kMaxMTCReaders> TheTCReader;
std::atomic<short> numOpcode{0};

// The bounds check for every entry point that takes a reader number: null for a negative number or
// one at or past the count. With the count still 0, no reader is found.
THETCREADER* Reader(short n) {
    if (n < 0 || n >= numOpcode.load()) return nullptr;
    return &TheTCReader[static_cast<size_t>(n)];
}

// The time is taken by value, so the pointer handed on refers to a copy that lives only for this
// call.
void Report(ENCODED_SMPTE_FRAME t, short code) { SeqCaptureMTCErrors(&t, code); }

// The received time less the zero time, both in frames (the zero time is kept in ticks).
ENCODED_SMPTE_FRAME OffsetOf(ENCODED_SMPTE_FRAME current, const ENCODED_SMPTE_FRAME& zeroTicks, short rateCode) {
    const short fps = GetFrameFromTimecodeType(rateCode);
    const ENCODED_SMPTE_FRAME zero = ZeroTimeInFrames(zeroTicks, fps);
    ENCODED_SMPTE_FRAME offset{};
    // The bits above the low five hold the rate, not the hour, and must not enter the subtraction.
    current.hours &= 0x1F;
    // The result flag is ignored on purpose of display: a received time earlier than the zero time
    // gives an offset of 0:0:0:0.
    nOpcodeSubtractSmpteTime(&offset, &current, &zero, fps);
    return offset;
}

// Reads r.current, which belongs to the input thread, so it must be called from there.
// SetMTCZeroTime works from the published time instead.
void RecomputeOffset(THETCREADER& r) { r.offsetTime.Set(OffsetOf(r.current, r.zeroTime.Get(), r.rateCode.load())); }

// Validity is stored last, so a thread that sees the fresh 5 also finds the time that goes with
// it. Time and offset are two separate words, and a reader of both may catch them from different
// updates.
void PublishCurrent(THETCREADER& r) {
    r.currentTime.Set(r.current);
    RecomputeOffset(r);
    r.validity.store(5);
}

// Validity is left alone here: after a piece out of sequence the last time stays valid until the
// samples have counted it down. A jump clears it separately.
void Unlock(THETCREADER& r) {
    r.goodFrames = 0;
    r.frameState = 0;
    r.is30.store(0);
    r.locked.store(false);
}

// The comparison at piece 0 of a complete assembly with the one before it.
void CheckAssembly(THETCREADER& r) {
    ENCODED_SMPTE_FRAME d{};
    // Eight quarter frames last two frames, so a steady stream differs by 2 here: 01:00:00:10 is
    // followed by 01:00:00:12.
    SubtractMTC(&d, &r.assembly, &r.previousAssembly);
    // Replaced before the tests, so that after a jump the next set is measured from the new
    // position and lock can build up again there.
    r.previousAssembly = r.assembly;
    if (d.frames < 0 || d.secs != 0 || d.mins != 0 || d.hours != 0) {
        Unlock(r);
        r.validity.store(0);
        Report(r.assembly, kReportJump);
        Report(d, kReportJumpLength);
        return;
    }
    // The same time twice means the source stands still. No time is published, so validity runs
    // down, but goodFrames at 3 lets a single moving set lock again instead of four.
    if (d.frames == 0) {
        Report(r.assembly, kReportRepeat);
        r.goodFrames = 3;
        r.locked.store(false);
        return;
    }
    // A step other than 2 within the same second is reported but still counts as good.
    if (d.frames != 2) Report(d, kReportSmallJump);
    // After an unlock goodFrames starts at 0, so the fourth good comparison in a row is the first
    // to publish.
    if (++r.goodFrames > 3) {
        // Held at 4 because piece 0x40 tests for exactly that value.
        r.goodFrames = 4;
        r.frameState = 2;
        r.locked.store(true);
        const ENCODED_SMPTE_FRAME two{0, 0, 0, 2};
        // The assembled time belongs to the start of its set, and the set took two frames to
        // arrive. A set reading 01:00:00:10 is therefore published as 01:00:00:12.
        AddMTCTime(&r.current, &r.assembly, &two);
        PublishCurrent(r);
        Report(r.current, kReportTime);
    }
}

void LoadSettings() {
    bool failed = false;
    for (short n = 0; n < numOpcode.load(); ++n) {
        THETCREADER& r = TheTCReader[static_cast<size_t>(n)];
        // Whether the output port was found decides between the present settings and the older
        // records. The result for the input port is not looked at.
        const bool found = GetSerialPortFromXML(kOutputPortCode, n, &r.outputPort);
        GetSerialPortFromXML(kInputPortCode, n, &r.inputPort);
        int32_t flags = r.lockFlags.load();
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/lockFlags", n, 4, &flags);
        r.lockFlags.store(flags);
        int16_t show = r.showInputTime.load();
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/showInputTime", n, 2, &show);
        r.showInputTime.store(show);
        ENCODED_SMPTE_FRAME zero = r.zeroTime.Get();
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/hours", n, 2, &zero.hours);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/mins", n, 2, &zero.mins);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/secs", n, 2, &zero.secs);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/frames", n, 2, &zero.frames);
        // The four fields are gathered in a local copy and stored together, so the input thread
        // cannot subtract a half-loaded zero time. The offset follows with the next published
        // time.
        r.zeroTime.Set(zero);
        if (found) {
            CheckForCTBDeviceName(&r.outputPort, &r.inputPort);
            continue;
        }
        // Older settings records: the port images are not read (the ports stay off until
        // chosen); the options word is.
        if (SettingsBlock ports = LoadSettingsResource(kLegacyPortsType, static_cast<short>(2000 + n));
            ports && ports->size() != kLegacyPortsSize)
            failed = true;
        // One record per reader, numbered from 2000: reader 2 has 2002. Its options word replaces
        // the lockFlags read above.
        if (SettingsBlock options = LoadSettingsResource(kLegacyFlagsType, static_cast<short>(2000 + n))) {
            if (options->size() == kLegacyFlagsSize) {
                const uint8_t* b = options->data();
                // Lowest byte first: 01 02 00 00 gives 0x0201. The last byte is widened to
                // unsigned before the shift, since a value of 0x80 or more would reach the sign
                // bit of an int.
                r.lockFlags.store(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
            } else {
                failed = true;
            }
        }
    }
    (void)kPortImageSize;
    // Reported once after the loop, however many readers had a record of the wrong size.
    if (failed) SettingsNotLoaded("Midi Time Code Reader");
}

void SaveSettings() {
    for (short n = 0; n < numOpcode.load(); ++n) {
        THETCREADER& r = TheTCReader[static_cast<size_t>(n)];
        SaveSerialPortToXML(kOutputPortCode, n, &r.outputPort);
        SaveSerialPortToXML(kInputPortCode, n, &r.inputPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/lockFlags", n, r.lockFlags.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/showInputTime", n, r.showInputTime.load());
        const ENCODED_SMPTE_FRAME zero = r.zeroTime.Get();
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/hours", n, zero.hours);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/mins", n, zero.mins);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/secs", n, zero.secs);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mtc/zeroTime/frames", n, zero.frames);
    }
}

// Writes up to 32 bytes, so the caller's buffer must be at least that long. The mask removes the
// rate bits from the hours.
void TimeText(char* out, const ENCODED_SMPTE_FRAME& t) {
    std::snprintf(out, 32, "%.2d:%.2d:%.2d:%.2d", t.hours & 0x1F, t.mins, t.secs, t.frames);
}

}  // namespace

short GetFrameFromTimecodeType(short rateCode) {
    static constexpr short kFps[4] = {24, 25, 30, 30};
    // The mask keeps the index within the table for any input: 4 reads as 0, and -1 as 3.
    return kFps[rateCode & 3];
}

ENCODED_SMPTE_FRAME ZeroTimeInFrames(const ENCODED_SMPTE_FRAME& zero, short fps) {
    // The frame that holds the tick: ticks of 1/120 s, so at 25 fps frame k starts at tick 4.8 k.
    // (Subtracting the ticks as frames made offsets such as 00:00:01:-09.)
    ENCODED_SMPTE_FRAME out = zero;
    // Clamped to one second, which keeps the result below fps: with 120 ticks a second, tick 119
    // at 30 fps gives 29.
    const int ticks = zero.frames < 0 ? 0 : (zero.frames >= kTicksPerSecond ? kTicksPerSecond - 1 : zero.frames);
    // Multiplied before dividing, or the whole-number division would lose the fraction: tick 60 at
    // 25 fps is 1500 / 120, frame 12.
    out.frames = static_cast<int16_t>(ticks * (fps > 0 ? fps : 30) / kTicksPerSecond);
    return out;
}

bool nOpcodeSubtractSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a,
                              const ENCODED_SMPTE_FRAME* b, short fps) {
    // With a null argument nothing is written, unlike the negative case, which clears the result.
    if (result == nullptr || a == nullptr || b == nullptr) return false;
    // Each field borrows at most once from the next, so the inputs must be in range. At 25 fps,
    // 01:00:00:05 less 00:59:59:10 goes -5 to 20 frames, -60 to 0 seconds, -60 to 0 minutes and 0
    // hours: 00:00:00:20. The differences are held in locals until the end, so result may be the
    // same object as a or b.
    int frames = a->frames - b->frames, borrow = 0;
    if (frames < 0) {
        frames += fps;
        borrow = 1;
    }
    int secs = a->secs - b->secs - borrow;
    borrow = 0;
    if (secs < 0) {
        secs += 60;
        borrow = 1;
    }
    int mins = a->mins - b->mins - borrow;
    borrow = 0;
    if (mins < 0) {
        mins += 60;
        borrow = 1;
    }
    const int hours = (a->hours & 0x1F) - (b->hours & 0x1F) - borrow;
    if (hours < 0) {
        *result = ENCODED_SMPTE_FRAME{};
        return false;
    }
    *result = ENCODED_SMPTE_FRAME{static_cast<int16_t>(hours), static_cast<int16_t>(mins), static_cast<int16_t>(secs),
                                  static_cast<int16_t>(frames)};
    return true;
}

// Bits 4 to 6 of the byte name the piece and the low four bits are its value. Low nibbles are
// assigned, which clears the old field, and high nibbles are then added, so the pieces have to
// come in order.
void NewParseMTC(short n, uint8_t data) {
    THETCREADER* reader = Reader(n);
    if (reader == nullptr) return;
    THETCREADER& r = *reader;
    const short piece = data & 0x70;
    const short nibble = data & 0x0F;
    // The odd piece is dropped. If a set had been closed before, the reader unlocks and waits for
    // the next piece 0; otherwise it goes on waiting for the piece it expected.
    if (piece != r.expectedPiece) {
        Report(r.assembly, kReportOutOfSequence);
        if (r.frameState != 0) {
            Unlock(r);
            r.expectedPiece = 0;
        }
        return;
    }
    switch (piece) {
        case 0x00:
            // Must come before the new nibble is stored, because the finished set is still in
            // assembly and would lose its frame number.
            if (r.frameState == 2) CheckAssembly(r);
            Report(r.assembly, kReportCurrent);
            r.assembly.frames = nibble;
            break;
        case 0x10:
            r.assembly.frames = static_cast<int16_t>(r.assembly.frames + nibble * 16);
            // Frame 29 arrives as 13 and then 1: 13 + 16 = 29, which a 24 or 25 fps source cannot
            // send.
            if (r.assembly.frames >= 25) r.is30.store(1);
            break;
        case 0x20: r.assembly.secs = nibble; break;
        case 0x30: r.assembly.secs = static_cast<int16_t>(r.assembly.secs + nibble * 16); break;
        case 0x40:
            Report(r.assembly, kReportCurrent);
            r.assembly.mins = nibble;
            // Piece 0x40 comes four quarter frames after piece 0, which is one frame. The
            // published time moves on by one here, so listeners get each frame and not every
            // second one.
            if (r.goodFrames == 4) {
                const ENCODED_SMPTE_FRAME one{0, 0, 0, 1};
                AddMTCTime(&r.current, &r.current, &one);
                PublishCurrent(r);
                Report(r.current, kReportTimePlusOne);
            }
            break;
        case 0x50: r.assembly.mins = static_cast<int16_t>(r.assembly.mins + nibble * 16); break;
        case 0x60: r.assembly.hours = nibble; break;
        case 0x70:
            r.assembly.hours = static_cast<int16_t>(r.assembly.hours + nibble * 16);
            // Bit 0 of the nibble is still part of the hour; bits 1 and 2 are the rate. A nibble
            // of 6 gives code 3.
            r.rateCode.store(static_cast<short>((nibble & 6) / 2));
            r.frameState = 2;
            break;
        default: break;
    }
    // The mask wraps 0x70 + 0x10 round to 0.
    r.expectedPiece = static_cast<short>((piece + 0x10) & 0x70);
}

short OpcodeInputParse(PARSEMIDIIN* in) {
    THETCREADER* r = in != nullptr ? Reader(in->unit) : nullptr;
    if (r == nullptr || !ParseInputIsForThisDevice(in, &r->inputPort)) return 0;
    // Bytes come one per call, so the F1 is remembered in the reader until its data byte arrives.
    if (in->byte == 0xF1) {
        r->dataBytePending = 1;
    } else if (r->dataBytePending == 1) {
        SetpDeviceActive(&r->inputPort);
        NewParseMTC(in->unit, static_cast<uint8_t>(in->byte));
        r->dataBytePending = 0;
    }
    return 0;
}

short GetNumOpcode() { return numOpcode.load(); }

void GetMTCTime(ENCODED_SMPTE_FRAME* out, short n) {
    THETCREADER* r = Reader(n);
    if (r == nullptr || out == nullptr) return;
    const ENCODED_SMPTE_FRAME raw = r->currentTime.Get();
    ConvertMTCToInternal(out, &raw);
}

void SampleCurrentMTCTimesNOW() {
    for (short n = 0; n < numOpcode.load(); ++n) {
        THETCREADER& r = TheTCReader[static_cast<size_t>(n)];
        // The sample is the offset time, so GetMTCSampledTimeNoConvert returns a time with the
        // zero time already subtracted.
        r.sampledTime.Set(r.offsetTime.Get());
        short v = r.validity.load();
        // The input thread may store a fresh 5 between the load and the decrement. The exchange
        // then fails, reloads v and counts down from 5 instead of overwriting it with an old
        // value, and v never passes below 0.
        while (v > 0 && !r.validity.compare_exchange_weak(v, static_cast<short>(v - 1))) {
        }
    }
}

int32_t GetMTCLockFlags(short n) {
    THETCREADER* r = Reader(n);
    return r ? r->lockFlags.load() : 0;
}

bool GetIsMTCValid(short n) {
    THETCREADER* r = Reader(n);
    return r != nullptr && r->validity.load() > 0;
}

bool GetMTCTimeNoConvert(ENCODED_SMPTE_FRAME* out, short n, short* fps) {
    THETCREADER* r = Reader(n);
    if (r == nullptr) return false;
    if (out != nullptr) *out = r->currentTime.Get();
    // 30 once a frame number of 25 or more has come in since the last unlock, otherwise 25.
    if (fps != nullptr) *fps = r->is30.load() ? 30 : 25;
    return true;
}

void GetMTCSampledTimeNoConvert(ENCODED_SMPTE_FRAME* out, short n, short* fps) {
    THETCREADER* r = Reader(n);
    if (r == nullptr) return;
    if (out != nullptr) *out = r->sampledTime.Get();
    if (fps != nullptr) *fps = r->is30.load() ? 30 : 25;
}

bool GetMTCOffsetTime(ENCODED_SMPTE_FRAME* out, short n) {
    THETCREADER* r = Reader(n);
    if (r == nullptr || out == nullptr) return false;
    *out = r->offsetTime.Get();
    return true;
}

bool GetMTCLocked(short n) {
    THETCREADER* r = Reader(n);
    return r != nullptr && r->locked.load();
}

short GetMTCRateCode(short n) {
    THETCREADER* r = Reader(n);
    return r ? r->rateCode.load() : 0;
}

short OpcodeMidiOut(THE_SEQ_CUE* cue) {
    // CueEnd carries the new zero time for this command. Other commands are ignored and also
    // answer 1.
    if (cue != nullptr && cue->Command == kMTCZeroTimeCommand) SetMTCZeroTime(cue->DeviceID, cue->CueEnd);
    return 1;
}

// A row's command cell: the name in a 120-pixel column, a "Zero time" cue's time in the next.
constexpr short kRowColumn = 120;

// While a row is being drawn, the text goes straight into its cells and null tells the caller that
// nothing is left to draw. Otherwise the text is returned; it may be a literal, so it must not be
// written to.
char* OpcodeCommandString(THE_SEQ_CUE* cue, char* buffer) {
    const char* name = cue != nullptr && cue->Command == kMTCZeroTimeCommand ? "Zero time" : buffer;
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn(); item != nullptr && name != nullptr && name[0] != '\0') {
        MidiRowField(item, 0, kRowColumn, name, kMidiRowNameColour);
        if (cue->Command == kMTCZeroTimeCommand)
            MidiRowField(item, kRowColumn, kRowColumn, MidiRowTime(cue->CueEnd), kMidiRowDataColour, true);
        return nullptr;
    }
    return const_cast<char*>(name);
}

// Outside a drawn row, buffer must hold 64 bytes. Within one, the text is drawn and buffer comes
// back empty. Units are shown counting from 1.
char* OpcodeDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return buffer;
    const short unit = cue ? cue->DeviceID : 0;
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn(); item != nullptr && unit >= 0 && unit < GetNumOpcode()) {
        // A row has its own text; the "z" text is the one of lists outside the cue lists.
        char text[64];
        std::snprintf(text, sizeof text, "Midi time code  %d", unit + 1);
        MidiRowField(item, 0, 0, text, kMidiRowNameColour, true);
        buffer[0] = '\0';
        return buffer;
    }
    std::snprintf(buffer, 64, "zMidi Time Code %d", unit + 1);
    return buffer;
}

void SetMTCLockFlags(short n, int32_t flags) {
    if (THETCREADER* r = Reader(n)) r->lockFlags.store(flags);
}

void SetMTCZeroTime(short n, const ENCODED_SMPTE_FRAME& zero) {
    THETCREADER* r = Reader(n);
    if (r == nullptr) return;
    // Stored before the offset is worked out, so the input thread's next update already uses the
    // new zero time.
    r->zeroTime.Set(zero);
    // The offset follows at once; the input thread recomputes it with every new time.
    r->offsetTime.Set(OffsetOf(r->currentTime.Get(), zero, r->rateCode.load()));
}

void ToggleMTCShowInputTime(short n) {
    if (THETCREADER* r = Reader(n)) r->showInputTime.store(r->showInputTime.load() ? 0 : 1);
}

void MTCPanelTexts(short n, char* time, char* rate, char* lock) {
    THETCREADER* r = Reader(n);
    if (r == nullptr) return;
    if (time != nullptr) {
        if (r->showInputTime.load() == 0) {
            TimeText(time, r->currentTime.Get());
        } else {
            TimeText(time, r->offsetTime.Get());
            std::strcat(time, " +");
        }
    }
    static constexpr const char* kRates[4] = {"24", "25", "30DF", "30"};
    if (rate != nullptr) std::strcpy(rate, kRates[r->rateCode.load() & 3]);
    // Follows validity and not the locked flag, so the text stays at Lock for a few samples after
    // a repeated time.
    if (lock != nullptr) std::strcpy(lock, r->validity.load() != 0 ? "Lock" : "----");
}

SERIALDEVICE* GetMTCInputPort(short n) {
    THETCREADER* r = Reader(n);
    return r ? &r->inputPort : nullptr;
}

SERIALDEVICE* GetMTCOutputPort(short n) {
    THETCREADER* r = Reader(n);
    return r ? &r->outputPort : nullptr;
}

ENCODED_SMPTE_FRAME GetMTCZeroTime(short n) {
    THETCREADER* r = Reader(n);
    return r ? r->zeroTime.Get() : ENCODED_SMPTE_FRAME{};
}

short OpcodeSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown:
        // Shutting down falls through to saving, so changes are kept without a separate save
        // message.
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kMTCReaderPanelDialog, kPanelHeight);
        case kDeviceMsgWebPanel: {
            THETCREADER* r = args != nullptr ? Reader(args->unit) : nullptr;
            if (r == nullptr || args->stream == nullptr) return 0;
            char zero[32], current[32], offset[32];
            // The zero time in frames, like the two times beside it.
            TimeText(zero, ZeroTimeInFrames(r->zeroTime.Get(), GetFrameFromTimecodeType(r->rateCode.load())));
            TimeText(current, r->currentTime.Get());
            TimeText(offset, r->offsetTime.Get());
            // The port's name is the user's text: written as text, never as markup.
            std::vector<char> escaped(kXmlEscapeBufferSize);
            std::fprintf(args->stream, "<p>%d %s</p>\n<p>Zero %s Current %s offset %s %s</p>\n", args->unit + 1,
                         EscapeXMLStringOutput(escaped.data(), r->inputPort.theSerialPortName, 0), zero, current, offset, r->validity.load() > 0 ? "Lock" : "----");
            return 0;
        }
        default: return 0;
    }
}

void InitOpcodeDevice() {
    const short n = ControlPanelInstanceCount(kMTCReaderPanelKind, kMaxMTCReaders);
    // Without panels the device is not registered at all.
    if (n == 0) return;
    for (short unit = 0; unit < n; ++unit) {
        THETCREADER& r = TheTCReader[static_cast<size_t>(unit)];
        r.inputPort.DeviceType = 3;
        r.outputPort.DeviceType = 4;
        r.outputPort.flags |= 0x100;
    }
    // Stored after the ports are set up, because from here on Reader hands these readers to other
    // threads.
    numOpcode.store(n);
    CONTROL_DEVICE d{};
    d.ControlOut = OpcodeMidiOut;
    d.CommandString = OpcodeCommandString;
    d.DeviceString = OpcodeDeviceString;
    d.EditType = EditMTCReaderCueCell;
    d.NewInputParse = OpcodeInputParse;
    d.DeviceMessages = OpcodeSerialDeviceMessages;
    d.window = MidiPanelRowWindow(kMTCReaderPanelDialog);  // its rows in the devices window
    d.commandCount = 5;
    RegisterDeviceWithUnits(kMTCReaderDevice, &d, n);
    OpenMTCReaderPanels(n);
}

short MakeOpcodeControlWindow() {
    return RegisterControlPanel(kMTCReaderPanelKind, kMaxMTCReaders,
                                "Midi Time Code Reader#Opcode/MidiMan etc#Midi#For reading Midi time code",
                                InitOpcodeDevice);
}

// The two ports of each reader keep their settings. The count is limited to the array: -1 gives 0
// and 9 gives 5.
void ResetMTCReadersForTests(short count) {
    for (THETCREADER& r : TheTCReader) {
        r.dataBytePending = 0;
        r.assembly = r.previousAssembly = r.current = ENCODED_SMPTE_FRAME{};
        r.expectedPiece = r.frameState = r.goodFrames = 0;
        for (SharedTime* t : {&r.currentTime, &r.offsetTime, &r.sampledTime, &r.zeroTime}) t->Set(ENCODED_SMPTE_FRAME{});
        r.is30.store(0);
        r.validity.store(0);
        r.rateCode.store(0);
        r.lockFlags.store(0);
        r.showInputTime.store(0);
        r.locked.store(false);
    }
    numOpcode.store(count < 0 ? 0 : (count > kMaxMTCReaders ? kMaxMTCReaders : count));
}

}  // namespace orv
