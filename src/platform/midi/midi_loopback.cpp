// The in-process loopback backend.
#include "platform/midi/midi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace orv::platform::midi {

namespace {

constexpr int32_t kBuiltInDevice = 0x4F520000;
constexpr int32_t kBuiltInDestination = 0x4F520001;
constexpr int32_t kBuiltInSource = 0x4F520002;

// What one client registered: its callbacks and connections. Calls into the client run under
// callMutex only (never under the registry lock), so a read procedure may call back into the
// backend, and the client's teardown waits for a call in progress.
struct ClientState {
    // Held during each call into the client, so its callbacks never overlap, and taken by teardown
    // to wait for one still running.
    std::mutex callMutex;
    // Guarded by callMutex. A delivery may have copied this state into its target list before the
    // client unregistered; the cleared flag makes it skip the call.
    bool alive = true;
    MidiReadProc read = nullptr;
    MidiNotifyProc notify = nullptr;
    void* context = nullptr;
    std::set<int32_t> connected;  // guarded by the registry lock
};

struct Registry {
    std::mutex m;
    std::vector<MidiDeviceInfo> devices;
    // Bytes sent to destinations other than the built-in one, keyed by destination id, until a
    // test takes them.
    std::map<int32_t, std::vector<uint8_t>> sent;
    std::vector<std::shared_ptr<ClientState>> clients;
    // Next id for devices and endpoints added without one; it only counts up, so a reset does not
    // hand out earlier ids again.
    int32_t nextId = 0x00100000;
    bool initialised = false;
};

// Never destroyed: clients held by other files' statics go away after this file's statics at
// exit, and their teardown still takes the registry.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

MidiDeviceInfo BuiltInDevice() {
    MidiDeviceInfo d;
    d.uniqueId = kBuiltInDevice;
    d.name = "Loopback";
    d.manufacturer = "OrvaneTZ";
    d.model = "Bus";
    MidiEntityInfo e;
    e.destinations.push_back({kBuiltInDestination, "Bus 1", false});
    e.sources.push_back({kBuiltInSource, "Bus 1", false});
    d.entities.push_back(std::move(e));
    return d;
}

// Adds the built-in device on first use. The caller holds the registry lock, which also guards the
// flag.
void EnsureInit(Registry& r) {
    if (!r.initialised) {
        r.devices.push_back(BuiltInDevice());
        r.initialised = true;
    }
}

// Visits endpoints device by device, destinations before sources within an entity, passing true
// for a destination. Stops with true as soon as the visitor returns true. The caller holds the
// registry lock.
template <typename F>
bool ForEachEndpoint(Registry& r, F f) {
    for (auto& d : r.devices) {
        for (auto& e : d.entities) {
            for (auto& x : e.destinations) {
                if (f(x, true)) return true;
            }
            for (auto& x : e.sources) {
                if (f(x, false)) return true;
            }
        }
    }
    return false;
}

// The direction must match as well as the id, so a source's id is not accepted where a destination
// is wanted.
bool HasEndpoint(Registry& r, int32_t id, bool destination) {
    return ForEachEndpoint(r, [&](const MidiEndpointInfo& x, bool isDest) { return isDest == destination && x.uniqueId == id; });
}

// Takes its own list of shared states, copied under the registry lock, so clients can come and go
// while the callbacks run without that lock.
void NotifyAll(std::vector<std::shared_ptr<ClientState>> clients) {
    for (auto& c : clients) {
        std::lock_guard call(c->callMutex);
        if (c->alive && c->notify) c->notify(c->context, 1);
    }
}

// Works in two phases: the targets are picked under the registry lock, then called after it is
// released, each under its own callMutex. True means the source exists, even if no client is
// connected to it.
bool Deliver(int32_t source, const uint8_t* bytes, size_t length) {
    std::vector<std::shared_ptr<ClientState>> targets;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        // Checked before the connections, because a client's set can still hold the id of a source
        // whose device has been removed.
        if (!HasEndpoint(r, source, false)) return false;
        for (auto& c : r.clients) {
            if (c->connected.count(source)) targets.push_back(c);
        }
    }
    for (auto& c : targets) {
        std::lock_guard call(c->callMutex);
        if (c->alive && c->read) c->read(c->context, source, bytes, length);
    }
    return true;
}

class LoopbackClient final : public MidiClient {
public:
    // Registers the client, from which moment other threads can notify it.
    explicit LoopbackClient(std::shared_ptr<ClientState> s) : state_(std::move(s)) {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        r.clients.push_back(state_);
    }
    // Unregisters first so that new deliveries no longer find the client, then waits on callMutex
    // for a call under way. The registry lock is released in between: a running callback may need
    // it to finish, and waiting while holding it would deadlock. After this returns, the callbacks
    // and their context are no longer used.
    ~LoopbackClient() override {
        {
            Registry& r = Reg();
            std::lock_guard lock(r.m);
            r.clients.erase(std::remove(r.clients.begin(), r.clients.end(), state_), r.clients.end());
        }
        std::lock_guard call(state_->callMutex);
        state_->alive = false;
    }
    MidiBackendKind kind() const override { return MidiBackendKind::Loopback; }
    std::vector<MidiDeviceInfo> Devices() override {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        return r.devices;
    }
    bool ConnectSource(int32_t id) override {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        if (!HasEndpoint(r, id, false)) return false;
        // Connections are a set, so connecting the same source twice still delivers each message
        // once.
        state_->connected.insert(id);
        return true;
    }
    bool IsDestination(int32_t id) override {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        return HasEndpoint(r, id, true);
    }
    bool Send(int32_t id, const uint8_t* bytes, size_t length) override {
        {
            Registry& r = Reg();
            std::lock_guard lock(r.m);
            EnsureInit(r);
            if (!HasEndpoint(r, id, true)) return false;
            // Other destinations record what they get; the built-in one falls through and echoes
            // after the lock is released, since delivery takes the registry lock itself.
            if (id != kBuiltInDestination) {
                auto& v = r.sent[id];
                // The size is tested before appending, so a message is stored whole or not at all.
                // A buffer of 1048575 bytes still takes 3 more and ends at 1048578; later messages
                // are then discarded, with success still returned, until the buffer is taken.
                if (v.size() < (1u << 20)) v.insert(v.end(), bytes, bytes + length);
                return true;
            }
        }
        return Deliver(kBuiltInSource, bytes, length);
    }

private:
    std::shared_ptr<ClientState> state_;
};

}  // namespace

std::unique_ptr<MidiClient> MakeLoopbackClient(MidiReadProc read, MidiNotifyProc notify, void* context) {
    // The callbacks are filled in before the client's constructor publishes the state, because a
    // notification may arrive from another thread right after that.
    auto s = std::make_shared<ClientState>();
    s->read = read;
    s->notify = notify;
    s->context = context;
    return std::make_unique<LoopbackClient>(std::move(s));
}

namespace loopback {

MidiDeviceInfo AddDevice(MidiDeviceInfo device) {
    std::vector<std::shared_ptr<ClientState>> clients;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        // Ids are given to the device first, then entity by entity to destinations and sources. In
        // a fresh registry, a device with one of each and no ids gets 0x00100000, 0x00100001 and
        // 0x00100002.
        if (device.uniqueId == 0) device.uniqueId = r.nextId++;
        for (auto& e : device.entities) {
            for (auto& x : e.destinations) {
                if (x.uniqueId == 0) x.uniqueId = r.nextId++;
            }
            for (auto& x : e.sources) {
                if (x.uniqueId == 0) x.uniqueId = r.nextId++;
            }
        }
        r.devices.push_back(device);
        clients = r.clients;
    }
    NotifyAll(std::move(clients));
    return device;
}

void RemoveDevice(int32_t deviceUniqueId) {
    std::vector<std::shared_ptr<ClientState>> clients;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        EnsureInit(r);
        auto it = std::remove_if(r.devices.begin(), r.devices.end(),
                                 [&](const MidiDeviceInfo& d) { return d.uniqueId == deviceUniqueId; });
        // An unknown id changes nothing, so no client is notified.
        if (it == r.devices.end()) return;
        r.devices.erase(it, r.devices.end());
        clients = r.clients;
    }
    NotifyAll(std::move(clients));
}

void SetOffline(int32_t id, bool offline) {
    Registry& r = Reg();
    std::lock_guard lock(r.m);
    EnsureInit(r);
    // Returning false keeps the walk going, so each endpoint with this id is updated, whether
    // source or destination. Clients get no notification; they see the flag when they next list
    // the devices.
    ForEachEndpoint(r, [&](MidiEndpointInfo& x, bool) {
        if (x.uniqueId == id) x.offline = offline;
        return false;
    });
}

bool Inject(int32_t sourceUniqueId, const uint8_t* bytes, size_t length) { return Deliver(sourceUniqueId, bytes, length); }

std::vector<uint8_t> TakeSent(int32_t destinationUniqueId) {
    Registry& r = Reg();
    std::lock_guard lock(r.m);
    std::vector<uint8_t> out;
    auto it = r.sent.find(destinationUniqueId);
    // Swapping hands over the bytes and leaves an empty buffer behind, so recording can start
    // again after the size limit was reached.
    if (it != r.sent.end()) out.swap(it->second);
    return out;
}

void Reset() {
    Registry& r = Reg();
    std::lock_guard lock(r.m);
    r.devices.clear();
    r.sent.clear();
    // Clearing the flag makes the next line add the built-in device again. Registered clients and
    // their connection sets are kept, and no notification is sent.
    r.initialised = false;
    EnsureInit(r);
}

int32_t BuiltInDestination() { return kBuiltInDestination; }
int32_t BuiltInSource() { return kBuiltInSource; }

}  // namespace loopback

}  // namespace orv::platform::midi
