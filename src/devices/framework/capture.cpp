// The I/O capture monitor.
#include "devices/framework/capture.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/pools.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"
#include "devices/framework/services.h"
#include "devices/framework/timecode.h"

namespace orv {

namespace {

// Switches and options: written on the main thread, read by producers on any thread.
std::atomic<short> CaptureInput{0};
std::atomic<short> CaptureOutput{0};
std::atomic<short> CaptureOptions{0x101};
// Counts records moved into the list since the last reset, not those waiting in the rings.
// Switching a capture on sets it to 0 without emptying the list, so it can be lower than the
// list's own count.
std::atomic<short> CaptureCount{0};
// The two redraw flags may be set several times between passes; CaptureNullProcess takes and
// clears them together for one refresh.
std::atomic<short> RedrawCapture{0};
std::atomic<short> RedrawCaptureButtons{0};
// One start time is shared by all callers, so measured spans cannot nest: a second
// CaptureStartTime replaces the first.
std::atomic<uint64_t> startCaptureTime{0};

// Producers leave records here on their own threads, and the main thread alone moves them into the
// list, which therefore needs no lock of its own.
CIRCULAR_QUEUE CaptureInputBuffer;
CIRCULAR_QUEUE CaptureOutputBuffer;
// Capture-control cues for the main thread (a cue list plays them on the real-time tick).
std::mutex gControlLock;
std::vector<THE_SEQ_CUE> SCaptureBuffer;
// Control cues beyond this many waiting ones are dropped, which bounds the vector while the window
// is closed and nothing empties it.
constexpr size_t kControlPoolSize = 25;

// Records keep their arrival order: the compare function holds every pair equal.
int16_t CompareCapturedCues(const void*, const void*) { return 0; }
LINKEDLIST CapturedCuesLinkedList{0, static_cast<int16_t>(sizeof(THE_SEQ_CUE)), CompareCapturedCues, nullptr, nullptr};
std::atomic<bool> gDeviceMade{false};
// Until this is set, CaptureNullProcess returns at once and neither rings nor control cues are
// emptied.
std::atomic<bool> gWindowOpen{false};

// The output ring is drained against the lower limit, the input ring against the higher one.
// Producers of both kinds refuse records only from 2500 on.
constexpr short kOutputLimit = 2495;
constexpr short kInputLimit = 2500;

// The gate each producer passes before it builds a record, so that a capture that is off costs
// little. Option 0 skips the option test and leaves just the switch and the count.
bool Accepting(const std::atomic<short>& master, short option) {
    return master.load(std::memory_order_relaxed) != 0 && CaptureCount.load(std::memory_order_relaxed) < kInputLimit &&
           (option == 0 || (CaptureOptions.load(std::memory_order_relaxed) & option) != 0);
}

// The device type marks the monitor's own records. Captured sequencer and decoded cues keep the
// type of their device, and the label and text code relies on that difference.
THE_SEQ_CUE MonitorRecord(int16_t kind) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kCaptureDevice;
    cue.Command = kind;
    return cue;
}

void TimeOfDay(THE_SEQ_CUE* cue) { SequencerServices().GetAbsoluteTime(&cue->CueStart); }

double MicrosecondStamp() {
    const uint64_t now = MicrosecondCounterNow();
    return MicrosecondToDouble(&now);
}

// Before the rings are created, records are dropped without notice, so producers may run earlier
// than InitCaptureDevice.
void PutInput(const THE_SEQ_CUE& cue) {
    if (CaptureInputBuffer.created) Queue(&CaptureInputBuffer, &cue);
}
void PutOutput(const THE_SEQ_CUE& cue) {
    if (CaptureOutputBuffer.created) Queue(&CaptureOutputBuffer, &cue);
}

// A record as the list keeps it: its numbers only (texts and attached data belong to the
// producer's cue and are not ours to keep).
THE_SEQ_CUE Numbers(const THE_SEQ_CUE& cue) {
    THE_SEQ_CUE copy = cue;
    copy.CueNumber = copy.Comment = copy.Macro2_s = copy.Macro3_s = nullptr;
    copy.SpecialCueData = nullptr;
    copy.InputRange = nullptr;
    // Debug and timing records keep their label (a text of static storage).
    const bool labelled = cue.DeviceType == kCaptureDevice && (cue.Command == kCaptureDebug || cue.Command == kCaptureTiming);
    // This also drops the port pointer that CaptureOutputPacket stored; Data2 and Data3 still tell
    // which port it was.
    if (!labelled) copy.ScratchPort = nullptr;
    // The two MSC kinds keep this text because CaptureSerialSubCommandString prints it later, so
    // it has to outlive the record.
    if (cue.DeviceType != kCaptureDevice || (cue.Command != kCaptureMSCToMidi && cue.Command != kCaptureMidiToMSC))
        copy.Macro_s = nullptr;
    return copy;
}

// Plays a control cue on the main thread, after CaptureNullProcess has taken it from the waiting
// ones.
void CaptureUserLevelControlOut(const THE_SEQ_CUE& cue) {
    switch (cue.Command) {
    case kCaptureInputOn:
        // Without this reset a full monitor would stay shut: Accepting refuses at 2500, and Drain
        // would switch the capture off again at the next record.
        CaptureCount = 0;
        CaptureInput = 1;
        break;
    case kCaptureOutputOn:
        CaptureCount = 0;
        CaptureOutput = 1;
        break;
    case kCaptureClear:
        CaptureCount = 0;
        DeleteAllListElements(&CapturedCuesLinkedList);
        RedrawCapture = 1;
        break;
    default: break;
    }
    RedrawCaptureButtons = 1;
}

// Moves the waiting records of one ring into the list.
void Drain(CIRCULAR_QUEUE* ring, short limit, bool clearMark) {
    THE_SEQ_CUE cue{};
    // The loop runs until the ring is empty, even past the limit. Records that were already
    // waiting still reach the list, which can end up somewhat longer than the limit.
    while (DeQueue(ring, &cue)) {
        CaptureCount = static_cast<short>(CaptureCount + 1);
        if (clearMark) cue.Flags = static_cast<uint16_t>(cue.Flags & ~1u);
        const THE_SEQ_CUE record = Numbers(cue);
        AddNode(1, 0, &CapturedCuesLinkedList, &record);
        if (CaptureCount >= limit) {
            // Either ring reaching its limit stops both directions, as they share one count.
            CaptureInput = 0;
            CaptureOutput = 0;
            RedrawCaptureButtons = 1;
        }
        RedrawCapture = 1;
    }
}

// Indexed by error code minus 2: code 3 is "MTC Jump" and code 9 "CurrentTime".
const char* const kMTCErrorNames[] = {"MTC Byte out of sequence", "MTC Jump", "MTC Jump Length", "MTC Repeat Frame",
                                      "MTC Small Jump", "++Locate", "--Locate", "CurrentTime"};

void ByteText(const THE_SEQ_CUE* cue, char* text) {
    // The mask keeps the value within 0 to 255, which isprint requires; a negative value would be
    // undefined. Byte 65 shows as 0x41, 65 and 'A', and unprintable bytes show a blank.
    const int b = cue->Data1 & 0xFF;
    std::snprintf(text, 256, "%#2x  %3d   '%c' ", b, b, std::isprint(b) ? b : ' ');
}

}  // namespace

// ---- producers --------------------------------------------------------------------------------

short CaptureInputBytes(PARSEMIDIIN* record) {
    // Runs on whichever thread received the byte. Both port numbers are stored, because
    // CaptureSourceLabel uses one or the other by the source kind in DeviceID.
    if (record == nullptr || !Accepting(CaptureInput, kCaptureOptBytesIn)) return 0;
    THE_SEQ_CUE cue = MonitorRecord(kCaptureByteIn);
    TimeOfDay(&cue);
    cue.DeviceID = record->sourceKind;
    cue.Data1 = record->byte;
    cue.Data2 = record->legacyPort;
    cue.Data3 = record->portIndex;
    PutInput(cue);
    return 0;
}

short CaptureSerialBytesIn(PARSEMIDIIN* record) { return CaptureInputBytes(record); }

// Makes one record per byte. The gate is passed once for the whole packet, so reaching the limit
// does not cut a packet in the middle.
short CaptureOutputPacket(DATAPACKET* packet, SERIALDEVICE* port) {
    if (packet == nullptr || !Accepting(CaptureOutput, kCaptureOptBytesOut)) return 0;
    THE_SEQ_CUE cue = MonitorRecord(kCaptureByteOut);
    TimeOfDay(&cue);  // one time of day for every byte of the packet
    if (port != nullptr) {
        cue.Data2 = port->InputOutputType;
        cue.Data3 = port->UseSerialPort;
        if (const short awaited = AwaitedMidiEntry(port); awaited >= 0) {  // written to the endpoint it waited for
            cue.Data2 = kPortMidi;
            cue.Data3 = awaited;
        }
    }
    cue.ScratchPort = port;
    for (int i = 0; i < packet->length; ++i) {
        cue.Data1 = packet->data[i];
        PutOutput(cue);
    }
    return 0;
}

// Writes the time stamp into the caller's own cue, which must therefore be writable. The queued
// copy still carries its pointers; Drain clears them without following them, so the cue's texts
// may be gone by then.
short CaptureSequencerOutput(THE_SEQ_CUE* cue) {
    if (cue == nullptr || !Accepting(CaptureOutput, kCaptureOptCuesOut)) return 0;
    cue->ScratchTimeStamp = MicrosecondStamp();
    PutOutput(*cue);
    return 0;
}

bool isCaptureOutputOn() { return (CaptureOutput.load() & 0xFF) != 0; }

// Debug and timing records pass through here too, so they appear only while input capture and the
// decoded option are both on.
short CaptureDecodedCue(THE_SEQ_CUE* cue) {
    if (cue == nullptr || !Accepting(CaptureInput, kCaptureOptDecoded)) return 0;
    cue->ScratchTimeStamp = MicrosecondStamp();
    PutInput(*cue);
    return 0;
}

void CaptureForDebug(const char* label, long value) {
    THE_SEQ_CUE cue = MonitorRecord(kCaptureDebug);
    TimeOfDay(&cue);
    cue.ScratchTimeStamp = MicrosecondStamp();
    // The label must outlive the record: callers pass texts of static storage.
    cue.lData8 = 0;
    cue.ScratchPort = const_cast<char*>(label);
    // Only the low 32 bits of the value are kept.
    cue.ScratchValue = static_cast<int32_t>(value);
    CaptureDecodedCue(&cue);
}

void CaptureStartTime() { startCaptureTime = MicrosecondCounterNow(); }

// Measures from the latest CaptureStartTime. The label is kept as a pointer and must be static
// text, and the value is cut to 16 bits.
void CaptureEndTime(const char* label, long value) {
    THE_SEQ_CUE cue = MonitorRecord(kCaptureTiming);
    TimeOfDay(&cue);
    const uint64_t start = startCaptureTime.load();
    const uint64_t now = MicrosecondCounterNow();
    cue.ScratchPort = const_cast<char*>(label);
    cue.Data1 = static_cast<int16_t>(value);
    // The difference is in microseconds, and 32 signed bits hold about 35 minutes of it.
    cue.ScratchValue = static_cast<int32_t>(now - start);
    CaptureDecodedCue(&cue);
}

// Codes 0 and 1 report a running time, the others an event. Both are recorded whatever the options
// say, as long as input capture is on.
short CaptureMTCErrors(const ENCODED_SMPTE_FRAME* time, short code) {
    if (time == nullptr || !Accepting(CaptureInput, 0)) return 0;
    if (code == 0 || code == 1) {
        THE_SEQ_CUE cue = MonitorRecord(kCaptureMTCTime);
        TimeOfDay(&cue);
        cue.Data1 = code;
        cue.CueEnd = *time;
        cue.ScratchTimeStamp = MicrosecondStamp();
        PutInput(cue);
        return 0;
    }
    THE_SEQ_CUE cue = MonitorRecord(kCaptureMTCError);
    cue.Data1 = code;
    // For these codes the time is taken as it comes; the remaining ones need the conversion to the
    // internal form before it can be shown.
    if (code >= 7 && code <= 9) {
        cue.CueEnd = *time;
    } else {
        ConvertMTCToInternal(&cue.CueEnd, time);
        // Code 4, the jump length, keeps its hours as received, so the converted value is
        // overwritten here.
        if (code == 4) cue.CueEnd.hours = time->hours;
    }
    PutInput(cue);
    return 0;
}

// ---- the device ----------------------------------------------------------------------------------

short CaptureSerialControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    // The range test relies on the input, output and clear commands having neighbouring codes in
    // this order.
    if (cue->Command >= kCaptureInputOn && cue->Command <= kCaptureClear) {
        std::lock_guard<std::mutex> lock(gControlLock);
        // Only the numbers are kept, since the cue list's cue and its texts may be gone when the
        // main thread gets to it.
        if (SCaptureBuffer.size() < kControlPoolSize) SCaptureBuffer.push_back(Numbers(*cue));
    }
    return 1;
}

char* CaptureDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || text == nullptr) return text;
    switch (cue->Command) {
    case kCaptureByteIn: std::snprintf(text, 256, "In Char"); break;
    case kCaptureByteOut: std::snprintf(text, 256, "Out Char"); break;
    case kCaptureNetwork: std::snprintf(text, 256, "Internet"); break;
    case kCaptureDebug:
    case kCaptureTiming:
        std::snprintf(text, 256, "%s", cue->ScratchPort ? static_cast<const char*>(cue->ScratchPort) : "");
        break;
    default: std::snprintf(text, 256, "Capture"); break;
    }
    return text;
}

// The caller's buffer must hold 256 bytes. Commands without a case leave its text untouched.
char* CaptureSerialCommandString(THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || text == nullptr) return text;
    char time[64] = {};
    switch (cue->Command) {
    case kCaptureByteIn:
    case kCaptureByteOut: ByteText(cue, text); break;
    case kCaptureMTCTime:
        ConvertTickCountToTimeCodeString(&cue->CueEnd, time);
        std::snprintf(text, 256, "%s   %s", cue->Data1 ? "MTC Time +1" : "MTC Time", time);
        break;
    case kCaptureMTCError:
        ConvertTickCountToTimeCodeString(&cue->CueEnd, time);
        // The guard keeps the index within the eight names; a code outside 2 to 9 is printed as a
        // number.
        if (cue->Data1 >= 2 && cue->Data1 <= 9) std::snprintf(text, 256, "%s %s", kMTCErrorNames[cue->Data1 - 2], time);
        else std::snprintf(text, 256, "MTC Error %d  %s", cue->Data1, time);
        break;
    case kCaptureMSCToMidi: std::snprintf(text, 256, "MSC To Midi"); break;
    case kCaptureMidiToMSC: std::snprintf(text, 256, "Midi To MSC"); break;
    case kCaptureValue: std::snprintf(text, 256, "%d", cue->Data1); break;
    case kCaptureNetwork: break;  // the caller's text stays
    case kCaptureDebug:
        // The cast to 32 unsigned bits keeps a negative value short: -1 prints as 0xffffffff even
        // where long has 64 bits. A stamp of 1500000 shows as @1.500.
        std::snprintf(text, 256, "@%.3f %ld  0x%lx", cue->ScratchTimeStamp / 1e6, static_cast<long>(cue->ScratchValue),
                      static_cast<unsigned long>(static_cast<uint32_t>(cue->ScratchValue)));
        break;
    case kCaptureTiming:
        std::snprintf(text, 256, "Value %d - Time %f ms", cue->Data1, cue->ScratchValue / 1000.0);
        break;
    case kCaptureDurations:
        std::snprintf(text, 256, "@%.3f     1- %.1f ms     2- %.1f ms     3- %.1f ms", cue->ScratchTimeStamp / 1e6,
                      cue->ScratchDurations[0] / 1000.0, cue->ScratchDurations[1] / 1000.0,
                      cue->ScratchDurations[2] / 1000.0);
        break;
    case kCaptureInputOn: std::snprintf(text, 256, "Input %s", cue->Data1 ? "On" : "Off"); break;
    case kCaptureOutputOn: std::snprintf(text, 256, "Output %s", cue->Data1 ? "On" : "Off"); break;
    case kCaptureClear: std::snprintf(text, 256, "Clear"); break;
    default: break;
    }
    return text;
}

char* CaptureSerialSubCommandString(THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || text == nullptr) return text;
    if (cue->Command == kCaptureMSCToMidi || cue->Command == kCaptureMidiToMSC)
        std::snprintf(text, 256, "%s", cue->Macro_s ? cue->Macro_s : "no Cue");
    return text;
}

// Input records name their source by DeviceID, output records by the port type in Data2. Port
// indexes are shown one higher, so TCP index 0 reads "TCP 1 in", except for OMS, which prints its
// number as it is. Unknown sources get an empty label.
void CaptureSourceLabel(const THE_SEQ_CUE* cue, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    text[0] = '\0';
    if (cue == nullptr || cue->DeviceType != kCaptureDevice) return;
    if (cue->Command == kCaptureByteIn) {
        switch (cue->DeviceID) {
        case 0: std::snprintf(text, size, "CTB %d in", cue->Data2 + 1); break;
        case 1: std::snprintf(text, size, "TCP %d in", cue->Data3 + 1); break;
        case 2: std::snprintf(text, size, "OMS %d in", cue->Data3); break;
        default: break;
        }
    } else if (cue->Command == kCaptureByteOut) {
        if (cue->Data2 == 5) std::snprintf(text, size, "CTB %d out", cue->Data3 + 1);
        else if (cue->Data2 == 6) std::snprintf(text, size, "TCP %d out", cue->Data3 + 1);
    }
}

void InitCaptureDevice() {
    InitQueueTestInit(&CaptureInputBuffer, kCaptureRingRecords, static_cast<int32_t>(sizeof(THE_SEQ_CUE)));
    InitQueueTestInit(&CaptureOutputBuffer, kCaptureRingRecords, static_cast<int32_t>(sizeof(THE_SEQ_CUE)));
    CONTROL_DEVICE record{};
    record.ControlOut = &CaptureSerialControlOut;
    record.CommandString = &CaptureSerialCommandString;
    record.SubCommandString = &CaptureSerialSubCommandString;
    record.DeviceString = &CaptureDeviceString;
    record.EditType = [](short, THE_SEQ_CUE*, void*) -> short { return 0; };
    record.NullProcess = &CaptureNullProcess;
    // The options outlive the run; the switches start off every time.
    record.DeviceMessages = [](short message, const DEVICE_MESSAGE_ARGS*) -> short {
        if (message == kDeviceMsgShutDown) SaveCaptureOptions();
        return 0;
    };
    RegisterDevice(kCaptureDevice, &record, 0);
    gDeviceMade = true;
}

// The main thread's pass. Controls are played before the rings are drained, so after a Clear the
// list starts with the records still waiting. Output goes in before input, so the list is not
// sorted by time across the two directions within a pass.
short CaptureNullProcess() {
    if (!gWindowOpen.load()) return 0;
    std::vector<THE_SEQ_CUE> controls;
    {
        std::lock_guard<std::mutex> lock(gControlLock);
        // The swap keeps the lock short: the cues are played without it, and the tick is not held
        // up by list work.
        controls.swap(SCaptureBuffer);
    }
    for (const THE_SEQ_CUE& cue : controls) CaptureUserLevelControlOut(cue);
    Drain(&CaptureOutputBuffer, kOutputLimit, true);
    Drain(&CaptureInputBuffer, kInputLimit, false);
    // The single bar is deliberate in effect: both flags are cleared each time. With a
    // short-circuit or, the second could stay set and cause another refresh.
    if (RedrawCapture.exchange(0) | RedrawCaptureButtons.exchange(0)) RefreshCaptureWindow(false);
    CaptureWindowIdle();
    return 0;
}

LINKEDLIST* CapturedCuesList() { return &CapturedCuesLinkedList; }

std::vector<THE_SEQ_CUE> CapturedCues() {
    std::vector<THE_SEQ_CUE> records;
    // The list's count is a signed 16-bit number; a negative one would turn into a huge
    // reservation.
    records.reserve(static_cast<size_t>(std::max<int16_t>(0, CapturedCuesLinkedList.count)));
    for (LISTNODE* n = GetFirstNode(&CapturedCuesLinkedList); n != nullptr; n = GetNextNode(n))
        records.push_back(*static_cast<const THE_SEQ_CUE*>(n->element()));
    return records;
}

// Codes 1 and 7 toggle the switches, while the cue commands only switch on. Both reset the count,
// which gives the next capture its full allowance.
void CaptureButtonPress(short code) {
    auto toggle = [](short bit) { CaptureOptions = static_cast<short>(CaptureOptions.load() ^ bit); };
    switch (code) {
    case 1:
        CaptureInput = CaptureInput.load() ? 0 : 1;
        CaptureCount = 0;
        break;
    case 7:
        CaptureOutput = CaptureOutput.load() ? 0 : 1;
        CaptureCount = 0;
        break;
    case 2:
        CaptureCount = 0;
        DeleteAllListElements(&CapturedCuesLinkedList);
        RedrawCapture = 1;
        break;
    case 8: toggle(kCaptureOptDecoded); break;
    case 10: toggle(kCaptureOptBytesIn); break;
    case 9: toggle(kCaptureOptCuesOut); break;
    case 11: toggle(kCaptureOptBytesOut); break;
    default: break;
    }
    RedrawCaptureButtons = 1;
}

// The four values are read one after another, so they may not belong to exactly the same moment.
CAPTURE_STATE GetCaptureState() {
    return {CaptureInput.load(), CaptureOutput.load(), CaptureOptions.load(), CaptureCount.load()};
}

// With nothing stored, the options keep their present value.
void LoadCaptureOptions() {
    int32_t options = 0;
    if (GetIntegerPreferences(kPrefsSettings, "Capture/Options", &options)) CaptureOptions = static_cast<short>(options);
}

void SaveCaptureOptions() { SaveIntegerPreferences(kPrefsSettings, "Capture/Options", CaptureOptions.load()); }

// The rings must exist and the options be loaded before the flag lets CaptureNullProcess work on
// them.
void MakeCaptureControlWindow() {
    InitCaptureDevice();
    LoadCaptureOptions();
    gWindowOpen = true;
    OpenCaptureWindow();
}

// Sets up what the producers and the drain need, without registering the device or opening a
// window.
void StartCaptureMonitorForTests() {
    InitQueueTestInit(&CaptureInputBuffer, kCaptureRingRecords, static_cast<int32_t>(sizeof(THE_SEQ_CUE)));
    InitQueueTestInit(&CaptureOutputBuffer, kCaptureRingRecords, static_cast<int32_t>(sizeof(THE_SEQ_CUE)));
    gWindowOpen = true;
}

void ResetCaptureForTests() {
    CaptureInput = 0;
    CaptureOutput = 0;
    CaptureOptions = 0x101;
    CaptureCount = 0;
    DeleteAllListElements(&CapturedCuesLinkedList);
    {
        std::lock_guard<std::mutex> lock(gControlLock);
        SCaptureBuffer.clear();
    }
    // The rings are emptied but stay created, so producers can go on using them once a switch is
    // on again.
    if (CaptureInputBuffer.created) ClearQueue(&CaptureInputBuffer);
    if (CaptureOutputBuffer.created) ClearQueue(&CaptureOutputBuffer);
    gWindowOpen = false;
}

}  // namespace orv
