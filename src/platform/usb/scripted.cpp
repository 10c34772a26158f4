/*
 * Plays USB devices from memory, so code that uses UsbDevice can run without hardware. Plug,
 * Unplug and QueueRead, or a whole text through LoadScript, change a state guarded by one lock.
 * Arrivals and departures wait there until Poll passes them to the callbacks given to Watch. The
 * device objects share that state: their bulk reads take queued replies, and their transfers are
 * written to a log that can also be followed through a sink. Callbacks and sink run with the lock
 * released, so they may plug devices or read the log.
 */
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <map>
#include <sstream>

#include "platform/usb/usb.h"

namespace orv::platform::usb {

// Held by ScriptedUsb and by each device object, so a device still works after the ScriptedUsb
// that made it is gone.
struct ScriptedUsb::State {
    // Stays in `devices` after unplugging, with `plugged` false for good. Plugging the same spec
    // again makes a new entry with a new id.
    struct Dev {
        ScriptedDeviceSpec spec;
        bool plugged = true;
        // Replies by pipe, taken first in, first out.
        std::map<int, std::deque<ScriptedReply>> reads;
    };
    mutable std::mutex lock;
    std::map<uint32_t, std::shared_ptr<Dev>> devices;
    std::vector<std::string> log;
    // Changes since the last Poll: ids here, whole infos in `left`.
    std::vector<uint32_t> arrived;
    std::vector<UsbDeviceInfo> left;
    uint32_t nextId = 1;
    Arrived onArrived;
    Left onLeft;
    std::function<void(const std::string&)> sink;

    // The sink is copied under the lock and called after it. The mutex is not recursive, so a sink
    // that read the log would otherwise deadlock, and for the same reason no caller may hold the
    // lock here.
    void Log(std::string line) {
        std::function<void(const std::string&)> out;
        {
            std::lock_guard<std::mutex> g(lock);
            log.push_back(line);
            out = sink;
        }
        if (out) out(line);
    }
};

namespace {

std::string Hex(const uint8_t* data, int length) {
    std::string s;
    // Room for a space, two digits and the closing zero. Bytes 1 and 171 give "01 AB"; no bytes
    // give an empty string.
    char b[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", data[i]);
        s += b;
    }
    return s;
}

// Compares the whole text, so "bulkwrite 2" fails writes to pipe 2 alone. An entry is not used up:
// the transfer fails each time.
bool Fails(const ScriptedDeviceSpec& spec, const std::string& what) {
    return std::find(spec.failing.begin(), spec.failing.end(), what) != spec.failing.end();
}

// Open and claimed flags belong to this object, while replies and the plugged flag are shared with
// other objects for the same device.
class ScriptedDevice : public UsbDevice {
public:
    ScriptedDevice(std::shared_ptr<ScriptedUsb::State> state, std::shared_ptr<ScriptedUsb::State::Dev> dev)
        : state_(std::move(state)), dev_(std::move(dev)) {}
    UsbDeviceInfo Info() const override { return dev_->spec.info; }
    int Open() override {
        if (!Plugged()) return kUsbErrorNoDevice;
        if (Fails(dev_->spec, "open")) return kUsbErrorIO;
        open_ = true;
        return kUsbOk;
    }
    void Close() override { open_ = false; }
    int ConfigurationCount() override { return Plugged() ? dev_->spec.configurations : kUsbErrorNoDevice; }
    int ConfigurationValue(int index) override {
        if (!Plugged()) return kUsbErrorNoDevice;
        // Values are made up as index + 1: with two configurations, index 0 gives 1, index 1 gives
        // 2, and index 2 is an error.
        return index >= 0 && index < dev_->spec.configurations ? index + 1 : kUsbErrorIO;
    }
    int SetConfiguration(int value) override {
        if (!open_ || !Plugged()) return kUsbErrorNotOpen;
        // The value is only logged. Refused calls leave no line, unlike the transfers below.
        state_->Log("configure " + std::to_string(value));
        return kUsbOk;
    }
    int OpenFirstInterface() override {
        if (!open_ || !Plugged()) return kUsbErrorNotOpen;
        interface_ = true;
        return dev_->spec.endpoints;
    }
    void CloseInterface() override { interface_ = false; }
    int ControlWrite(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                     uint16_t length) override {
        char head[64];
        std::snprintf(head, sizeof head, "control %02X %02X %04X %04X %u: ", requestType, request, value, index, length);
        // Logged before the checks, so refused and failing transfers show too. Two bytes may read
        // "control 40 05 0001 0000 2: 0A FF".
        state_->Log(head + Hex(data, length));
        if (!open_ || !Plugged()) return kUsbErrorNoDevice;
        return Fails(dev_->spec, "control") ? kUsbErrorPipe : kUsbOk;
    }
    int BulkWrite(int pipe, const uint8_t* data, int length) override {
        state_->Log("bulkwrite " + std::to_string(pipe) + " " + std::to_string(length) + ": " + Hex(data, length));
        if (!interface_ || !Plugged()) return kUsbErrorNoDevice;
        return Fails(dev_->spec, "bulkwrite " + std::to_string(pipe)) ? kUsbErrorPipe : kUsbOk;
    }
    // Takes the pipe's next reply, which holds either bytes or an error. An empty queue answers
    // with a timeout, as a silent device would.
    int BulkRead(int pipe, uint8_t* data, int capacity, int* got) override {
        *got = 0;
        int result = kUsbErrorTimeout;
        if (!interface_ || !Plugged()) {
            result = kUsbErrorNoDevice;
        } else {
            // Must end before the Log call below, which takes the same lock. Plugged takes it too,
            // so it is asked first.
            std::lock_guard<std::mutex> g(state_->lock);
            auto& queue = dev_->reads[pipe];
            if (!queue.empty()) {
                ScriptedReply r = std::move(queue.front());
                queue.pop_front();
                result = r.error;
                if (r.error == 0) {
                    *got = static_cast<int>(std::min<size_t>(r.bytes.size(), static_cast<size_t>(capacity)));
                    std::copy(r.bytes.begin(), r.bytes.begin() + *got, data);
                }
            }
        }
        state_->Log("bulkread " + std::to_string(pipe) + " " + std::to_string(capacity) + " -> " +
                    (result == 0 ? std::to_string(*got) : "error " + std::to_string(result)));
        return result;
    }

private:
    bool Plugged() const {
        std::lock_guard<std::mutex> g(state_->lock);
        return dev_->plugged;
    }
    std::shared_ptr<ScriptedUsb::State> state_;
    std::shared_ptr<ScriptedUsb::State::Dev> dev_;
    bool open_ = false;
    bool interface_ = false;
};

}  // namespace

ScriptedUsb::ScriptedUsb() : state_(std::make_shared<State>()) {}
ScriptedUsb::~ScriptedUsb() = default;

// Reports the devices already plugged before it returns, in the order they were plugged, since ids
// rise and the map is sorted.
void ScriptedUsb::Watch(Arrived arrived, Left left) {
    std::vector<uint32_t> present;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->onArrived = std::move(arrived);
        state_->onLeft = std::move(left);
        for (auto& [id, dev] : state_->devices)
            if (dev->plugged) present.push_back(id);
        // These are among `present`, so leaving them queued would make the next Poll report them
        // twice.
        state_->arrived.clear();
    }
    for (uint32_t id : present) {
        std::shared_ptr<State::Dev> dev;
        {
            std::lock_guard<std::mutex> g(state_->lock);
            // Finds its entry even if the device was unplugged meanwhile, because entries are
            // never erased.
            dev = state_->devices[id];
        }
        if (state_->onArrived) state_->onArrived(std::make_shared<ScriptedDevice>(state_, dev));
    }
}

void ScriptedUsb::Poll() {
    std::vector<uint32_t> arrived;
    std::vector<UsbDeviceInfo> left;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        // Swapping empties both queues at once, so what a callback plugs or unplugs waits for the
        // next Poll.
        arrived.swap(state_->arrived);
        left.swap(state_->left);
    }
    for (const UsbDeviceInfo& info : left)
        if (state_->onLeft) state_->onLeft(info);
    for (uint32_t id : arrived) {
        std::shared_ptr<State::Dev> dev;
        {
            std::lock_guard<std::mutex> g(state_->lock);
            auto it = state_->devices.find(id);
            // Unplugged since it was queued, perhaps by a callback just above: its arrival is
            // dropped.
            if (it == state_->devices.end() || !it->second->plugged) continue;
            dev = it->second;
        }
        if (state_->onArrived) state_->onArrived(std::make_shared<ScriptedDevice>(state_, dev));
    }
}

// Calls nobody: the arrival goes out at the next Poll or Watch. The id is valid at once, so
// replies can be queued before anyone sees the device.
uint32_t ScriptedUsb::Plug(const ScriptedDeviceSpec& spec) {
    std::lock_guard<std::mutex> g(state_->lock);
    auto dev = std::make_shared<State::Dev>();
    dev->spec = spec;
    const uint32_t id = state_->nextId++;
    // Replaces the id in the caller's spec, so the info reported later carries the one returned
    // here.
    dev->spec.info.id = id;
    state_->devices[id] = dev;
    state_->arrived.push_back(id);
    return id;
}

// Device objects see the change at their next call, the callback only at the next Poll. Unplugging
// twice, or an unknown id, does nothing, so a device leaves once.
void ScriptedUsb::Unplug(uint32_t id) {
    std::lock_guard<std::mutex> g(state_->lock);
    auto it = state_->devices.find(id);
    if (it == state_->devices.end() || !it->second->plugged) return;
    it->second->plugged = false;
    state_->left.push_back(it->second->spec.info);
}

void ScriptedUsb::QueueRead(uint32_t id, int pipe, ScriptedReply reply) {
    std::lock_guard<std::mutex> g(state_->lock);
    auto it = state_->devices.find(id);
    // A reply for an unknown id is dropped silently.
    if (it != state_->devices.end()) it->second->reads[pipe].push_back(std::move(reply));
}

std::vector<std::string> ScriptedUsb::Log() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->log;
}

// The sink gets lines logged from now on, not earlier ones. An empty function turns it off.
void ScriptedUsb::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->sink = std::move(sink);
}

// Parses the whole text before plugging anything, so a bad line leaves the state untouched. After
// "plug 1234 5678 0100", the line "read 1 0A FF" queues two bytes on pipe 1 and "fail bulkwrite 2"
// makes writes to pipe 2 fail.
bool ScriptedUsb::LoadScript(const std::string& text, std::string* error) {
    struct Pending {
        ScriptedDeviceSpec spec;
        std::vector<std::pair<int, ScriptedReply>> reads;
    };
    std::vector<Pending> devices;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the text.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command)) continue;
        if (command == "plug") {
            unsigned vendor = 0, product = 0, release = 0;
            // Read as hexadecimal into wider integers, so that 12345 is refused rather than cut to
            // 16 bits.
            if (!(words >> std::hex >> vendor >> product >> release) || vendor > 0xFFFF || product > 0xFFFF ||
                release > 0xFFFF)
                return fail("plug needs vendor, product and release");
            Pending p;
            p.spec.info = {static_cast<uint16_t>(vendor), static_cast<uint16_t>(product),
                           static_cast<uint16_t>(release), 0};
            devices.push_back(p);
            continue;
        }
        // The other commands apply to the device of the last "plug" line.
        if (devices.empty()) return fail("no device plugged yet");
        Pending& d = devices.back();
        if (command == "read") {
            int pipe = 0;
            if (!(words >> pipe) || pipe < 1 || pipe > 15) return fail("read needs a pipe 1-15");
            ScriptedReply r;
            std::string byte;
            while (words >> byte) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(byte.c_str(), &end, 16);
                // The whole word must be a number: "1G" stops at the G and "100" is above FF, so
                // both are refused. A reply holds at most 4096 bytes.
                if (end == byte.c_str() || *end != 0 || v > 0xFF || r.bytes.size() >= 4096)
                    return fail("not a hexadecimal byte");
                r.bytes.push_back(static_cast<uint8_t>(v));
            }
            d.reads.emplace_back(pipe, std::move(r));
        } else if (command == "readerror") {
            int pipe = 0, code = 0;
            // The code must be negative, since BulkRead takes an error of zero for success.
            if (!(words >> pipe >> code) || pipe < 1 || pipe > 15 || code >= 0) return fail("readerror needs a pipe and an error");
            ScriptedReply r;
            r.error = code;
            d.reads.emplace_back(pipe, std::move(r));
        } else if (command == "fail") {
            std::string what, rest;
            // Takes the rest of the line, because a name such as "bulkwrite 2" has a space in it
            // and Fails compares it whole.
            std::getline(words >> std::ws, what);
            if (what.empty()) return fail("fail needs a transfer");
            d.spec.failing.push_back(what);
        } else {
            return fail("unknown command");
        }
    }
    // Every line has parsed. Replies are queued right after each Plug, which returns the id they
    // need.
    for (Pending& p : devices) {
        const uint32_t id = Plug(p.spec);
        for (auto& [pipe, reply] : p.reads) QueueRead(id, pipe, std::move(reply));
    }
    return true;
}

void ScriptedUsb::ClearLog() {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->log.clear();
}

}  // namespace orv::platform::usb
