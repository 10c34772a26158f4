/*
 * Finds serial ports and moves bytes through them without blocking. Listing merges three sources
 * into one list without duplicates. BuildTermios turns settings into line attributes for both ways
 * of opening: the bare descriptor functions, which keep no state, and SerialPort, which adds a
 * bounded output queue. In SerialPort, Write sends directly while the queue is empty and stores
 * what the line did not take; later Write and Flush calls drain it through FlushLocked. The mutex
 * guards the queue, its limit and the overflow count.
 */
#include "platform/serial/serial.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <termios.h>
#include <unistd.h>

namespace orv::platform::serial {

namespace fs = std::filesystem;

namespace {

struct SpeedRow {
    int speed;
    speed_t code;
};
// The B constants are codes that need not equal the speed in numbers, hence the table. A speed
// without a row is refused, not rounded to a neighbour.
constexpr SpeedRow kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

bool SpeedCode(int speed, speed_t* code) {
    for (const SpeedRow& r : kSpeeds) {
        if (r.speed == speed) {
            *code = r.code;
            return true;
        }
    }
    return false;
}

bool HasDeviceBehind(const std::string& ttyName) {
    // Legacy 8250 ports are listed whether or not a UART exists; those with a real one have an
    // I/O port or a platform device other than the placeholder.
    std::error_code ec;
    fs::path dev = fs::path("/sys/class/tty") / ttyName / "device";
    if (!fs::exists(dev, ec)) return false;
    fs::path driver = fs::read_symlink(dev / "driver", ec);
    if (ec) return false;
    return driver.filename() != "serial8250" || fs::exists(dev / "resources", ec);
}

// Terminals the kernel writes its console to: never listed, so that opening the ports at
// start-up does not change the console's line settings.
std::vector<std::string> ConsoleTerminals() {
    std::vector<std::string> out;
    FILE* f = std::fopen("/sys/class/tty/console/active", "r");
    // Without this file no terminal is held back from the list.
    if (!f) return out;
    char word[64];
    while (std::fscanf(f, "%63s", word) == 1) out.emplace_back(word);
    std::fclose(f);
    return out;
}

// A path that cannot be resolved, such as one that does not exist yet, stands for itself, so an
// extra path is still listed while its device is absent.
std::string Canonical(const std::string& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p : c.string();
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::vector<std::string>& extraPaths, size_t maxCount) {
    std::vector<SerialPortInfo> out;
    std::vector<std::string> seen;  // canonical device paths already listed
    // The first name given to a device wins. If a by-id link leads to /dev/ttyUSB0, the later
    // entry "ttyUSB0" resolves to the same path and is dropped, so the order of the sources below
    // matters.
    auto add = [&](std::string name, std::string path) {
        if (out.size() >= maxCount) return;
        std::string canon = Canonical(path);
        if (std::find(seen.begin(), seen.end(), canon) != seen.end()) return;
        seen.push_back(canon);
        out.push_back({std::move(name), std::move(path)});
    };
    std::error_code ec;
    std::vector<fs::path> byId;
    for (const auto& e : fs::directory_iterator("/dev/serial/by-id", ec)) byId.push_back(e.path());
    // Directory iteration has no defined order; sorting keeps the list the same from call to call
    // and decides which entries survive the maxCount cut.
    std::sort(byId.begin(), byId.end());
    for (const auto& p : byId) add(p.filename().string(), p.string());

    std::vector<std::string> ttys;
    const std::vector<std::string> consoles = ConsoleTerminals();
    for (const auto& e : fs::directory_iterator("/dev", ec)) {
        std::string n = e.path().filename().string();
        if (std::find(consoles.begin(), consoles.end(), n) != consoles.end()) continue;
        // Something must follow the prefix: "ttyS0" matches "ttyS", the bare name "ttyS" does not.
        auto starts = [&](const char* pre) { return n.rfind(pre, 0) == 0 && n.size() > std::char_traits<char>::length(pre); };
        if (starts("ttyUSB") || starts("ttyACM") || starts("ttyAMA") || (starts("ttyS") && HasDeviceBehind(n))) {
            ttys.push_back(n);
        }
    }
    std::sort(ttys.begin(), ttys.end());
    for (const auto& n : ttys) add(n, "/dev/" + n);
    for (const auto& p : extraPaths) {
        if (!p.empty()) add(fs::path(p).filename().string(), p);
    }
    return out;
}

bool SpeedSupported(int speed) {
    speed_t c;
    return SpeedCode(speed, &c);
}

bool BuildTermios(const SerialSettings& s, termios* out) {
    speed_t speed;
    if (!SpeedCode(s.speed, &speed) || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) {
        return false;
    }
    // Indexed by dataBits - 5, so 8 data bits pick entry 3, CS8. The range check above keeps the
    // index inside the table.
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Raw mode comes from the zeroed input, output and local flags: no echo, no line editing, no
    // translation of bytes. CLOCAL makes the port ignore the modem control lines, and CREAD
    // enables the receiver.
    termios t{};
    t.c_cflag = CREAD | CLOCAL | kSizes[s.dataBits - 5];
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (s.parity == Parity::Even) t.c_cflag |= PARENB;
    // PARODD only selects the kind of parity; without PARENB no parity bit would be used at all.
    if (s.parity == Parity::Odd) t.c_cflag |= PARENB | PARODD;
    // With both at zero a read returns at once with whatever is there, even if that is nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    *out = t;
    return true;
}

// On success the caller owns the descriptor and ends it with CloseDescriptor; when the attributes
// fail it is closed here. The error number is taken before that close, which could change errno.
int OpenDescriptor(const std::string& path, const SerialSettings* settings, OpenStage* stage, int* error) {
    *stage = OpenStage::Ok;
    *error = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *stage = OpenStage::Open;
        *error = errno;
        return -1;
    }
    termios t{};
    if (!settings || !BuildTermios(*settings, &t) || ::tcsetattr(fd, TCSANOW, &t) != 0) {
        *stage = OpenStage::Attributes;
        *error = errno ? errno : EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

long WriteDescriptor(int fd, const void* bytes, size_t length) { return static_cast<long>(::write(fd, bytes, length)); }

// An interrupted read counts as an error here, whereas SerialPort::Read reports it as nothing
// waiting.
long ReadDescriptor(int fd, void* buffer, size_t size) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<long>(n);
}

void CloseDescriptor(int fd) { ::close(fd); }

OpenStage SerialPort::Open(const std::string& path, const SerialSettings& s, int* error) {
    // The old port goes first, so a failed Open leaves this object closed with an empty queue, not
    // on its former device.
    Close();
    if (error) *error = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return OpenStage::Open;
    }
    termios t{};
    if (!BuildTermios(s, &t)) {
        ::close(fd);
        if (error) *error = EINVAL;
        return OpenStage::Attributes;
    }
    // Both sides of the comparison below are termios speed codes, not bits per second.
    speed_t speed = cfgetospeed(&t);
    // tcsetattr succeeds when any of the changes was made: read back to see that the device
    // took the speed.
    termios back{};
    if (::tcsetattr(fd, TCSANOW, &t) != 0 || ::tcgetattr(fd, &back) != 0 || cfgetospeed(&back) != speed) {
        if (error) *error = errno ? errno : EINVAL;
        ::close(fd);
        return OpenStage::Attributes;
    }
    ::tcflush(fd, TCIOFLUSH);
    // The descriptor is published only after it is fully set up and flushed. The overflow count is
    // not reset, so it runs on across reopening.
    std::lock_guard lock(mutex_);
    fd_ = fd;
    queue_.clear();
    return OpenStage::Ok;
}

void SerialPort::Close() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    queue_.clear();
}

// The caller must hold mutex_, which is not recursive and so cannot be taken again here. After a
// partial write the unsent tail stays in order at the front; when the write fails the queue is
// kept for the next attempt.
void SerialPort::FlushLocked() {
    if (fd_ < 0 || queue_.empty()) return;
    ssize_t n = ::write(fd_, queue_.data(), queue_.size());
    if (n > 0) queue_.erase(queue_.begin(), queue_.begin() + n);
}

bool SerialPort::Write(const uint8_t* bytes, size_t length) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return false;
    // Older bytes go first, which also makes room for the new packet.
    FlushLocked();
    // A packet is one device command: it goes out whole or not at all. When the queue could
    // not take all of it, none of it is written (a partial command would reach the device as
    // a different one). A packet that fits in the queue's room always fits after whatever the
    // line takes at once.
    size_t room = queueLimit_ > queue_.size() ? queueLimit_ - queue_.size() : 0;
    // With a limit of 65536 and 65000 bytes queued the room is 536: a packet of 600 is refused and
    // adds 600 to the overflow. The room is zero when the limit was lowered below what is already
    // queued.
    if (length > room) {
        overflow_ += length;
        return false;
    }
    size_t done = 0;
    // Writing directly while bytes are still queued would let this packet overtake them.
    if (queue_.empty() && length > 0) {
        ssize_t n = ::write(fd_, bytes, length);
        if (n > 0) {
            done = static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // The line is gone (the far end closed, the adapter was pulled): refused, not queued.
            return false;
        }
    }
    // If the line took 100 of 249 bytes, the other 149 are queued. When it was busy or the write
    // was interrupted, done is still 0 and the whole packet is queued.
    queue_.insert(queue_.end(), bytes + done, bytes + length);
    return true;
}

void SerialPort::Flush() {
    std::lock_guard lock(mutex_);
    FlushLocked();
}

long SerialPort::Read(uint8_t* buffer, size_t size) {
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = fd_;
    }
    // A closed port reads like an idle line; a caller that must tell them apart asks IsOpen.
    if (fd < 0) return 0;
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    return static_cast<long>(n);
}

size_t SerialPort::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// Counts only bytes refused for lack of room; packets refused because the port is closed or the
// line failed are not included.
uint64_t SerialPort::Overflow() const {
    std::lock_guard lock(mutex_);
    return overflow_;
}

// Lowering the limit drops nothing already queued; Write refuses packets until enough has drained.
void SerialPort::SetQueueLimit(size_t bytes) {
    std::lock_guard lock(mutex_);
    queueLimit_ = bytes;
}

}  // namespace orv::platform::serial
