// USB devices for the drivers of USB interfaces: a transport lists devices as they come and go
// (hot-plug) and gives a handle per device for control requests and bulk transfers on pipes.
//
// Two transports under the same driver code:
// - libusb: real devices, hot-plug through libusb's own notifications where the platform has
//   them, else by rescanning on Poll().
// - Scripted: no hardware; devices are plugged and unplugged by a test or a stand-in, every
//   bulk read answers from the device's script and every transfer is logged as a text line.
//
// Pipes are numbered as the device's interface lists its endpoints, from 1 (pipe 0 is the
// control pipe). Results are 0 for success or a negative error (kUsbError...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orv::platform::usb {

enum : int {
    kUsbOk = 0,
    kUsbErrorIO = -1,
    kUsbErrorNoDevice = -4,
    kUsbErrorTimeout = -7,
    kUsbErrorPipe = -9,
    kUsbErrorNotOpen = -12,
};

struct UsbDeviceInfo {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t release = 0;  // bcdDevice
    uint32_t id = 0;       // stable while the device stays plugged in
};

class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual UsbDeviceInfo Info() const = 0;
    virtual int Open() = 0;
    virtual void Close() = 0;
    virtual int ConfigurationCount() = 0;
    // The configuration value of configuration descriptor `index`, or a negative error.
    virtual int ConfigurationValue(int index) = 0;
    virtual int SetConfiguration(int value) = 0;
    // Claims the first interface (alternate setting 0); answers its endpoint count or an error.
    virtual int OpenFirstInterface() = 0;
    virtual void CloseInterface() = 0;
    virtual int ControlWrite(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                             uint16_t length) = 0;
    virtual int BulkWrite(int pipe, const uint8_t* data, int length) = 0;
    // Reads up to `capacity` bytes; `got` receives the count.
    virtual int BulkRead(int pipe, uint8_t* data, int capacity, int* got) = 0;
};

using DevicePtr = std::shared_ptr<UsbDevice>;

class UsbTransport {
public:
    virtual ~UsbTransport() = default;
    // Called on the thread that calls Poll (or Watch) for each device that arrives or leaves.
    using Arrived = std::function<void(const DevicePtr& device)>;
    using Left = std::function<void(const UsbDeviceInfo& info)>;
    // Reports every device present now, then arrivals and departures from the next Poll on.
    virtual void Watch(Arrived arrived, Left left) = 0;
    // Delivers pending arrivals and departures (the main thread's idle work).
    virtual void Poll() = 0;
};

// libusb; null when libusb cannot start.
std::unique_ptr<UsbTransport> MakeLibusbTransport();

// ---- Scripted transport ----------------------------------------------------------------------

// What a scripted device answers. Each bulk read takes the next reply of its pipe: bytes, or an
// error when `error` is set; with no reply left the read times out.
struct ScriptedReply {
    std::vector<uint8_t> bytes;
    int error = 0;
};

struct ScriptedDeviceSpec {
    UsbDeviceInfo info;
    int configurations = 1;
    int endpoints = 5;
    // Transfers that fail: "control" (every control write), "bulkwrite <pipe>", "open".
    std::vector<std::string> failing;
};

class ScriptedUsb : public UsbTransport {
public:
    ScriptedUsb();
    ~ScriptedUsb() override;
    void Watch(Arrived arrived, Left left) override;
    void Poll() override;

    // Plugs a device in (reported at the next Poll); answers its id.
    uint32_t Plug(const ScriptedDeviceSpec& spec);
    // Unplugs it: transfers on its handles fail with kUsbErrorNoDevice from now on.
    void Unplug(uint32_t id);
    // Queues replies for bulk reads of one pipe of a plugged device.
    void QueueRead(uint32_t id, int pipe, ScriptedReply reply);
    // Every transfer so far, one line each, for example
    //   "control 40 A0 7F92 0000 1: 01", "bulkwrite 1 2: 05 00", "bulkread 4 512 -> 12".
    std::vector<std::string> Log() const;
    void ClearLog();
    // Also hands every log line to `sink` as it is written (null: none).
    void SetLogSink(std::function<void(const std::string&)> sink);
    // Plugs the devices a script text describes, one command a line ('#' starts a comment):
    //   plug <vendor> <product> <release>   (hexadecimal) a device; the lines below are its own
    //   read <pipe> <hex bytes...>          a reply to one bulk read of that pipe
    //   readerror <pipe> <error>            a failed read
    //   fail <transfer>                      "control", "open" or "bulkwrite <pipe>"
    // False, with `error` naming the line, for a line it cannot read (nothing is plugged then).
    bool LoadScript(const std::string& text, std::string* error);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orv::platform::usb
