/*
 * Turns cues into text commands for Image Pro scalers, sends them over one TCP connection per
 * unit, and polls the scalers for the status the panel shows. A cue is formatted by EdjeMidiOut on
 * the caller's thread, waits in a shared ring, and is sent by the task thread, which polls when
 * the ring is empty. EdjeNullProcess opens connections, sends the greeting and reconnects. Replies
 * are matched to the status table by their order after an address reply. Settings load before the
 * task starts; at shutdown they are saved, the links closed and the task stopped.
 */
#include "devices/av/scaler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "devices/av/cue_cells.h"
#include "devices/av/scaler_panel.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/settings.h"
#include "platform/credentials/credentials.h"

namespace orv {

namespace {

constexpr long kEdjeRecordType = SettingsType("EdjE");
// 2 bytes of unit number, then three 256-byte text fields at offsets 2, 258 and 514: address, user
// and password. 514 + 256 = 770.
constexpr size_t kEdjeRecordSize = 770;
constexpr const char* kDefaultScalerAddress = "192.168.1.200";
constexpr const char* kCredentialService = "orvanetz.imagepro";
constexpr int kCueQueueSize = 100;

// Row order is the protocol here: the poll asks in this order and replies are filed by position,
// so moving a row moves both. Per-input rows ask four times, which makes 14 + 14 * 4 = 70 queries
// from 28 rows. Rows with key 0 are polled to keep the count right, but Find does not return them.
const IMAGEPRO_STATUS kStatusRows[kImageProStatusRows] = {
    {0, 0, "EIP", "", {}},         {1, 0, "RTE", "Input", {}},      {2, 1, "LCK", "Lock", {}},
    {3, 1, "RESI", "In Res", {}},  {6, 1, "IHATV", "", {}},         {7, 1, "IVATV", "", {}},
    {4, 1, "IHPOS", "Horz Pos", {}}, {5, 1, "IVPOS", "Vert Pos", {}}, {8, 1, "IHTOTAL", "HTot", {}},
    {9, 1, "IVTOTAL", "VTot", {}}, {0, 1, "IAR", "", {}},           {0, 1, "IBRT", "", {}},
    {0, 1, "ICNT", "", {}},        {0, 1, "ICSP", "", {}},          {0, 1, "IGM", "", {}},
    {10, 1, "ITYPE", "Type", {}},  {0, 0, "OCSP", "", {}},          {11, 0, "RESO", "Res", {}},
    {12, 0, "OHATV", "H Active", {}}, {13, 0, "OVATV", "V Active", {}}, {0, 0, "OHPOS", "", {}},
    {0, 0, "OVPOS", "", {}},       {17, 0, "OHTOTAL", "HTot", {}},  {18, 0, "OVTOTAL", "VTot", {}},
    {14, 0, "PANH", "H", {}},      {0, 0, "PANHV", "", {}},         {15, 0, "PANV", "V", {}},
    {16, 0, "ZOOM", "ZOOM", {}},
};

// Time in 60ths of a second: 1500 ms is 90 ticks. The value wraps at 32 bits, so deadlines are
// compared through the signed difference of two ticks, not with a plain less-than.
uint32_t NowTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000);
}

// A cue as the queue keeps it: the text to send is made when the cue arrives, so the queue owns
// no pointer of the caller's.
struct QueuedCue {
    int16_t unit = 0;
    // Zero makes the unit's status poll due again right after the cue is sent.
    int16_t data2 = 0;
    std::string text;
};

// State of one unit, shared by the main thread, the task and the panel. The mutexes make it
// impossible to copy or move, so a reset has to go field by field. The connection's refCon points
// back here, so the address must not change.
struct ONE_IMAGEPRO_DEVICE {
    int16_t unitIndex = 0;
    std::mutex link;  // open, close and send of the connection
    AppCFNetworkConnection connection;
    std::atomic<uint8_t> linkUp{0};
    std::atomic<uint32_t> attempts{0};  // connection attempts since start
    uint8_t everOpened = 0;        // the read half completed its opening since the last connect
    // Ticks: the greeting goes out once the write half is open; the poll waits for it, so the
    // greeting is the first line a scaler reads.
    std::atomic<uint32_t> helloDue{0};
    std::atomic<uint8_t> pageChanged{0};
    std::atomic<int16_t> page{0};
    ImageProReplies replies;        // main thread (the receive callback and the panel)
    ImageProLineReceiver receiver;  // main thread
    bool overflowLogged = false;
    uint32_t reconnectBase = 0;     // main thread
    // Zero means poll at the next chance; otherwise it is the tick of the last poll plus 180.
    std::atomic<uint32_t> pollBase{0};
    std::atomic<uint32_t> inLitUntil{0}, outLitUntil{0};
    std::mutex texts;               // address and user name (main thread writes, the panel reads)
    std::string address = kDefaultScalerAddress;
    std::string user = "adtec";
    uint16_t port = kImageProDefaultPort;
};

std::array<ONE_IMAGEPRO_DEVICE, kMaxEdje>& TheEdje() {
    static std::array<ONE_IMAGEPRO_DEVICE, kMaxEdje> units;
    return units;
}
// Upper bound for Unit(): while it is 0, lookups by unit number find nothing.
std::atomic<short> numEdje{0};

// The cue queue: tick and main thread put, the scaler task takes; a fixed ring of 100.
std::mutex gQueueLock;
// gQueueHead is the oldest cue and the next free slot is (head + count) % 100. Contents, head,
// count and the drop counter change under gQueueLock.
std::array<QueuedCue, kCueQueueSize> gQueue;
size_t gQueueHead = 0, gQueueCount = 0;
// Cues refused by a full queue since the task last drained it. The first refusal of a run and the
// count of the run are logged: a cue list that outruns the scaler should not lose cues unseen.
size_t gQueueDropped = 0;

// The scaler task.
std::thread gTask;
// Guards gTaskStop and is released by the task during a pass, so stopping does not have to wait
// for a network send to set the flag.
std::mutex gTaskLock;
std::condition_variable gTaskWake;
bool gTaskStop = false;
std::atomic<bool> gCueWaiting{false};  // a cue arrived: the task sends it at once, not at its next period
// Held over each pass of the task, so a hold set under it is never in the middle of one.
std::mutex gPassLock;
bool gTaskHeld = false;

ONE_IMAGEPRO_DEVICE* Unit(short unit) {
    if (unit < 0 || unit >= numEdje.load()) return nullptr;
    return &TheEdje()[static_cast<size_t>(unit)];
}

// One-based, so index 0 gives "unit 1". Stored passwords are found under this name; changing its
// form would orphan them.
std::string Account(short unit) { return "unit " + std::to_string(unit + 1); }

std::string DefaultUser() {
    char text[256] = "adtec";
    GetCStringPreferences(kPrefsFixedSettings, "imagepro/defaultUser", text, sizeof text);
    return text;
}
std::string DefaultPassword() {
    char text[256] = "qaxo";
    GetCStringPreferences(kPrefsFixedSettings, "imagepro/defaultPassword", text, sizeof text);
    return text;
}

// Has to run before the first credential lookup or store, which is why LoadSettings calls it
// first.
void ConfigureStore() {
    int32_t keyring = 0;
    GetIntegerPreferences(kPrefsSettings, "credentials/useKeyring", &keyring);
    platform::ConfigureCredentialStore(keyring != 0 ? platform::CredentialBackend::Keyring : platform::CredentialBackend::File,
                                       ApplicationFolder() + "/" + kLibraryFolderName);
}

// Reads the flag without the link lock, so the answer can be out of date at once; Send asks again
// under the lock.
bool WriteOpen(ONE_IMAGEPRO_DEVICE& e) { return e.connection.writeOpen.load() != 0; }

// One send under the unit's lock (the main thread may be reopening the connection meanwhile).
bool Send(ONE_IMAGEPRO_DEVICE& e, const std::string& text) {
    std::lock_guard lock(e.link);
    if (!WriteOpen(e)) return false;
    return SendCFNetworkTCPMessage(&e.connection, static_cast<long>(text.size()), text.data()) == 0;
}

void LightOut(ONE_IMAGEPRO_DEVICE& e) { e.outLitUntil.store(NowTicks() + 10); }

int32_t receiveCFNetworkImageProRemote(AppCFNetworkConnection* connection, int, const uint8_t* bytes, long length) {
    if (connection == nullptr || connection->refCon == nullptr || bytes == nullptr || length <= 0) return 0;
    ONE_IMAGEPRO_DEVICE& e = *static_cast<ONE_IMAGEPRO_DEVICE*>(connection->refCon);
    const int dropped = e.receiver.Feed(bytes, static_cast<size_t>(length), [&](const std::string& line) {
        ProcessOneLineStringReplyFromAdtec(e.unitIndex, line.c_str());
    });
    if (dropped > 0 && !e.overflowLogged) {
        // Long runs without a CR are no reply of a scaler: dropped to the next CR, logged once a link.
        e.overflowLogged = true;
        printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: more than %zu bytes without CR dropped\n",
                   e.unitIndex + 1, kImageProLineMax);
    }
    return 0;
}

// Waits for a send in progress to finish. The lock is not recursive, so code that already holds
// link must close the connection directly, as RestartOneRemoteImageProPort does.
void CloseUnit(ONE_IMAGEPRO_DEVICE& e) {
    std::lock_guard lock(e.link);
    CloseCFNetworkTCPIPConnection(&e.connection);
}

// Starts from the defaults for each unit, then lets the stored record replace address and user.
// The port comes from its own preference, since the record has no field for it.
void LoadSettings() {
    ConfigureStore();
    for (short u = 0; u < numEdje.load(); ++u) {
        ONE_IMAGEPRO_DEVICE& e = TheEdje()[static_cast<size_t>(u)];
        std::string address = kDefaultScalerAddress, user = DefaultUser();
        int16_t port = static_cast<int16_t>(kImageProDefaultPort);
        int32_t wide = kImageProDefaultPort;
        // Values outside 1 to 65535 keep the default port. A port above 32767 turns negative in
        // the 16-bit variable and comes back unchanged through the later unsigned cast: 50000
        // becomes -15536, then 50000 again.
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "ImagePro/port", u, 4, &wide) && wide > 0 && wide < 65536)
            port = static_cast<int16_t>(wide);
        bool hasStored = false;
        if (SettingsBlock block = LoadSettingsResource(kEdjeRecordType, static_cast<short>(2000 + u))) {
            // The offsets below reach up to byte 770, so a record of another size must not be
            // read.
            if (block->size() == kEdjeRecordSize) {
                // A field may fill its 256 bytes without a terminator, so the length is bounded by
                // the field and not by a NUL.
                auto text = [&](size_t at) {
                    const char* p = reinterpret_cast<const char*>(block->data() + at);
                    return std::string(p, strnlen(p, 256));
                };
                address = text(2);
                user = text(258);
                const std::string old = text(514);
                if (!old.empty()) {
                    // A password kept in the record moves to the credential store; the record is
                    // written again with the field empty.
                    if (platform::StoreCredential(kCredentialService, Account(u), old)) {
                        hasStored = true;
                        printToLog(kLogWrite, kLogStartup, 0, 0,
                                   "ImagePro %d: the stored password moved to the credential store\n", u + 1);
                    }
                }
            } else {
                printToLog(kLogWrite, kLogStartup, 0, 0,
                           "ImagePro %d: stored record of %zu bytes ignored (expected %zu)\n", u + 1, block->size(),
                           kEdjeRecordSize);
            }
        }
        // The default password is stored just when the unit has none, neither moved from the
        // record nor already in the store, so a chosen password survives a restart.
        if (!hasStored && !platform::LookupCredential(kCredentialService, Account(u)))
            platform::StoreCredential(kCredentialService, Account(u), DefaultPassword());
        {
            std::lock_guard lock(e.texts);
            e.address = address;
            e.user = user;
            e.port = static_cast<uint16_t>(port);
        }
    }
}

// Writes the layout LoadSettings reads, under the same resource ids (2000 + unit).
void SaveSettings() {
    for (short u = 0; u < numEdje.load(); ++u) {
        ONE_IMAGEPRO_DEVICE& e = TheEdje()[static_cast<size_t>(u)];
        auto block = std::make_unique<std::vector<uint8_t>>(kEdjeRecordSize, 0);
        PutLE16(block->data(), static_cast<uint16_t>(u));
        std::lock_guard lock(e.texts);
        // Copying at most 255 bytes into the zeroed 256-byte field leaves a closing NUL; the user
        // name is treated the same way.
        std::memcpy(block->data() + 2, e.address.data(), std::min<size_t>(e.address.size(), 255));
        std::memcpy(block->data() + 258, e.user.data(), std::min<size_t>(e.user.size(), 255));
        // The password field stays empty: the password lives in the credential store.
        UpdateSettingsResource(std::move(block), kEdjeRecordType, static_cast<short>(2000 + u));
    }
}

// ---- The scaler task ----------------------------------------------------------------------------

void EdjeBufferedOut(const QueuedCue& cue) {
    ONE_IMAGEPRO_DEVICE* e = Unit(cue.unit);
    // Refused cues and cues with nothing to send still pass through the queue with an empty text,
    // and end here. A DeviceID outside the configured units ends here too.
    if (e == nullptr || cue.text.empty()) return;
    // A cue that cannot be sent is discarded, not queued again: it does not arrive late after a
    // reconnect.
    if (!Send(*e, cue.text)) return;
    if (cue.data2 == 0) e->pollBase.store(0);  // ResetPollStatusTime
    LightOut(*e);
}

// Despite its parameter, the drain empties the shared queue for all units, and each cue goes to
// the unit it names. The unit whose turn drained something skips its own poll until a later pass,
// so cues come first. With a cue for unit index 1 waiting, the turn of index 0 sends it, and index
// 1 then finds the queue empty and may poll.
void AdtecDeviceRealTimeProcess(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return;
    std::vector<QueuedCue> drained;
    size_t dropped = 0;
    {
        // Cues are moved out under the lock and sent after it is released, so a slow connection
        // does not hold up EdjeMidiOut.
        std::lock_guard lock(gQueueLock);
        while (gQueueCount > 0) {
            drained.push_back(std::move(gQueue[gQueueHead]));
            gQueueHead = (gQueueHead + 1) % kCueQueueSize;
            --gQueueCount;
        }
        if (!drained.empty()) std::swap(dropped, gQueueDropped);
    }
    if (dropped > 0)
        printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro: %zu cues were dropped while the cue queue was full\n", dropped);
    for (const QueuedCue& c : drained) EdjeBufferedOut(c);
    if (!drained.empty()) return;
    if (!WriteOpen(*e) || e->helloDue.load() != 0) return;
    const uint32_t now = NowTicks();
    // Since pollBase already holds last poll + 180, the real interval is 360 ticks, or 6 s: a poll
    // at tick 1000 stores 1180, and the next goes out from tick 1361. Zero skips the wait.
    if (static_cast<int32_t>(now - (e->pollBase.load() + 180)) <= 0 && e->pollBase.load() != 0) return;
    // Set before sending, so a failed send also waits the full interval instead of repeating on
    // the next pass.
    e->pollBase.store(now + 180);
    static const std::string poll = ImageProPollText();
    if (Send(*e, poll)) LightOut(*e);
}

// Runs a pass every 50 ms, or earlier when a cue arrives. Deadlines are absolute, so the time a
// pass takes does not add up as drift. gTaskLock is held except during the pass itself.
void realtimeAdtec10HZThread() {
    auto deadline = std::chrono::steady_clock::now();
    std::unique_lock lock(gTaskLock);
    while (!gTaskStop) {
        deadline += std::chrono::milliseconds(50);
        if (gTaskWake.wait_until(lock, deadline, [] { return gTaskStop || gCueWaiting.load(); }) && gTaskStop) break;
        // Woken early by a cue: this pass sends it and the period keeps its deadlines.
        if (gCueWaiting.exchange(false) && std::chrono::steady_clock::now() < deadline)
            deadline -= std::chrono::milliseconds(50);
        lock.unlock();
        {
            std::lock_guard pass(gPassLock);
            if (!gTaskHeld)
                for (short u = 0; u < numEdje.load(); ++u) AdtecDeviceRealTimeProcess(u);
        }
        lock.lock();
        // A task that fell behind (a stopped machine) starts its deadlines again from now.
        const auto now = std::chrono::steady_clock::now();
        // Without this, a 10 s standstill would be followed by about 200 passes with no pause
        // between them.
        if (now - deadline > std::chrono::milliseconds(500)) deadline = now;
    }
}

void InitialiseRealTimeAdtec10HzThread() {
    std::lock_guard lock(gTaskLock);
    // A repeated load message finds the thread running and leaves it alone. After StopTask the
    // thread is no longer joinable, so it can be started again.
    if (gTask.joinable()) return;
    gTaskStop = false;
    gTask = std::thread(realtimeAdtec10HZThread);
}

// The flag is set under the lock so the task cannot miss it between testing it and going to sleep.
// The join comes after the lock is released, because the task needs that lock to leave its wait. A
// second call finds nothing to join.
void StopTask() {
    {
        std::lock_guard lock(gTaskLock);
        gTaskStop = true;
    }
    gTaskWake.notify_all();
    if (gTask.joinable()) gTask.join();
}

}  // namespace

// ---- The protocol -----------------------------------------------------------------------------------

std::string ImageProPollText() {
    // Builds the whole poll as one text of 70 lines, such as "RTE?" once and "LCK? 1" to "LCK? 4".
    // FindStatusTypeFromInputPollIndex has to count in exactly this order.
    std::string text;
    char line[32];
    for (const IMAGEPRO_STATUS& r : kStatusRows) {
        if (r.perInput) {
            for (int i = 1; i <= 4; ++i) {
                std::snprintf(line, sizeof line, "%s? %d\r\n", r.command, i);
                text += line;
            }
        } else {
            text += std::string(r.command) + "?\r\n";
        }
    }
    return text;
}

// An empty result means nothing to send; refused is filled when the reason deserves a log line.
// Command 3 with the value "50" gives "PANV 50" and CR LF.
std::string ImageProCueText(const THE_SEQ_CUE& cue, std::string* refused) {
    char text[64];
    switch (cue.Command) {
        case 1:
            // Input 0 yields nothing without a complaint, while 5 or -1 is refused with a reason.
            if (cue.Data1 == 0) return "";
            if (cue.Data1 < 1 || cue.Data1 > 4) {
                if (refused) *refused = "input " + std::to_string(cue.Data1) + " is not 1 to 4";
                return "";
            }
            std::snprintf(text, sizeof text, "RTE %d\r\n", cue.Data1);
            return text;
        case 2:
        case 3:
        case 4: {
            if (cue.Macro2_s == nullptr) return "";
            // Looking one character past the limit is enough to detect an overlong text without
            // running through an unterminated one. The accepted length also keeps the result well
            // inside the 64-byte buffer.
            const size_t length = strnlen(cue.Macro2_s, kImageProCueTextMax + 1);
            if (length > kImageProCueTextMax) {
                if (refused) *refused = "value text longer than 32 characters";
                return "";
            }
            for (size_t i = 0; i < length; ++i) {
                const auto c = static_cast<unsigned char>(cue.Macro2_s[i]);
                // A CR or LF inside the value would end the line early and make the rest a second
                // command.
                if (c < 0x20 || c == 0x7F) {
                    if (refused) *refused = "value text holds a control character";
                    return "";
                }
            }
            // Indexed directly by Command; the two blanks stand in for 0 and 1, which do not reach
            // this line.
            static const char* words[] = {"", "", "PANH", "PANV", "ZOOM"};
            std::snprintf(text, sizeof text, "%s %s\r\n", words[cue.Command], cue.Macro2_s);
            return text;
        }
        default: return "";
    }
}

// Turns the position of a reply into a table row and a one-based input. Index 4 passes EIP (0) and
// RTE (1) and falls into the LCK span 2 to 5, giving row 2, input 3. Index 69 is ZOOM; 70 and
// above, or a negative index, return false.
bool FindStatusTypeFromInputPollIndex(int index, int* row, int* input) {
    if (index < 0) return false;
    int at = 0;
    for (int r = 0; r < kImageProStatusRows; ++r) {
        const int span = kStatusRows[r].perInput ? 4 : 1;
        if (index < at + span) {
            if (row) *row = r;
            if (input) *input = index - at + 1;
            return true;
        }
        at += span;
    }
    return false;
}

ImageProReplies::ImageProReplies() {
    for (int r = 0; r < kImageProStatusRows; ++r) status[static_cast<size_t>(r)] = kStatusRows[r];
}

// Files one reply at replyIndex and steps on. Lines of 0, 1 or 50 and more characters are ignored
// without advancing, so blank lines do not shift the later replies.
bool ImageProReplies::ProcessLine(const std::string& whole, std::string* complaint) {
    const std::string line(whole.c_str());  // a NUL ends the text
    if (line.size() <= 1 || line.size() >= 50) return false;
    // Three dots mark an IP address, the answer to EIP, the first query of the poll. Starting
    // again at 0 here limits the harm of a lost or extra reply to one round.
    if (std::count(line.begin(), line.end(), '.') >= 3) replyIndex = 0;
    int row = 0, input = 1;
    if (!FindStatusTypeFromInputPollIndex(replyIndex, &row, &input)) {
        // More answers than the poll asked for: kept out of the table until the next address reply.
        if (complaint) *complaint = "reply beyond the poll";
        return false;
    }
    IMAGEPRO_STATUS& s = status[static_cast<size_t>(row)];
    auto& text = s.reply[static_cast<size_t>(input - 1)];
    std::snprintf(text.data(), text.size(), "%s", line.c_str());
    ++replyIndex;
    if (s.key == 1) {
        // The input digit is taken from the second character, so " 3" selects input 3. The length
        // check above guarantees that character exists.
        const int chosen = line[1] - '0';
        if (chosen >= 1 && chosen <= 4) {
            currentInput = static_cast<uint16_t>(chosen);
        } else if (complaint) {
            // Only inputs 1 to 4 exist: any other routing answer leaves the shown input.
            *complaint = "routing reply names no input 1 to 4";
        }
    }
    changed = true;
    return true;
}

// Returns the latest reply text for a table key, empty if none has come. Key 2 with input 3 reads
// the third LCK answer; an input outside 1 to 4 is clamped, and ignored for rows that are not per
// input.
std::string ImageProReplies::Find(int key, int input, std::string* label) const {
    if (key == 0) return "";
    for (const IMAGEPRO_STATUS& s : status) {
        if (s.key != key) continue;
        if (label) *label = s.label;
        const int i = s.perInput ? std::clamp(input, 1, 4) : 1;
        return s.reply[static_cast<size_t>(i - 1)].data();
    }
    return "";
}

// ---- The device -------------------------------------------------------------------------------------

short MakeImageProControlWindow() {
    // With the preference off the panel is not registered, so this call does not hand
    // InitImageProDevice to the framework.
    uint8_t enabled = 0;
    GetBooleanPreferences(kPrefsFixedSettings, "enableImagePro", &enabled);
    if (!enabled) return 0;
    return RegisterControlPanel(kImageProPanelKind, kMaxEdje, "Folsom Image Pro# #Ethernet#Telnet Interface",
                                InitImageProDevice);
}

void InitImageProDevice() {
    const short n = ControlPanelInstanceCount(kImageProPanelKind, kMaxEdje);
    numEdje.store(n);
    if (n == 0) return;
    CONTROL_DEVICE d{};
    d.ControlOut = EdjeMidiOut;
    d.CommandString = EdjeCommandString;
    d.DeviceString = EdjeDeviceString;
    d.EditType = EdjeEditType;
    d.NullProcess = EdjeNullProcess;
    d.DeviceMessages = EdjeDeviceMessages;
    d.commandCount = 5;
    // The receive callback finds its unit by this number, so it is set before the device is
    // registered and a connection can open.
    for (short u = 0; u < n; ++u) TheEdje()[static_cast<size_t>(u)].unitIndex = u;
    d.window = ImageProWindowDef();
    RegisterDeviceWithUnits(kImageProDevice, &d, n);
    OpenImageProPanel();
    std::lock_guard lock(gQueueLock);
    gQueueHead = gQueueCount = 0;
    gQueueDropped = 0;
}

short GetNumEdje() { return numEdje.load(); }

// Formats and queues a cue without touching the network. It returns 1 in each case, even for a
// null, refused or dropped cue, so the result says nothing about delivery.
short EdjeMidiOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    std::string refused;
    QueuedCue q;
    q.unit = cue->DeviceID;
    q.data2 = cue->Data2;
    q.text = ImageProCueText(*cue, &refused);
    if (!refused.empty())
        printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: cue refused: %s\n", cue->DeviceID + 1, refused.c_str());
    std::unique_lock lock(gQueueLock);
    if (gQueueCount >= kCueQueueSize) {
        // A full queue drops the cue; the first of a run is said at once, the count once the
        // task drains the queue again.
        if (gQueueDropped++ == 0) {
            // The log call runs without the queue lock, so it does not delay the task or another
            // sender.
            lock.unlock();
            printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: the cue queue is full (%d cues): cue dropped\n",
                       cue->DeviceID + 1, kCueQueueSize);
        }
        return 1;
    }
    // Wraps round the ring: with head 98 and 5 cues waiting, the new one goes to slot 3.
    gQueue[(gQueueHead + gQueueCount) % kCueQueueSize] = std::move(q);
    ++gQueueCount;
    // Never blocks: a wake-up lost to a race waits at most one period.
    gCueWaiting.store(true);
    gTaskWake.notify_one();
    return 1;
}

// Commands other than 1 leave the text as the caller passed it. The buffer must hold 64 bytes, as
// in EdjeDeviceString.
char* EdjeCommandString(THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || text == nullptr) return text;
    if (cue->Command == 1) std::snprintf(text, 64, "Source %d", cue->Data1);
    return text;
}

char* EdjeDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    std::snprintf(text, 64, "ImagePro %d ", (cue ? cue->DeviceID : 0) + 1);
    return text;
}

// Returns 1 when the cue was changed and 0 when the choice was cancelled or the field is not
// edited here. Menu entries count from 1, DeviceID from 0.
short EdjeEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) {
        const short chosen = PopUpChoice(NumberedItems("Edje", numEdje.load()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if (kind == 2 || kind == 8) {
        const short chosen = PopUpChoice({"Source"}, 1, rect);
        if (chosen <= 0) return 0;
        cue->Command = 1;
        return 1;
    }
    return 0;
}

// Supervises the links from the main thread: sends the due greeting, notices a closed read half,
// and reopens connections after a pause.
short EdjeNullProcess() {
    const uint32_t now = NowTicks();
    for (short u = 0; u < numEdje.load(); ++u) {
        ONE_IMAGEPRO_DEVICE& e = TheEdje()[static_cast<size_t>(u)];
        const bool readOpen = e.connection.readStream >= 0;
        // Kept after the link closes, so the code below can tell a lost connection from one that
        // did not open.
        if (e.connection.readOpen) e.everOpened = 1;
        const uint32_t hello = e.helloDue.load();
        if (hello != 0 && static_cast<int32_t>(now - hello) >= 0) {
            if (WriteOpen(e)) {
                if (Send(e, "Hello\r\n")) LightOut(e);
                e.helloDue.store(0);
            } else if (static_cast<int32_t>(now - hello) > 120 || !readOpen) {
                // The greeting is given up 2 s after it was due, or as soon as the read half is
                // gone. A due time left standing would keep the task from polling.
                e.helloDue.store(0);
            }
        }
        if (e.linkUp.load() && !readOpen) {
            e.linkUp.store(0);
            // A link that was up is tried again after about 5 s; a connection that never opened
            // (refused, unreachable) after about 2 s, as a failed attempt.
            e.reconnectBase = e.everOpened ? now + 180 : now;
            if (e.everOpened)
                printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: connection closed\n", u + 1);
        }
        // Fires 120 ticks after reconnectBase. A link that had opened and is seen closed at tick
        // 1000 gets base 1180 and is retried after tick 1300; one that had not opened keeps base
        // 1000 and is retried after 1120.
        if (!e.linkUp.load() && !readOpen && static_cast<int32_t>(now - (e.reconnectBase + 120)) > 0) {
            // Zero marks a unit that has not been tried yet: its first attempt is put off by 240
            // ticks, about 4 s, from here.
            if (e.reconnectBase == 0) {
                e.reconnectBase = now + 120;
                continue;
            }
            e.reconnectBase = now;
            RestartOneRemoteImageProPort(u);
        }
    }
    return 1;
}

// Replaces the unit's connection with a new one. The address is copied and the texts lock released
// before link is taken, so the two locks are not held together.
void RestartOneRemoteImageProPort(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return;
    std::string address;
    uint16_t port = kImageProDefaultPort;
    {
        std::lock_guard lock(e->texts);
        address = e->address;
        port = e->port;
    }
    e->connection.receiveCallback = receiveCFNetworkImageProRemote;
    e->connection.refCon = e;
    if (address.empty()) return;
    std::lock_guard lock(e->link);
    CloseCFNetworkTCPIPConnection(&e->connection);
    // A half line left over from the old connection must not be joined to the first bytes of the
    // new one.
    e->receiver.Reset();
    e->overflowLogged = false;
    e->everOpened = 0;
    e->attempts.fetch_add(1);
    // Success here does not mean the write half is open yet, so the greeting is just scheduled, 5
    // ticks ahead, and EdjeNullProcess sends it once writing is possible.
    if (OpenCFNetworkTCPIPConnection(&e->connection, address.c_str(), port) == 0) {
        e->linkUp.store(1);
        e->helloDue.store(NowTicks() + 5);
    }
}

void ShutdownRemoteImageProPorts() {
    for (short u = 0; u < numEdje.load(); ++u) {
        ONE_IMAGEPRO_DEVICE& e = TheEdje()[static_cast<size_t>(u)];
        // Cleared before closing, so EdjeNullProcess does not report the shutdown as a lost
        // connection.
        e.linkUp.store(0);
        e.helloDue.store(0);
        CloseUnit(e);
    }
}

void ProcessOneLineStringReplyFromAdtec(short unit, const char* line) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr || line == nullptr) return;
    std::string complaint;
    // The input light follows replies that were filed in the table; ignored lines and those beyond
    // the poll do not light it.
    if (e->replies.ProcessLine(line, &complaint)) e->inLitUntil.store(NowTicks() + 10);
    if (!complaint.empty())
        printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: %s\n", unit + 1, complaint.c_str());
}

std::string FindImageProPollStatusString(short unit, int key, int input, std::string* label) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    return e ? e->replies.Find(key, input, label) : std::string();
}

short EdjeDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings:
            // Loading first means the task starts with the credential store configured and the
            // addresses in place.
            LoadSettings();
            InitialiseRealTimeAdtec10HzThread();
            return 0;
        case kDeviceMsgShutDown:
            SaveSettings();
            ShutdownRemoteImageProPorts();
            StopTask();
            return 0;
        case kDeviceMsgRowHeight: return ImageProPanelHeight();
        default: return 0;
    }
}

std::string GetImageProAddress(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return "";
    std::lock_guard lock(e->texts);
    return e->address;
}
std::string GetImageProUser(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return "";
    std::lock_guard lock(e->texts);
    return e->user;
}
uint16_t GetImageProPort(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return 0;
    std::lock_guard lock(e->texts);
    return e->port;
}
bool ImageProOnline(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    return e != nullptr && WriteOpen(*e);
}
uint16_t GetImageProCurrentInput(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    return e ? e->replies.currentInput : 0;
}
bool ImageProLightLit(short unit, bool output) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return false;
    // The signed difference keeps the answer right when the tick counter wraps.
    return static_cast<int32_t>((output ? e->outLitUntil.load() : e->inLitUntil.load()) - NowTicks()) > 0;
}

// Texts are cut to 255 characters to fit the stored record. An empty password keeps the one
// already stored, and the port is left as it is.
void SetImageProLogin(short unit, const std::string& address, const std::string& user, const std::string& password) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr) return;
    {
        std::lock_guard lock(e->texts);
        e->address = address.substr(0, 255);
        e->user = user.substr(0, 255);
    }
    if (!password.empty() && !platform::StoreCredential(kCredentialService, Account(unit), password.substr(0, 255)))
        printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: the password could not be stored\n", unit + 1);
    printToLog(kLogWrite, kLogCommands, 0, 0, "ImagePro %d: login set to %s\n", unit + 1, e->address.c_str());
    // Closing the link makes the supervision connect to the new address.
    CloseUnit(*e);
}

std::string GetImageProPassword(short unit) {
    if (Unit(unit) == nullptr) return "";
    return platform::LookupCredential(kCredentialService, Account(unit)).value_or("");
}

int16_t GetImageProPage(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    return e ? e->page.load() : 0;
}
void SetImageProPage(short unit, int16_t page) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr || page < 0 || page > 4) return;
    e->page.store(page);
    e->pageChanged.store(1);
}
// Reading clears the flag, so one consumer per unit can use it; a second would miss changes.
bool TakeImageProStatusChanged(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    if (e == nullptr || !e->replies.changed) return false;
    e->replies.changed = false;
    return true;
}

uint32_t GetImageProConnectAttempts(short unit) {
    ONE_IMAGEPRO_DEVICE* e = Unit(unit);
    return e ? e->attempts.load() : 0;
}

// Taking the pass lock waits for a running pass to end. After a hold returns, the task sends
// nothing until released, while cues go on collecting in the queue.
void HoldImageProTaskForTests(bool hold) {
    std::lock_guard pass(gPassLock);
    gTaskHeld = hold;
}

// The hold is released and the task joined before the fields are reset, because the task reads
// them. The loop covers the full array, not the current count, so units used under an earlier,
// larger count are cleared too.
void ResetImageProForTests() {
    HoldImageProTaskForTests(false);
    StopTask();
    for (short u = 0; u < kMaxEdje; ++u) {
        ONE_IMAGEPRO_DEVICE& e = TheEdje()[static_cast<size_t>(u)];
        CloseUnit(e);
        e.linkUp.store(0);
        e.everOpened = 0;
        e.helloDue.store(0);
        e.attempts.store(0);
        e.reconnectBase = 0;
        e.pollBase.store(0);
        e.replies = ImageProReplies();
        e.receiver.Reset();
        e.page.store(0);
        std::lock_guard lock(e.texts);
        e.address = kDefaultScalerAddress;
        e.user = "adtec";
        e.port = kImageProDefaultPort;
    }
    numEdje.store(0);
    std::lock_guard lock(gQueueLock);
    gQueueHead = gQueueCount = 0;
    gQueueDropped = 0;
}

}  // namespace orv
