#include "devices/framework/midiports.h"

#include "core/logs.h"
#include "core/prefs.h"
#include "core/text_case.h"
#include "devices/framework/input.h"
#include "devices/framework/ports.h"
#include "platform/jack/jack_probe.h"

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orv {

namespace midi = platform::midi;

namespace {

// The table is rewritten by a rescan on the main thread while the MIDI system's thread reads
// it for every received packet: both sides hold tableMutex. No call into the device parsers
// is made while it is held.
std::mutex tableMutex;
std::array<ONE_OSX_MIDIPORT, kMaxMidiPorts> OSXMidiPorts;
std::atomic<int16_t> numMidiDevices{0};
std::atomic<bool> haveOSXCodeMidi{false};
midi::MidiBackendKind gKind = midi::MidiBackendKind::Loopback;

// The client stands for the input and output ports: it exists while the MIDI system runs.
// Callers take a reference under clientMutex and call it without the lock, so a device
// parser running in the read procedure may write MIDI again.
std::mutex clientMutex;
std::shared_ptr<midi::MidiClient> gClient;
std::mutex scanMutex;  // one rescan at a time

// Asks the MIDI system after changed endpoints (those that do not tell) and lists them again,
// so that a source that went away and came back (a restarted time code generator) is connected
// again while the program runs. Started with the client, stopped before it goes.
std::mutex watchMutex;
std::condition_variable watchWake;
bool watchStop = false;

// The watcher's thread; a program or test that ends without shutting the MIDI system down still
// stops and joins it at exit (a joinable thread destroyed would end the process).
struct EndpointWatchThread {
    std::thread thread;
    void Stop() {
        if (!thread.joinable()) return;
        {
            std::lock_guard lock(watchMutex);
            watchStop = true;
        }
        watchWake.notify_all();
        thread.join();
    }
    ~EndpointWatchThread() { Stop(); }
};
EndpointWatchThread watchThread;

std::shared_ptr<midi::MidiClient> Client() {
    std::lock_guard lock(clientMutex);
    return gClient;
}

void MyReadProc(void*, int32_t source, const uint8_t* bytes, size_t length);
void myNotifyProc(void*, int messageId);

// The id a binding keeps for an entry: its destination's, or its source's for an input-only
// entry (destination and source ids never coincide, so one id names one entry).
int32_t EntryId(const ONE_OSX_MIDIPORT& e) { return e.destinationID != 0 ? e.destinationID : e.sourceID; }

bool ContainsNoCase(const char* hay, const char* needle) {
    size_t n = std::strlen(needle);
    for (const char* p = hay; *p; ++p) {
        if (CompareNoCaseN(p, needle, n) == 0) return true;
    }
    return n == 0;
}

midi::MidiBackendKind ChosenBackend() {
    midi::MidiBackendKind k;
    if (const char* env = std::getenv("ORVANETZ_MIDI_BACKEND"); env && midi::ParseMidiBackendName(env, &k)) return k;
    char text[32] = {};
    if (GetCStringPreferences(kPrefsSettings, "midi/backend", text, sizeof text) && midi::ParseMidiBackendName(text, &k)) {
        return k;
    }
    return midi::RtMidiUsable(nullptr) ? midi::MidiBackendKind::RtMidi : midi::MidiBackendKind::Loopback;
}

void MyReadProc(void*, int32_t source, const uint8_t* bytes, size_t length) {
    int index = -1;
    PARSEMIDIIN record{};
    {
        std::lock_guard lock(tableMutex);
        for (int i = 0; i < numMidiDevices.load(); ++i) {
            if (source != 0 && OSXMidiPorts[static_cast<size_t>(i)].sourceID == source) {
                index = i;
                record = OSXMidiPorts[static_cast<size_t>(i)].parser;
                break;
            }
        }
    }
    if (index < 0) return;
    ONE_OSX_MIDIPORT& e = OSXMidiPorts[static_cast<size_t>(index)];
    for (size_t k = 0; k < length; ++k) {
        record.byte = bytes[k];
        record.sourceKind = 4;
        record.portIndex = static_cast<int16_t>(index);
        e.bytesReceived.fetch_add(1);
        NewParseSerialIn(&record);
        e.activity.store(1);
    }
}

// Set when the JACK server went away (and the log said MIDI comes back with it); cleared when it is back.
std::atomic<bool> jackGoneTold{false};

void myNotifyProc(void*, int messageId) {
    if (messageId == 1) ScanForAllInputsAndOutputsByDevicesEntity();
    if (messageId == 2) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- the JACK server went away: MIDI through JACK is off until it runs again\n");
        jackGoneTold.store(true);
    }
    if (messageId == 3) {
        jackGoneTold.store(false);
        printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- the JACK server is back: MIDI through JACK is on again\n");
    }
}

// A JACK client library found stuck after the server went away (by MIDI or by the sound) keeps
// MIDI through JACK off for the run: the log's promise that it comes back is taken back once.
void TellIfJackStaysOff() {
    if (!jackGoneTold.load() || !platform::jack::ClientLibraryStuck()) return;
    if (jackGoneTold.exchange(false))
        printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- MIDI through JACK stays off: %s\n", platform::jack::kClientLibraryStuckText);
}

void WatchEndpoints() {
    std::unique_lock wait(watchMutex);
    while (!watchWake.wait_for(wait, std::chrono::milliseconds(250), [] { return watchStop; })) {
        wait.unlock();
        TellIfJackStaysOff();
        if (std::shared_ptr<midi::MidiClient> client = Client(); client && client->TakePortsChanged()) {
            client.reset();  // the scan takes its own reference
            printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- MIDI endpoints changed: listing them again\n");
            ScanForAllInputsAndOutputsByDevicesEntity();
        }
        wait.lock();
    }
}

}  // namespace

short InitOSXCoreMidiWith(midi::MidiBackendKind kind) {
    ShutDownOSXCoreMidi();
    jackGoneTold.store(false);
    std::string why;
    auto client = midi::CreateMidiClient(kind, "Quorlav5", MyReadProc, myNotifyProc, nullptr, &why);
    if (!client) {
        InitPrintfDEBUG_INIT("CM -- MIDI not available: %s\n", why.c_str());
        return 0;
    }
    {
        std::lock_guard lock(clientMutex);
        gClient = std::shared_ptr<midi::MidiClient>(std::move(client));
        gKind = kind;
    }
    haveOSXCodeMidi.store(true);
    std::string system = "the in-process loopback";
    if (kind == midi::MidiBackendKind::RtMidi) {
        midi::RtMidiUsable(&system);
    }
    InitPrintfDEBUG_INIT("CM -- MIDI through %s\n", system.c_str());
    ScanForAllInputsAndOutputsByDevicesEntity();
    {
        std::lock_guard lock(watchMutex);
        watchStop = false;
    }
    watchThread.thread = std::thread(WatchEndpoints);
    return 0;
}

short InitOSXCoreMidi() { return InitOSXCoreMidiWith(ChosenBackend()); }

void ShutDownOSXCoreMidi() {
    watchThread.Stop();
    std::shared_ptr<midi::MidiClient> old;
    {
        std::lock_guard lock(clientMutex);
        old = std::move(gClient);
    }
    haveOSXCodeMidi.store(false);
    old.reset();  // no read procedure runs after this
    std::lock_guard lock(tableMutex);
    numMidiDevices.store(0);
}

short ScanForAllInputsAndOutputsByDevicesEntity() {
    std::lock_guard scanLock(scanMutex);
    std::shared_ptr<midi::MidiClient> client = Client();
    if (!client) return 1;
    std::vector<midi::MidiDeviceInfo> devices = client->Devices();
    std::vector<int32_t> toConnect;
    std::vector<std::pair<int32_t, std::string>> toPrepare;  // destination and its entry's name
    // The entries as the MIDI system lists them now.
    struct Listed {
        std::string name;
        int32_t destinationID = 0, sourceID = 0, offline = 0;
    };
    std::vector<Listed> listed;
    {
        auto add = [&](const std::string& deviceText, const midi::MidiEndpointInfo* dest,
                       const midi::MidiEndpointInfo* src) {
            const midi::MidiEndpointInfo* named = dest ? dest : src;
            char name[256];
            std::snprintf(name, sizeof name, "%.127s %.127s", deviceText.c_str(), named->name.c_str());
            listed.push_back(Listed{name, dest ? dest->uniqueId : 0, src ? src->uniqueId : 0, dest && dest->offline ? 1 : 0});
            if (src) toConnect.push_back(src->uniqueId);
            if (dest) toPrepare.emplace_back(dest->uniqueId, name);
        };
        long deviceIndex = 0;
        for (const auto& d : devices) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- Device %ld %s, %s, %s, unique id %ld\n", deviceIndex,
                       d.manufacturer.c_str(), d.name.c_str(), d.model.c_str(), static_cast<long>(d.uniqueId));
            // Manufacturer, name and model, leaving out the parts a MIDI system does not give.
            std::string deviceText;
            for (const std::string* part : {&d.manufacturer, &d.name, &d.model}) {
                if (part->empty()) continue;
                if (!deviceText.empty()) deviceText += ' ';
                deviceText += *part;
            }
            printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- Entity count %ld \n", static_cast<long>(d.entities.size()));
            long entityIndex = 0;
            for (const auto& en : d.entities) {
                printToLog(kLogWrite, kLogStartup, 0, 0, "CM ---- Entity %ld - ( %d dest ) ( %d source ) \n", entityIndex,
                           static_cast<int>(en.destinations.size()), static_cast<int>(en.sources.size()));
                size_t rows = std::max(en.destinations.size(), en.sources.size());
                for (size_t l = 0; l < rows; ++l) {
                    const midi::MidiEndpointInfo* dest = l < en.destinations.size() ? &en.destinations[l] : nullptr;
                    const midi::MidiEndpointInfo* src = l < en.sources.size() ? &en.sources[l] : nullptr;
                    if (dest) {
                        printToLog(kLogWrite, kLogStartup, 0, 0, "CM ------ dest %d %s %ld %s\n", static_cast<int>(l),
                                   dest->name.c_str(), static_cast<long>(dest->uniqueId),
                                   dest->offline ? "Offline" : "Online");
                    }
                    if (src) {
                        printToLog(kLogWrite, kLogStartup, 0, 0, "CM ------ source %d %s %ld\n", static_cast<int>(l),
                                   src->name.c_str(), static_cast<long>(src->uniqueId));
                    }
                    // Sources beyond the destinations (input-only devices) get entries of
                    // their own, so that their input reaches the devices.
                    add(deviceText, dest, src);
                }
                ++entityIndex;
            }
            ++deviceIndex;
        }
    }
    {
        // Port bindings name entries by their place in the table: an endpoint listed before
        // keeps its place, one that went away keeps its place marked offline (its binding finds
        // it again when it comes back), and new endpoints take the places after them.
        std::lock_guard lock(tableMutex);
        struct Slot {
            std::string name;
            int32_t destinationID = 0, sourceID = 0, offline = 0;
            bool fresh = false;  // new at this place: its counters start again
        };
        std::vector<Slot> slots;
        std::vector<bool> placed(listed.size(), false);
        const int before = numMidiDevices.load();
        for (int i = 0; i < before; ++i) {
            const ONE_OSX_MIDIPORT& old = OSXMidiPorts[static_cast<size_t>(i)];
            Slot slot{old.name, old.destinationID, old.sourceID, 1, false};
            for (size_t k = 0; k < listed.size(); ++k) {
                if (placed[k] || EntryId(old) == 0) continue;
                const int32_t id = listed[k].destinationID != 0 ? listed[k].destinationID : listed[k].sourceID;
                if (id != EntryId(old)) continue;
                slot = Slot{listed[k].name, listed[k].destinationID, listed[k].sourceID, listed[k].offline, false};
                placed[k] = true;
                break;
            }
            slots.push_back(std::move(slot));
        }
        for (size_t k = 0; k < listed.size(); ++k)
            if (!placed[k])
                slots.push_back(Slot{listed[k].name, listed[k].destinationID, listed[k].sourceID, listed[k].offline, true});
        // Too many: entries that went away make room first, from the end.
        for (size_t i = slots.size(); slots.size() > static_cast<size_t>(kMaxMidiPorts) && i-- > 0;)
            if (slots[i].offline && !slots[i].fresh && i >= static_cast<size_t>(before)) slots.erase(slots.begin() + static_cast<long>(i));
        for (size_t i = slots.size(); slots.size() > static_cast<size_t>(kMaxMidiPorts) && i-- > 0;)
            if (slots[i].offline) slots.erase(slots.begin() + static_cast<long>(i));
        if (slots.size() > static_cast<size_t>(kMaxMidiPorts)) slots.resize(kMaxMidiPorts);
        for (size_t i = 0; i < slots.size(); ++i) {
            ONE_OSX_MIDIPORT& e = OSXMidiPorts[i];
            const bool same = static_cast<int>(i) < before && !slots[i].fresh && EntryId(e) != 0 &&
                              EntryId(e) == (slots[i].destinationID != 0 ? slots[i].destinationID : slots[i].sourceID);
            std::snprintf(e.name, sizeof e.name, "%s", slots[i].name.c_str());
            e.destinationID = slots[i].destinationID;
            e.sourceID = slots[i].sourceID;
            e.offline = slots[i].offline;
            if (!same) {
                e.bytesSent.store(0);
                e.bytesReceived.store(0);
                e.activity.store(0);
                e.parser = PARSEMIDIIN{};
            }
            e.parser.sourceKind = 4;
            e.parser.portIndex = static_cast<int16_t>(i);
        }
        numMidiDevices.store(static_cast<int16_t>(slots.size()));
    }
    for (int32_t id : toConnect) client->ConnectSource(id);
    for (const auto& [id, name] : toPrepare) {
        std::string why;
        if (!client->PrepareDestination(id, &why) && !why.empty())
            printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- MIDI output to %s cannot be opened: %s\n", name.c_str(),
                       why.c_str());
    }
    return 1;
}

short WriteOSXMidi(short index, DATAPACKET* packet) {
    if (!haveOSXCodeMidi.load() || !packet || index < 0 || index >= numMidiDevices.load()) return 0;
    int32_t dest;
    {
        std::lock_guard lock(tableMutex);
        dest = OSXMidiPorts[static_cast<size_t>(index)].destinationID;
    }
    std::shared_ptr<midi::MidiClient> client = Client();
    if (!client || dest == 0 || !client->IsDestination(dest)) return 0;
    if (!client->Send(dest, packet->data, packet->length)) return 0;
    ONE_OSX_MIDIPORT& e = OSXMidiPorts[static_cast<size_t>(index)];
    e.bytesSent.fetch_add(packet->length);
    e.activity.store(1);
    return 1;
}

bool haveCoreMidi() { return haveOSXCodeMidi.load(); }
short getNumOSXMidiDevices() { return numMidiDevices.load(); }

long GetOSXMidiPortUniqueID(short index) {
    std::lock_guard lock(tableMutex);
    if (index < 0 || index >= kMaxMidiPorts) return 0;
    return EntryId(OSXMidiPorts[static_cast<size_t>(index)]);
}

void GetPortNameForOSXMidiUniqueID(long id, char* text) {
    if (!text) return;
    std::lock_guard lock(tableMutex);
    for (int i = 0; i < numMidiDevices.load(); ++i) {
        if (id != 0 && EntryId(OSXMidiPorts[static_cast<size_t>(i)]) == id) {
            std::snprintf(text, 256, "%s", OSXMidiPorts[static_cast<size_t>(i)].name);
            return;
        }
    }
    std::snprintf(text, 256, "OFF");
}

long FindMidiPortIDFromPartialName(const char* text) {
    if (!text || !*text) return 0;
    std::lock_guard lock(tableMutex);
    for (int i = 0; i < numMidiDevices.load(); ++i) {
        const ONE_OSX_MIDIPORT& e = OSXMidiPorts[static_cast<size_t>(i)];
        if (ContainsNoCase(e.name, text)) return EntryId(e);
    }
    return 0;
}

short FindOSXMidiEntryForUniqueID(long id) {
    if (id == 0) return -1;
    std::lock_guard lock(tableMutex);
    for (short i = 0; i < numMidiDevices.load(); ++i) {
        if (EntryId(OSXMidiPorts[static_cast<size_t>(i)]) == id) return i;
    }
    return -1;
}

short CheckForOSXMidiUniqueOutputID(long id) {
    if (const short i = FindOSXMidiEntryForUniqueID(id); i >= 0) return i;
    if (id != 0) printToLog(kLogWrite, kLogStartup, 0, 0, "CM -- MIDI endpoint with unique id %ld is not present\n", id);
    return -1;
}

void getOSXMidiDevicesIndexed(short index, char* text) {
    if (!text) return;
    std::lock_guard lock(tableMutex);
    if (index < 0 || index >= numMidiDevices.load()) {
        text[0] = 0;
        return;
    }
    const ONE_OSX_MIDIPORT& e = OSXMidiPorts[static_cast<size_t>(index)];
    std::snprintf(text, 256, "%.50s %s", e.name, e.offline == 1 ? " --- Offline" : "");
}

uint8_t GetOSXMidiPortChangedStatus(short index) {
    if (index < 0 || index >= kMaxMidiPorts) return 0;
    return OSXMidiPorts[static_cast<size_t>(index)].activity.exchange(0);
}

bool GetOSXMidiPortInfo(short index, int32_t* sourceID, int32_t* destinationID, int32_t* bytesSent,
                        int32_t* bytesReceived) {
    std::lock_guard lock(tableMutex);
    if (index < 0 || index >= numMidiDevices.load()) return false;
    const ONE_OSX_MIDIPORT& e = OSXMidiPorts[static_cast<size_t>(index)];
    if (sourceID) *sourceID = e.sourceID;
    if (destinationID) *destinationID = e.destinationID;
    if (bytesSent) *bytesSent = e.bytesSent.load();
    if (bytesReceived) *bytesReceived = e.bytesReceived.load();
    return true;
}

midi::MidiBackendKind GetMidiBackendKind() {
    std::lock_guard lock(clientMutex);
    return gKind;
}

}  // namespace orv
