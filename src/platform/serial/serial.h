// Serial ports on termios: listing, opening with given line settings, non-blocking reads and a
// bounded per-port output queue so that a write never blocks the thread that sends (a serial
// line drains at its own rate: 249 bytes take about a quarter second at 9600 bit/s).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orv::platform::serial {

struct SerialPortInfo {
    std::string name;  // stable name the settings follow (by-id link name or tty name)
    std::string path;  // what is opened
};

// The serial ports of this machine: the links of /dev/serial/by-id, then /dev/ttyUSB*,
// /dev/ttyACM*, /dev/ttyAMA* and the /dev/ttyS* that have a device behind them, then each of
// `extraPaths` (named after the last part of its path). A device reached through a by-id link
// is listed once; a terminal that carries the kernel console is not listed. At most
// `maxCount` entries.
std::vector<SerialPortInfo> ListSerialPorts(const std::vector<std::string>& extraPaths, size_t maxCount);

enum class Parity { None, Even, Odd };

struct SerialSettings {
    int speed = 9600;  // bits per second
    int dataBits = 8;  // 5 to 8
    int stopBits = 1;  // 1 or 2
    Parity parity = Parity::None;
};

// Is this a speed termios can set?
bool SpeedSupported(int speed);

// The raw-mode terminal attributes for the settings; false when they cannot be expressed
// (unknown speed, data bits outside 5-8, stop bits other than 1 or 2).
bool BuildTermios(const SerialSettings& settings, termios* out);

enum class OpenStage { Ok = 0, Open = 1, Attributes = 3 };

// The plain descriptor of the older port code: opened like SerialPort::Open (read/write, no
// controlling terminal, non-blocking) and set to raw mode with `settings` (null: settings that
// cannot be expressed), without reading the attributes back or flushing. -1 on failure with
// the stage that failed and the system error number.
int OpenDescriptor(const std::string& path, const SerialSettings* settings, OpenStage* stage, int* error);
// Writes at once what the line takes: bytes written, or -1 (errno as write).
long WriteDescriptor(int fd, const void* bytes, size_t length);
// Reads what is waiting: bytes read, 0 none waiting, -1 error.
long ReadDescriptor(int fd, void* buffer, size_t size);
void CloseDescriptor(int fd);

class SerialPort {
public:
    static constexpr size_t kDefaultQueueLimit = 64 * 1024;

    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens path (read/write, no controlling terminal, non-blocking) and sets raw mode with the
    // given settings. On failure the stage that failed and the system error number.
    OpenStage Open(const std::string& path, const SerialSettings& settings, int* error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Writes what the line takes now and queues the rest; true when every byte was written or
    // queued. A packet that does not fit in the queue's room is refused whole (nothing of it is
    // written) and its bytes are counted as overflow.
    bool Write(const uint8_t* bytes, size_t length);
    // Pushes queued bytes that the line takes now (call it from a periodic poll).
    void Flush();
    // Reads what is waiting, up to size: bytes read, 0 none, -1 error.
    long Read(uint8_t* buffer, size_t size);

    size_t Queued() const;
    uint64_t Overflow() const;
    void SetQueueLimit(size_t bytes);

private:
    void FlushLocked();

    int fd_ = -1;
    mutable std::mutex mutex_;
    std::vector<uint8_t> queue_;
    size_t queueLimit_ = kDefaultQueueLimit;
    uint64_t overflow_ = 0;
};

}  // namespace orv::platform::serial
