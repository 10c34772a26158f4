// The RtMidi backend (ALSA sequencer or JACK MIDI) and the choice of backend.
#include "platform/midi/midi.h"

#include <rtmidi/RtMidi.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/jack/jack_probe.h"
#include "platform/jack/lost_client_closer.h"
#include "platform/midi/jack_midi_output.h"

namespace orv::platform::midi {

std::unique_ptr<MidiClient> MakeLoopbackClient(MidiReadProc read, MidiNotifyProc notify, void* context);

namespace {

// A stable id from the endpoint's name and direction (FNV-1a), never 0 or negative.
int32_t StableId(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    h &= 0x7FFFFFFFu;
    return static_cast<int32_t>(h ? h : 1);
}

bool ChooseApi(RtMidi::Api* api, std::string* systemOrWhy) {
    if (::access("/dev/snd/seq", R_OK | W_OK) == 0) {
        *api = RtMidi::LINUX_ALSA;
        if (systemOrWhy) *systemOrWhy = "ALSA";
        return true;
    }
    if (jack::ServerRuns()) {
        *api = RtMidi::UNIX_JACK;
        if (systemOrWhy) *systemOrWhy = "JACK";
        return true;
    }
    if (systemOrWhy) *systemOrWhy = "no ALSA sequencer and no JACK server";
    return false;
}

class RtMidiClient;

// An open output to one destination. On JACK it is our own: RtMidi's JACK output frees its
// message queue before it stops its client, and a process cycle under way then reads freed memory.
struct OpenOutput {
    std::unique_ptr<RtMidiOut> rt;
    std::unique_ptr<JackMidiOutput> jack;
};

struct InputBinding {
    RtMidiClient* client;
    int32_t sourceId;
};

class RtMidiClient final : public MidiClient {
public:
    RtMidiClient(RtMidi::Api api, std::string name, MidiReadProc read, MidiNotifyProc notify, void* context)
        : api_(api), name_(std::move(name)), read_(read), notify_(notify), context_(context) {
        listIn_ = std::make_unique<RtMidiIn>(api_, name_ + " list");
        listOut_ = std::make_unique<RtMidiOut>(api_, name_ + " list");
        if (api_ == RtMidi::UNIX_JACK) serverSocket_ = jack::ServerSocketPath();
        watcher_ = std::thread([this] { Watch(); });
    }
    ~RtMidiClient() override {
        {
            std::lock_guard lock(watchMutex_);
            stopping_ = true;
        }
        watchWake_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        if (serverGone_) {
            // The clients of a server that went away and not yet closed by the watcher: with
            // libjack stuck closing them would wait for ever, and closing them at quit has been
            // seen to crash inside libjack (its client object already freed) when the server died
            // while the sound output was being opened. No callback can come from them: they are
            // left as they are, and the program ends without libjack's own clean-up. Once the
            // watcher has closed them all, nothing is left open and the program ends as usual.
            std::lock_guard lock(m_);
            if (inputs_.empty() && outputs_.empty() && !listIn_ && !listOut_) return;
            jack::MarkClientsLeftOpenAtQuit();
            for (auto& [id, in] : inputs_) (void)in.release();
            for (auto& [id, out] : outputs_) {
                (void)out.rt.release();
                (void)out.jack.release();
            }
            (void)listIn_.release();
            (void)listOut_.release();
            for (auto& [id, b] : bindings_) (void)b.release();
            return;
        }
        if (api_ == RtMidi::UNIX_JACK) {
            // A server that no longer answers (stopped, or wedged under load) leaves the closing
            // of each client waiting for its reply for ever, and the quit with it: the clients
            // close on a thread of their own, waited for at most 3 s. One that takes longer is
            // left to itself and JACK is marked unusable (the program then ends without running
            // the JACK library's own clean-up under it).
            closer_.Close(TakeClients());
            closer_.FinishClosing();
            return;
        }
        // Input ports are closed without the lock held: closing waits for a callback in
        // progress, and that callback may be sending (which takes the lock).
        std::map<int32_t, std::unique_ptr<RtMidiIn>> inputs;
        {
            std::lock_guard lock(m_);
            inputs.swap(inputs_);
        }
        inputs.clear();  // no callback runs after this
        std::lock_guard lock(m_);
        outputs_.clear();
    }

    MidiBackendKind kind() const override { return MidiBackendKind::RtMidi; }

    std::vector<MidiDeviceInfo> Devices() override {
        std::lock_guard lock(m_);
        std::map<std::string, MidiDeviceInfo> byName;
        sourcePorts_.clear();
        destinationPorts_.clear();
        if (jackDown_) return {};
        try {
            for (unsigned i = 0, n = listOut_->getPortCount(); i < n; ++i) {
                std::string p = listOut_->getPortName(i);
                if (Own(p)) continue;
                MidiDeviceInfo& d = Entry(byName, p);
                int32_t id = StableId("d:" + p);
                d.entities[0].destinations.push_back({id, PortPart(p), false});
                destinationPorts_[id] = p;
            }
            for (unsigned i = 0, n = listIn_->getPortCount(); i < n; ++i) {
                std::string p = listIn_->getPortName(i);
                if (Own(p)) continue;
                MidiDeviceInfo& d = Entry(byName, p);
                int32_t id = StableId("s:" + p);
                d.entities[0].sources.push_back({id, PortPart(p), false});
                sourcePorts_[id] = p;
            }
        } catch (const RtMidiError&) {
            // A port that vanished while it was listed: list what was read.
        }
        std::vector<MidiDeviceInfo> out;
        for (auto& [k, d] : byName) out.push_back(std::move(d));
        return out;
    }

    bool ConnectSource(int32_t id) override {
        std::lock_guard lock(m_);
        auto it = sourcePorts_.find(id);
        if (it == sourcePorts_.end() || jackDown_) return false;
        if (inputs_.count(id)) return true;
        try {
            auto in = std::make_unique<RtMidiIn>(api_, name_);
            int index = FindPort(*in, it->second);
            if (index < 0) return false;
            auto binding = std::make_unique<InputBinding>(InputBinding{this, id});
            in->setCallback(&RtMidiClient::OnInput, binding.get());
            in->ignoreTypes(false, false, false);
            in->openPort(static_cast<unsigned>(index), "Input port");
            bindings_[id] = std::move(binding);
            inputs_[id] = std::move(in);
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }

    bool IsDestination(int32_t id) override {
        std::lock_guard lock(m_);
        return destinationPorts_.count(id) != 0;
    }

    bool Send(int32_t id, const uint8_t* bytes, size_t length) override {
        std::lock_guard lock(m_);
        OpenOutput* out = OutputLocked(id);
        if (!out) return false;
        if (out->jack) return out->jack->Send(bytes, length);
        try {
            out->rt->sendMessage(bytes, length);
            return true;
        } catch (const RtMidiError&) {
            outputs_.erase(id);
            return false;
        }
    }

    bool TakePortsChanged() override { return changed_.exchange(false); }

    bool PrepareDestination(int32_t id, std::string* why) override {
        std::lock_guard lock(m_);
        return OutputLocked(id, why) != nullptr;
    }

private:
    static void OnInput(double, std::vector<unsigned char>* message, void* user) {
        auto* b = static_cast<InputBinding*>(user);
        if (message && !message->empty() && b->client->read_) {
            b->client->read_(b->client->context_, b->sourceId, message->data(), message->size());
        }
    }

    // The open output for a destination, opened on first use; null (and *why) when it cannot be.
    OpenOutput* OutputLocked(int32_t id, std::string* why = nullptr) {
        auto it = destinationPorts_.find(id);
        if (it == destinationPorts_.end()) return nullptr;
        if (auto open = outputs_.find(id); open != outputs_.end()) return &open->second;
        if (jackDown_) {
            if (why) *why = "the JACK server went away";
            return nullptr;
        }
        OpenOutput out;
        if (api_ == RtMidi::UNIX_JACK) {
            out.jack = JackMidiOutput::Open(name_, it->second, why);
            if (!out.jack) return nullptr;
        } else {
            try {
                out.rt = std::make_unique<RtMidiOut>(api_, name_);
                int index = FindPort(*out.rt, it->second);
                if (index < 0) {
                    if (why) *why = "the port \"" + it->second + "\" is gone";
                    return nullptr;
                }
                out.rt->openPort(static_cast<unsigned>(index), "Output port");
            } catch (const RtMidiError& e) {
                if (why) *why = e.getMessage();
                return nullptr;
            }
        }
        return &(outputs_[id] = std::move(out));
    }

    bool Own(const std::string& port) const { return port.rfind(name_, 0) == 0; }

    // Port names read "client:port ..." on both systems: one device per client, its ports the
    // endpoints of one entity (a device's input and output port pair up as one entry).
    static std::string ClientPart(const std::string& port) {
        size_t c = port.find(':');
        return c == std::string::npos ? port : port.substr(0, c);
    }
    static std::string PortPart(const std::string& port) {
        size_t c = port.find(':');
        return c == std::string::npos ? port : port.substr(c + 1);
    }
    static MidiDeviceInfo& Entry(std::map<std::string, MidiDeviceInfo>& m, const std::string& port) {
        std::string client = ClientPart(port);
        MidiDeviceInfo& d = m[client];
        if (d.entities.empty()) {
            d.uniqueId = StableId("dev:" + client);
            d.name = client;
            d.entities.resize(1);
        }
        return d;
    }

    // Neither MIDI system tells a client here when other clients' ports come and go: the port
    // names are compared twice a second. A port that went away takes its connection with it (a
    // source that comes back, such as a restarted time code generator, is a new port to connect
    // to); the owner asks after changes (TakePortsChanged), lists the ports again and connects
    // what is new.
    // Other clients' ports; false when the listing failed part way (a port that vanished while it
    // was listed): that look is not taken as a change.
    bool PortNames(std::set<std::string>* names) {
        names->clear();
        std::lock_guard lock(m_);
        if (!listIn_ || !listOut_) return false;
        try {
            for (unsigned i = 0, n = listIn_->getPortCount(); i < n; ++i) {
                const std::string p = listIn_->getPortName(i);
                if (p.empty()) return false;  // gone between the count and the name
                if (!Own(p)) names->insert("s:" + p);
            }
            for (unsigned i = 0, n = listOut_->getPortCount(); i < n; ++i) {
                const std::string p = listOut_->getPortName(i);
                if (p.empty()) return false;
                if (!Own(p)) names->insert("d:" + p);
            }
        } catch (const RtMidiError&) {
            return false;
        }
        return true;
    }

    void Watch() {
        using Clock = std::chrono::steady_clock;
        std::set<std::string> known, now;
        PortNames(&known);
        Clock::time_point asked = Clock::now(), goneAt{};
        bool dropped = false;  // the clients of the server that went away are closed
        std::unique_lock wait(watchMutex_);
        while (!watchWake_.wait_for(wait, std::chrono::milliseconds(500), [this] { return stopping_; })) {
            wait.unlock();
            if (serverGone_) {
                // The clients of a server that went away never reach its successor, and libjack
                // takes no new client while they are open (one opened beside them breaks the
                // library's state for both). So they are closed first, a second after the server
                // was seen gone (RtAudio closes its own streams then), and the client is made
                // again once a server of the same name answers.
                if (!dropped && Clock::now() - goneAt >= std::chrono::seconds(1)) dropped = CloseDeadClients();
                if (dropped && !libraryStuck_ && jack::ServerSocketPresent(serverSocket_) && jack::ServerRuns() &&
                    MakeListClients()) {
                    serverGone_ = false;
                    dropped = false;
                    if (notify_) notify_(context_, 3);
                    PortNames(&known);
                    asked = Clock::now();
                    changed_.store(true);  // the owner lists the ports and connects its sources again
                }
                wait.lock();
                continue;
            }
            const bool listed = PortNames(&now);
            const bool changed = listed && now != known;
            if (changed) {
                ForgetGonePorts(now);
                known = std::move(now);
                changed_.store(true);
            }
            // A JACK server that went away takes every port with it, and this client's own
            // connection to it does not come back: the owner is told once (message 2). A server
            // that stops removes its socket file; one that was killed leaves it, and is found by
            // asking the socket (at a change of ports, and every two seconds).
            if (api_ == RtMidi::UNIX_JACK) {
                bool gone = !jack::ServerSocketPresent(serverSocket_);
                if (!gone && ((changed || !listed) || Clock::now() - asked >= std::chrono::seconds(2))) {
                    asked = Clock::now();
                    gone = !jack::ServerRuns();
                }
                if (gone) {
                    serverGone_ = true;
                    goneAt = Clock::now();
                    {
                        std::lock_guard lock(m_);
                        jackDown_ = true;  // nothing opens a client of the old server from now on
                    }
                    if (notify_) notify_(context_, 2);
                }
            }
            wait.lock();
        }
    }

    // Closes every JACK client of this client (their server went away) and empties the port
    // lists; the owner is asked to list again, and finds nothing until the server is back. The
    // closing runs on a thread of its own: libjack may leave it waiting for ever on a lock of the
    // server's lost connection (as it does RtAudio's), and then JACK is not used again in this
    // run. False while that closing has not ended.
    bool CloseDeadClients() {
        if (libraryStuck_) return false;
        if (jack::ClientLibraryStuck()) {
            libraryStuck_ = true;  // closing would wait for ever: the dead clients are left as they are
            return false;
        }
        auto dead = TakeClients();
        {
            std::lock_guard lock(m_);
            sourcePorts_.clear();
            destinationPorts_.clear();
        }
        changed_.store(true);
        closer_.Close(std::move(dead));
        closer_.FinishClosing();
        libraryStuck_ = jack::ClientLibraryStuck();
        return !libraryStuck_;
    }

    // The listing clients for a server that answers again; false when it does not take them yet.
    bool MakeListClients() {
        try {
            auto in = std::make_unique<RtMidiIn>(api_, name_ + " list");
            auto out = std::make_unique<RtMidiOut>(api_, name_ + " list");
            std::lock_guard lock(m_);
            listIn_ = std::move(in);
            listOut_ = std::move(out);
            jackDown_ = false;
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }

    void ForgetGonePorts(const std::set<std::string>& present) {
        std::vector<std::unique_ptr<RtMidiIn>> closing;
        {
            std::lock_guard lock(m_);
            for (auto it = inputs_.begin(); it != inputs_.end();) {
                auto port = sourcePorts_.find(it->first);
                if (port == sourcePorts_.end() || present.count("s:" + port->second) == 0) {
                    closing.push_back(std::move(it->second));
                    it = inputs_.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = outputs_.begin(); it != outputs_.end();) {
                auto port = destinationPorts_.find(it->first);
                if (port == destinationPorts_.end() || present.count("d:" + port->second) == 0)
                    it = outputs_.erase(it);
                else
                    ++it;
            }
        }
        // Closed without the lock: closing waits for a callback in progress, which may send.
        closing.clear();
    }

    template <typename Port>
    static int FindPort(Port& p, const std::string& name) {
        for (unsigned i = 0, n = p.getPortCount(); i < n; ++i) {
            if (p.getPortName(i) == name) return static_cast<int>(i);
        }
        return -1;
    }

    RtMidi::Api api_;
    std::string name_;
    MidiReadProc read_;
    MidiNotifyProc notify_;  // kept for the systems that tell of changes themselves
    void* context_;
    std::atomic<bool> changed_{false};
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool stopping_ = false;
    std::thread watcher_;
    std::mutex m_;
    std::unique_ptr<RtMidiIn> listIn_;
    std::unique_ptr<RtMidiOut> listOut_;
    std::map<int32_t, std::string> sourcePorts_;
    std::map<int32_t, std::string> destinationPorts_;
    // The JACK server went away and is not back yet (the watcher's own; read by the destructor
    // once the watcher has ended).
    bool serverGone_ = false;
    bool libraryStuck_ = false;  // the watcher's own: the dead clients could not be closed
    // The JACK server's request socket, named when the client was made: the server it was made
    // for, and the one whose return it waits for.
    std::string serverSocket_;
    bool jackDown_ = false;      // under m_: no client is opened, and the lists are empty
    struct DeadClients {
        std::map<int32_t, std::unique_ptr<InputBinding>> bindings;  // outlive the inputs
        std::map<int32_t, std::unique_ptr<RtMidiIn>> inputs;
        std::map<int32_t, OpenOutput> outputs;
        std::unique_ptr<RtMidiIn> listIn;
        std::unique_ptr<RtMidiOut> listOut;
        ~DeadClients() {
            outputs.clear();
            inputs.clear();  // before their bindings: no callback runs after this
        }
    };
    // Every client this client holds (inputs, outputs, the listing clients), taken out for closing.
    std::unique_ptr<DeadClients> TakeClients() {
        auto all = std::make_unique<DeadClients>();
        std::lock_guard lock(m_);
        all->inputs.swap(inputs_);
        all->bindings.swap(bindings_);
        all->outputs.swap(outputs_);
        all->listIn = std::move(listIn_);
        all->listOut = std::move(listOut_);
        return all;
    }
    jack::LostClientCloser closer_;  // closes the clients of a server that went away
    std::map<int32_t, std::unique_ptr<InputBinding>> bindings_;
    std::map<int32_t, std::unique_ptr<RtMidiIn>> inputs_;
    std::map<int32_t, OpenOutput> outputs_;
};

}  // namespace

bool RtMidiUsable(std::string* systemOrWhy) {
    RtMidi::Api api;
    return ChooseApi(&api, systemOrWhy);
}

bool ParseMidiBackendName(const std::string& text, MidiBackendKind* kind) {
    if (strcasecmp(text.c_str(), "loopback") == 0) {
        *kind = MidiBackendKind::Loopback;
        return true;
    }
    if (strcasecmp(text.c_str(), "rtmidi") == 0) {
        *kind = MidiBackendKind::RtMidi;
        return true;
    }
    return false;
}

std::unique_ptr<MidiClient> CreateMidiClient(MidiBackendKind kind, const std::string& clientName, MidiReadProc read,
                                             MidiNotifyProc notify, void* context, std::string* why) {
    if (kind == MidiBackendKind::Loopback) return MakeLoopbackClient(read, notify, context);
    RtMidi::Api api;
    std::string reason;
    if (!ChooseApi(&api, &reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    try {
        return std::make_unique<RtMidiClient>(api, clientName, read, notify, context);
    } catch (const RtMidiError& e) {
        if (why) *why = e.getMessage();
        return nullptr;
    }
}

}  // namespace orv::platform::midi
