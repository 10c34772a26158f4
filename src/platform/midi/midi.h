// MIDI endpoints for the port layer: a client that lists MIDI devices (each with entities that
// hold destinations and sources), connects sources to its input and sends to destinations.
//
// Two backends, chosen at run time:
// - Loopback: in-process, always present. It holds one built-in device whose destination is
//   wired back to its source, and tests add scripted devices, inject bytes from their sources
//   and read what was sent to their destinations.
// - RtMidi: the ALSA sequencer where /dev/snd/seq exists, otherwise JACK MIDI when a JACK
//   server runs (checked first: the JACK backend must not be opened without a server).
//
// Every endpoint has a unique id that stays the same across rescans for as long as the
// endpoint exists under the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform::midi {

struct MidiEndpointInfo {
    int32_t uniqueId = 0;
    std::string name;
    bool offline = false;
};

struct MidiEntityInfo {
    std::vector<MidiEndpointInfo> destinations;
    std::vector<MidiEndpointInfo> sources;
};

struct MidiDeviceInfo {
    int32_t uniqueId = 0;
    std::string name;
    std::string manufacturer;
    std::string model;
    std::vector<MidiEntityInfo> entities;
};

enum class MidiBackendKind { Loopback, RtMidi };

// Called on the backend's own thread (or the injecting thread for the loopback) with the bytes
// one source delivered.
using MidiReadProc = void (*)(void* context, int32_t sourceUniqueId, const uint8_t* bytes, size_t length);
// Message 1: the set of devices or endpoints changed. Message 2: the MIDI system itself went away
// (a JACK server stopped or was killed); the client stays usable but finds no endpoints, connects
// nothing and opens no output while it is away. Message 3: the MIDI system is back (a JACK server
// of the same name answers again), told once after each message 2; the client has made its own
// connection to it again and reports changed endpoints (TakePortsChanged), so the owner lists them
// and connects its sources again.
using MidiNotifyProc = void (*)(void* context, int messageId);

class MidiClient {
public:
    virtual ~MidiClient() = default;
    virtual MidiBackendKind kind() const = 0;
    virtual std::vector<MidiDeviceInfo> Devices() = 0;
    virtual bool ConnectSource(int32_t sourceUniqueId) = 0;
    virtual bool IsDestination(int32_t uniqueId) = 0;
    virtual bool Send(int32_t destinationUniqueId, const uint8_t* bytes, size_t length) = 0;
    // Makes the connection to a destination ahead of the first send (some systems connect only
    // at their next cycle, and a message sent before that is lost). False, and *why when the
    // system said why, when the output cannot be opened; each send tries again.
    virtual bool PrepareDestination(int32_t destinationUniqueId, std::string* why = nullptr) {
        (void)why;
        return IsDestination(destinationUniqueId);
    }
    // True once after the endpoints changed, for systems that do not call the notify procedure
    // (the owner then lists them again). Ports that went away are no longer connected.
    virtual bool TakePortsChanged() { return false; }
};

// Makes a client of the given backend; null (and *why) when that backend cannot run here.
std::unique_ptr<MidiClient> CreateMidiClient(MidiBackendKind kind, const std::string& clientName, MidiReadProc read,
                                             MidiNotifyProc notify, void* context, std::string* why);

// Whether the RtMidi backend can run, and with which system ("ALSA", "JACK"); *why otherwise.
bool RtMidiUsable(std::string* systemOrWhy);

// Parses a backend name as stored in settings: "loopback" or "rtmidi" (any case).
bool ParseMidiBackendName(const std::string& text, MidiBackendKind* kind);

// Control of the loopback backend's devices (tests and the built-in loopback bus).
namespace loopback {

// Adds a device; endpoint and device ids left at 0 are assigned. Clients are told (message 1).
// Returns the device as stored, with its ids.
MidiDeviceInfo AddDevice(MidiDeviceInfo device);
void RemoveDevice(int32_t deviceUniqueId);
void SetOffline(int32_t destinationUniqueId, bool offline);
// Delivers bytes as if the source sent them, to every client connected to it.
bool Inject(int32_t sourceUniqueId, const uint8_t* bytes, size_t length);
// What was sent to a destination since the last call (the built-in bus echoes instead).
std::vector<uint8_t> TakeSent(int32_t destinationUniqueId);
// Back to only the built-in device.
void Reset();
// Ids of the built-in bus.
int32_t BuiltInDestination();
int32_t BuiltInSource();

}  // namespace loopback

}  // namespace orv::platform::midi
