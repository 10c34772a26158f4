#include "devices/framework/device_table.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/reentry.h"
#include "core/util.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/services.h"
#include "shell/startup.h"

namespace orv {

namespace {

// The main thread's working table; readers on other threads use the published snapshots.
CONTROL_DEVICE gWorking[kDeviceSlots];
bool gPresent = false;
std::vector<DEVICE_INSTANCE_REF> gWorkingInstances;
std::vector<DEVICE_INSTANCE_REF> gWorkingKinds;

std::mutex gPublishMutex;
std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> gCurrent;
std::vector<std::shared_ptr<const DEVICE_TABLE_SNAPSHOT>> gRetired;  // main thread only

std::atomic<uint64_t> gDisabledCues{0};
thread_local int tSnapshotsHeld = 0;  // table holds of this thread (see GetDeviceTableSnapshot)
std::atomic<uint64_t> gOutOfRangeCues{0};
std::atomic<uint64_t> gDispatchedCues{0};

bool InRange(short device) { return device >= 0 && device <= kLastDevice; }

void Publish() {
    auto snap = std::make_shared<DEVICE_TABLE_SNAPSHOT>();
    std::memcpy(snap->slots, gWorking, sizeof gWorking);
    snap->instances = gWorkingInstances;
    snap->kinds = gWorkingKinds;
    snap->present = gPresent;
    std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> old;
    {
        std::lock_guard<std::mutex> lock(gPublishMutex);
        old = std::move(gCurrent);
        gCurrent = std::move(snap);
    }
    if (old) gRetired.push_back(std::move(old));
    // Drop the retired tables nobody reads any more; the main thread frees them, never a reader.
    std::erase_if(gRetired, [](const auto& p) { return p.use_count() == 1; });
}

void WaitText(short code, const char* text) { ShellToolkit().WaitMessage(code, text); }

}  // namespace

short DefaultDeviceOutput(THE_SEQ_CUE*) { return 1; }

char* DefaultCommandString(THE_SEQ_CUE*, char*) { return const_cast<char*>("Device not present"); }

char* DefaultSubCommandString(THE_SEQ_CUE*, char* buffer) { return buffer; }

char* DefaultDeviceString(THE_SEQ_CUE* cue, char*) {
    switch (cue ? cue->DeviceType : -1) {
    case 1: return const_cast<char*>("Artisan unavailable");
    case 2: return const_cast<char*>("MSC unavailable");
    case 3: return const_cast<char*>("Intellebeam unavailable");
    case 5: return const_cast<char*>("Celco Unavailable");
    case 6: return const_cast<char*>("ARRI Unavailable");
    default: return const_cast<char*>("Device Unavailable");
    }
}

short DefaultEditType(short, THE_SEQ_CUE*, void*) { return 0; }
void* DefaultSpecialData(short, THE_SEQ_CUE*, char*) { return nullptr; }
short DefaultInputProcess(MIDICOMMAND*, THE_SEQ_CUE*) { return 0; }
short DefaultInputParse(PARSEMIDIIN*) { return 0; }

void InitDeviceList() {
    // Every call gives a table of empty slots, as a freshly made table would be: nothing stays
    // registered from before (ClearDevices alone resets only the operations, never the flags).
    std::memset(gWorking, 0, sizeof gWorking);
    gPresent = true;
    for (short d = 0; d <= kLastDevice; ++d) ClearDevices(d);
    Publish();
}

bool IsDeviceListPresent() { return gPresent; }

void ClearDevices(short device) {
    if (!gPresent || !InRange(device)) return;
    CONTROL_DEVICE& s = gWorking[device];
    s.ControlOut = &DefaultDeviceOutput;
    s.CommandString = &DefaultCommandString;
    s.SubCommandString = &DefaultSubCommandString;
    s.DeviceString = &DefaultDeviceString;
    s.EditType = &DefaultEditType;
    s.SpecialData = &DefaultSpecialData;
    s.AutoLocate = nullptr;
    s.InputProcess = &DefaultInputProcess;
    s.InputParse = &DefaultInputParse;
    s.NewInputParse = nullptr;
    s.NullProcess = nullptr;
    s.RealTimeProcess = nullptr;
    s.DeviceMessages = nullptr;
}

void RegisterDevice(short device, const CONTROL_DEVICE* record, uint8_t alsoAddUnit) {
    if (!gPresent || !InRange(device) || record == nullptr) return;
    CONTROL_DEVICE& s = gWorking[device];
    auto take = [](auto& slot, auto value) {
        if (value != nullptr) slot = value;
    };
    take(s.ControlOut, record->ControlOut);
    take(s.CommandString, record->CommandString);
    take(s.SubCommandString, record->SubCommandString);
    take(s.DeviceString, record->DeviceString);
    take(s.EditType, record->EditType);
    take(s.SpecialData, record->SpecialData);
    take(s.AutoLocate, record->AutoLocate);
    take(s.InputProcess, record->InputProcess);
    take(s.InputParse, record->InputParse);
    take(s.NewInputParse, record->NewInputParse);
    take(s.NullProcess, record->NullProcess);
    take(s.RealTimeProcess, record->RealTimeProcess);
    take(s.DeviceMessages, record->DeviceMessages);
    s.deviceNumber = device;
    s.commandCount = record->commandCount;
    s.window = record->window;
    s.unit = record->unit;
    s.flags |= 1;
    Publish();
    AddBrixDeviceControlPanel(&s, alsoAddUnit ? 3 : 2);
}

void AddDeviceControlPanel(short device, short unit) {
    if (!gPresent || !InRange(device)) return;
    gWorking[device].unit = unit;
    AddBrixDeviceControlPanel(&gWorking[device], 1);
}

short IsDeviceRegistered(short device) {
    if (!gPresent || !InRange(device)) return 0;
    return static_cast<short>(gWorking[device].flags & 1);
}

const CONTROL_DEVICE* GetDeviceSlot(short device) {
    if (!gPresent || !InRange(device)) return nullptr;
    return &gWorking[device];
}

std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> GetDeviceTableSnapshot() {
    std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> current;
    {
        std::lock_guard<std::mutex> lock(gPublishMutex);
        current = gCurrent;
    }
    if (!current) return current;
    // Each hold is counted for its thread, so that a wait for readers on a thread that is itself
    // inside a device call does not wait for its own hold.
    int* held = &tSnapshotsHeld;
    ++*held;
    const DEVICE_TABLE_SNAPSHOT* table = current.get();
    return std::shared_ptr<const DEVICE_TABLE_SNAPSHOT>(table, [current = std::move(current), held](const DEVICE_TABLE_SNAPSHOT*) mutable {
        --*held;
        current.reset();
    });
}

void PublishDeviceInstances(std::vector<DEVICE_INSTANCE_REF> instances, std::vector<DEVICE_INSTANCE_REF> kinds) {
    gWorkingInstances = std::move(instances);
    gWorkingKinds = std::move(kinds);
    Publish();
}

void WaitForDeviceTableReaders() {
    // A device must not be shut down under a reader still inside it, however long that reader
    // takes: wait until every older table is let go, and say so when it takes longer than a
    // reader should (a device stuck in a call on another thread).
    const auto start = std::chrono::steady_clock::now();
    bool overran = false;
    for (;;) {
        std::erase_if(gRetired, [](const auto& p) { return p.use_count() == 1; });
        if (gRetired.empty()) break;
        // Holds of this very thread end only after the wait: count them as gone.
        long others = 0;
        for (const auto& p : gRetired) others += p.use_count() - 1;
        if (others <= tSnapshotsHeld) break;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!overran && waited > std::chrono::seconds(2)) {
            overran = true;
            InitPrintfDEBUG_INIT("DR - waiting for a device call still running on another thread (%zu)\n",
                                 gRetired.size());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (overran) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        InitPrintfDEBUG_INIT("DR - the device call ended after %.1f s\n", seconds);
    }
}

namespace {
// The cue texts' callers read the buffer they passed (every caller passes at least 256 bytes);
// a device may answer with a text of its own instead of filling it, so that text is copied in.
constexpr size_t kCueTextBufferSize = 256;
char* IntoBuffer(const char* text, char* buffer) {
    // No text (a cell the device drew itself, on the drawing thread) stays no text.
    if (buffer == nullptr || text == nullptr) return const_cast<char*>(text);
    if (text == buffer) return buffer;
    if (text > buffer && text < buffer + kCueTextBufferSize) {
        std::memmove(buffer, text, strnlen(text, kCueTextBufferSize - 1 - (text - buffer)) + 1);
        buffer[kCueTextBufferSize - 1] = '\0';
    } else {
        std::snprintf(buffer, kCueTextBufferSize, "%s", text);
    }
    return buffer;
}
}  // namespace

char* GetCommandString(THE_SEQ_CUE* cue, char* buffer) {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present || cue == nullptr || !InRange(cue->DeviceType)) return IntoBuffer("Not Known", buffer);
    return IntoBuffer(snap->slots[cue->DeviceType].CommandString(cue, buffer), buffer);
}

char* GetSubTypeString(THE_SEQ_CUE* cue, char* buffer) {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present || cue == nullptr || !InRange(cue->DeviceType)) return IntoBuffer("Not Known", buffer);
    return IntoBuffer(snap->slots[cue->DeviceType].SubCommandString(cue, buffer), buffer);
}

char* GetDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present || cue == nullptr || !InRange(cue->DeviceType)) return IntoBuffer("Not Known", buffer);
    return IntoBuffer(snap->slots[cue->DeviceType].DeviceString(cue, buffer), buffer);
}

short GetEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present || cue == nullptr || !InRange(cue->DeviceType)) return 0;
    return snap->slots[cue->DeviceType].EditType(kind, cue, rect);
}

void* CueDataSpecialMessages(short message, THE_SEQ_CUE* cue, char* text) {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present || cue == nullptr || !InRange(cue->DeviceType)) return nullptr;
    return snap->slots[cue->DeviceType].SpecialData(message, cue, text);
}

short ProcessSequencerOutput(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    if (!InRange(cue->DeviceType)) {
        gOutOfRangeCues.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    if (cue->Flags & kCueDisabled) {
        gDisabledCues.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present) return 1;
    CaptureServices().CaptureSequencerOutput(cue);
    gDispatchedCues.fetch_add(1, std::memory_order_relaxed);
    return snap->slots[cue->DeviceType].ControlOut(cue);
}

DISPATCH_COUNTS GetDispatchCounts() {
    DISPATCH_COUNTS c;
    c.disabled = gDisabledCues.load();
    c.outOfRange = gOutOfRangeCues.load();
    c.dispatched = gDispatchedCues.load();
    return c;
}

void ResetDispatchCounts() {
    gDisabledCues = 0;
    gOutOfRangeCues = 0;
    gDispatchedCues = 0;
}

short DeviceNullProcess() {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present) return 0;
    // A device whose idle step opened a modal wait (an alert) is passed over by the idle passes
    // that run inside it; the other devices go on.
    static std::array<bool, kDeviceSlots> busy{};
    for (std::size_t d = 0; d < busy.size(); ++d) {
        if (!snap->slots[d].NullProcess) continue;
        if (NoReentry guard(busy[d]); guard.Entered()) snap->slots[d].NullProcess();
    }
    return 0;
}

short DeviceRealTimeProcess() {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present) return 0;
    for (const auto& s : snap->slots)
        if (s.RealTimeProcess) s.RealTimeProcess();
    return 0;
}

void DeviceAutoLocate(short mode) {
    auto snap = GetDeviceTableSnapshot();
    if (!snap || !snap->present) return;
    for (const auto& s : snap->slots)
        if (s.AutoLocate) s.AutoLocate(mode);
}

void GetDevicesPreferences() {
    InitPrintfDEBUG_INIT("DR - Open Devices -\n");
    if (gPresent) {
        for (short d = 0; d <= kLastDevice; ++d) {
            const CONTROL_DEVICE s = gWorking[d];
            if (!(s.flags & 1) || s.DeviceMessages == nullptr) continue;
            THE_SEQ_CUE cue{};
            cue.DeviceType = d;
            char buffer[256] = {};
            const char* name = GetDeviceString(&cue, buffer);
            char line[320];
            std::snprintf(line, sizeof line, "Open %s", name ? name : "");
            WaitText(3, line);
            InitPrintfDEBUG_INIT("DR (%.3f) -** Open Prefs %s- %d\n", getFloatTimeSecsNow(), name ? name : "", d);
            DEVICE_MESSAGE_ARGS args;
            s.DeviceMessages(kDeviceMsgLoadSettings, &args);
        }
    }
    WaitText(6, "Opened");
    InitPrintfDEBUG_INIT("DR - Finished Open Devices -\n");
}

namespace {
// The devices of a shut-down in progress, in the order they are told; those from `gLeavingDone`
// on have not answered their shut-down message yet. A save of every device's settings made
// meanwhile (a quit whose display went away, while one device waits on it) still reaches them.
std::mutex gLeavingLock;
std::vector<CONTROL_DEVICE> gLeaving;
size_t gLeavingDone = 0;
}  // namespace

void SaveDevicePreferencesNow(short device) {
    if (!gPresent) return;
    for (short d = 0; d <= kLastDevice; ++d) {
        if (device != kAllDevices && device != d) continue;
        const CONTROL_DEVICE s = gWorking[d];
        if (!(s.flags & 1) || s.DeviceMessages == nullptr) continue;
        DEVICE_MESSAGE_ARGS args;
        s.DeviceMessages(kDeviceMsgSaveSettings, &args);
        if (device != kAllDevices) SavePreferencesFile(20, false);
    }
    if (device != kAllDevices) return;
    std::vector<CONTROL_DEVICE> pending;
    {
        std::lock_guard<std::mutex> lock(gLeavingLock);
        if (gLeavingDone < gLeaving.size()) pending.assign(gLeaving.begin() + static_cast<std::ptrdiff_t>(gLeavingDone), gLeaving.end());
    }
    for (const CONTROL_DEVICE& s : pending) {
        if (s.DeviceMessages == nullptr) continue;
        DEVICE_MESSAGE_ARGS args;
        s.DeviceMessages(kDeviceMsgSaveSettings, &args);
    }
}

void ShutDownDevices() {
    if (!gPresent) return;
    // Take every registered device out of the published table first and wait until no reader
    // on another thread can still be inside it; only then is it told to shut down.
    std::vector<CONTROL_DEVICE> leaving;
    for (short d = 0; d <= kLastDevice; ++d) {
        CONTROL_DEVICE& s = gWorking[d];
        if (!(s.flags & 1)) continue;
        leaving.push_back(s);
        s.flags = static_cast<short>(s.flags & ~1);
        ClearDevices(d);
    }
    Publish();
    WaitForDeviceTableReaders();
    {
        std::lock_guard<std::mutex> lock(gLeavingLock);
        gLeaving = leaving;
        gLeavingDone = 0;
    }
    for (const auto& s : leaving) {
        if (s.DeviceMessages != nullptr) {
            DEVICE_MESSAGE_ARGS args;
            s.DeviceMessages(kDeviceMsgShutDown, &args);
        }
        std::lock_guard<std::mutex> lock(gLeavingLock);
        ++gLeavingDone;
    }
}

void SendDeviceKindsMessage(short message, void* context) {
    if (!gPresent) return;
    for (short d = 0; d <= kLastDevice; ++d) {
        const CONTROL_DEVICE s = gWorking[d];
        if (!(s.flags & 1) || s.DeviceMessages == nullptr) continue;
        DEVICE_MESSAGE_ARGS args;
        args.context = context;
        s.DeviceMessages(message, &args);
    }
}

short SendDeviceMessage(short device, short message, const DEVICE_MESSAGE_ARGS* args) {
    if (!gPresent || !InRange(device)) return 0;
    const CONTROL_DEVICE s = gWorking[device];
    if (!(s.flags & 1) || s.DeviceMessages == nullptr) return 0;
    DEVICE_MESSAGE_ARGS none;
    return s.DeviceMessages(message, args ? args : &none);
}

void ResetDeviceListForTests() {
    std::memset(gWorking, 0, sizeof gWorking);
    gPresent = false;
    gWorkingInstances.clear();
    gWorkingKinds.clear();
    {
        std::lock_guard<std::mutex> lock(gPublishMutex);
        gCurrent.reset();
    }
    WaitForDeviceTableReaders();
    ResetDispatchCounts();
}

}  // namespace orv

namespace orv {

void RegisterDeviceWithUnits(short device, const CONTROL_DEVICE* record, short count) {
    RegisterDevice(device, record, 0);
    for (short unit = 0; unit < count; ++unit) AddDeviceControlPanel(device, unit);
}

}  // namespace orv
