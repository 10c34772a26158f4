/*
 * Reaches USB devices through libusb-1.0 and reports their coming and going. A poll lists the bus,
 * compares the list with the one the last poll kept and hands a new device object to the arrival
 * callback. The holder opens the device, may set a configuration, claims the first interface and
 * only then can move bulk data, by pipe number. Failures come back as kUsbError codes. A device
 * object holds its own libusb reference, but the context belongs to the transport and ends with
 * it, so devices must be closed and dropped before the transport.
 */
#include <libusb-1.0/libusb.h>

#include <map>
#include <vector>

#include "platform/usb/usb.h"

namespace orv::platform::usb {

namespace {

// Milliseconds, for control and bulk transfers alike. Zero would make libusb wait without limit.
constexpr unsigned kTimeoutMs = 100;

// libusb's errors are negative, so zero and counts pass through unchanged. Codes without a case of
// their own, such as LIBUSB_ERROR_ACCESS, become kUsbErrorIO.
int Map(int r) {
    if (r >= 0) return r;
    switch (r) {
        case LIBUSB_ERROR_NO_DEVICE: return kUsbErrorNoDevice;
        case LIBUSB_ERROR_TIMEOUT: return kUsbErrorTimeout;
        case LIBUSB_ERROR_PIPE: return kUsbErrorPipe;
        default: return kUsbErrorIO;
    }
}

// Bus and address are one byte each, so the two never overlap: bus 2, address 5 gives 0x0205.
uint32_t IdOf(libusb_device* d) {
    return (static_cast<uint32_t>(libusb_get_bus_number(d)) << 8) | libusb_get_device_address(d);
}

class LibusbDevice : public UsbDevice {
public:
    // Takes a reference of its own, since Poll gives up the list's references once the callbacks
    // return.
    LibusbDevice(libusb_device* device, const UsbDeviceInfo& info) : device_(libusb_ref_device(device)), info_(info) {}
    ~LibusbDevice() override {
        // The order matters: releasing the interface needs the open handle, and the handle must be
        // closed before the device reference goes.
        CloseInterface();
        Close();
        libusb_unref_device(device_);
    }
    UsbDeviceInfo Info() const override { return info_; }
    int Open() override {
        // A second open would overwrite the handle and leak the first.
        if (handle_) return kUsbOk;
        return Map(libusb_open(device_, &handle_));
    }
    void Close() override {
        if (handle_) libusb_close(handle_);
        handle_ = nullptr;
    }
    int ConfigurationCount() override {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(device_, &d) != 0) return kUsbErrorIO;
        return d.bNumConfigurations;
    }
    int ConfigurationValue(int index) override {
        libusb_config_descriptor* c = nullptr;
        int r = libusb_get_config_descriptor(device_, static_cast<uint8_t>(index), &c);
        if (r != 0) return Map(r);
        // Read before the descriptor is freed. This value, not the index, is what SetConfiguration
        // takes.
        const int value = c->bConfigurationValue;
        libusb_free_config_descriptor(c);
        return value;
    }
    int SetConfiguration(int value) override {
        if (!handle_) return kUsbErrorNotOpen;
        return Map(libusb_set_configuration(handle_, value));
    }
    // Reads the first alternate setting of the first interface and keeps its endpoint addresses in
    // descriptor order, which gives the pipe numbers. Returns how many there are. If the claim
    // fails, claimed_ is not set here.
    int OpenFirstInterface() override {
        if (!handle_) return kUsbErrorNotOpen;
        libusb_config_descriptor* c = nullptr;
        int r = libusb_get_active_config_descriptor(device_, &c);
        if (r != 0) return Map(r);
        endpoints_.clear();
        if (c->bNumInterfaces > 0 && c->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = c->interface[0].altsetting[0];
            interfaceNumber_ = alt.bInterfaceNumber;
            for (int e = 0; e < alt.bNumEndpoints; ++e) endpoints_.push_back(alt.endpoint[e].bEndpointAddress);
        }
        libusb_free_config_descriptor(c);
        r = libusb_claim_interface(handle_, interfaceNumber_);
        if (r != 0) return Map(r);
        claimed_ = true;
        return static_cast<int>(endpoints_.size());
    }
    void CloseInterface() override {
        if (claimed_ && handle_) libusb_release_interface(handle_, interfaceNumber_);
        claimed_ = false;
    }
    int ControlWrite(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                     uint16_t length) override {
        if (!handle_) return kUsbErrorNotOpen;
        // libusb takes a writable buffer for both directions, hence the copy. Success is kUsbOk,
        // not the byte count libusb returns.
        std::vector<uint8_t> copy(data, data + length);
        const int r = libusb_control_transfer(handle_, requestType, request, value, index, copy.data(), length, kTimeoutMs);
        return r < 0 ? Map(r) : kUsbOk;
    }
    int BulkWrite(int pipe, const uint8_t* data, int length) override {
        const int ep = Endpoint(pipe);
        if (ep < 0) return kUsbErrorPipe;
        std::vector<uint8_t> copy(data, data + length);
        int done = 0;
        return Map(libusb_bulk_transfer(handle_, static_cast<uint8_t>(ep), copy.data(), length, &done, kTimeoutMs));
    }
    int BulkRead(int pipe, uint8_t* data, int capacity, int* got) override {
        *got = 0;
        const int ep = Endpoint(pipe);
        if (ep < 0) return kUsbErrorPipe;
        // After a timeout `got` can be above zero: libusb counts the bytes that came before it.
        return Map(libusb_bulk_transfer(handle_, static_cast<uint8_t>(ep), data, capacity, got, kTimeoutMs));
    }

private:
    // Pipes count from 1. With endpoints 0x81 and 0x02, pipe 1 is 0x81, pipe 2 is 0x02, and pipe 3
    // gives -1, as does any pipe before the interface is claimed.
    int Endpoint(int pipe) const {
        if (!handle_ || !claimed_ || pipe < 1 || pipe > static_cast<int>(endpoints_.size())) return -1;
        return endpoints_[static_cast<size_t>(pipe - 1)];
    }
    libusb_device* device_;
    libusb_device_handle* handle_ = nullptr;
    UsbDeviceInfo info_;
    std::vector<uint8_t> endpoints_;
    int interfaceNumber_ = 0;
    bool claimed_ = false;
};

// Hot-plug by rescanning the bus on every Poll: works wherever libusb can list devices.
class LibusbTransport : public UsbTransport {
public:
    explicit LibusbTransport(libusb_context* ctx) : ctx_(ctx) {}
    ~LibusbTransport() override { libusb_exit(ctx_); }
    void Watch(Arrived arrived, Left left) override {
        arrived_ = std::move(arrived);
        left_ = std::move(left);
        // Forgetting the known devices makes the poll below report each one it lists as an
        // arrival, before Watch returns.
        present_.clear();
        Poll();
    }
    void Poll() override {
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx_, &list);
        // present_ stays as it was, so a failed listing does not look like every device leaving.
        if (n < 0) return;
        std::map<uint32_t, UsbDeviceInfo> now;
        std::vector<std::pair<libusb_device*, UsbDeviceInfo>> fresh;
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
            UsbDeviceInfo info{d.idVendor, d.idProduct, d.bcdDevice, IdOf(list[i])};
            now[info.id] = info;
            if (present_.find(info.id) == present_.end()) fresh.emplace_back(list[i], info);
        }
        // Departures go out before arrivals. present_ is replaced only after both, so a callback
        // that polled again would be told of the same changes once more.
        for (const auto& [id, info] : present_)
            if (now.find(id) == now.end() && left_) left_(info);
        for (const auto& [device, info] : fresh)
            if (arrived_) arrived_(std::make_shared<LibusbDevice>(device, info));
        present_ = std::move(now);
        // The 1 also drops the list's device references, so this must follow the arrivals: `fresh`
        // holds bare pointers into the list.
        libusb_free_device_list(list, 1);
    }

private:
    libusb_context* ctx_;
    std::map<uint32_t, UsbDeviceInfo> present_;
    Arrived arrived_;
    Left left_;
};

}  // namespace

// Null when libusb cannot start. Otherwise the transport owns the context.
std::unique_ptr<UsbTransport> MakeLibusbTransport() {
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) return nullptr;
    return std::make_unique<LibusbTransport>(ctx);
}

}  // namespace orv::platform::usb
