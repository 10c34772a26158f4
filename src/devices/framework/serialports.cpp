/*
 * Keeps a fixed table of serial ports and takes them from discovery through saved settings and
 * opening to byte traffic. SetupOSXSerialPorts has to come first; after it
 * CheckOSXSerialPortInputs polls the open ports and feeds their parsers, SerialPortOSXWrite sends
 * packets, and ShutDownOSXSerialPorts saves and closes. A descriptor of -1 keeps an entry out of
 * reading and writing. Line settings are held as small codes that index the tables below. The four
 * functions at the end work on bare descriptors and leave the table alone.
 */
#include "devices/framework/serialports.h"

#include "core/logs.h"
#include "devices/framework/input.h"
#include "devices/framework/ports.h"
#include "devices/framework/settings.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv {

namespace serial = platform::serial;

namespace {

// Entries below osxSerialPortCount are the listed ports. The storage never moves, so a pointer to
// an entry stays valid, but a new setup may put another port into it.
std::array<ONE_OSX_SERIALPORT, kMaxSerialPorts> OSXSerialPorts;
std::atomic<int16_t> osxSerialPortCount{0};

std::mutex gExtraMutex;
std::vector<std::string> gExtraPaths;
// Tells a list that was set empty from one that was never set: once true, the environment variable
// is no longer read. Guarded by gExtraMutex, as is the list.
bool gExtraSet = false;

// Indexed by the stored rate code, in step with kRateTexts: code 7 is 19200 in both. Code 0 runs
// at 9600 but shows as blank, while code 6 is 9600 with its text.
constexpr std::array<int, 12> kRates = {9600, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr std::array<const char*, 12> kRateTexts = {"",     "300",   "600",   "1200",   "2400",   "4800",
                                                    "9600", "19200", "38400", "57600", "115.2k", "230.4k"};
constexpr std::array<const char*, 3> kDataBitsTexts = {"", "7", "8"};
constexpr std::array<const char*, 4> kStopBitsTexts = {"", "1", "1.5", "2"};
constexpr std::array<const char*, 4> kParityTexts = {"", "N", "E", "O"};

const long kSERx = SettingsType("SERx");

std::vector<std::string> ExtraPaths() {
    std::lock_guard lock(gExtraMutex);
    if (gExtraSet) return gExtraPaths;
    std::vector<std::string> out;
    if (const char* env = std::getenv("ORVANETZ_SERIAL_PORTS")) {
        std::string s = env;
        size_t start = 0;
        // Splits at colons and skips empty pieces, so "a::b" gives a and b. After the last piece
        // start becomes size + 1, which ends the loop.
        while (start <= s.size()) {
            size_t end = s.find(':', start);
            if (end == std::string::npos) end = s.size();
            if (end > start) out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
    }
    return out;
}

// Low byte first whatever the machine's own order, so -2 is stored as FE FF. ReadLE16 is the
// inverse.
void WriteLE16(std::vector<uint8_t>& v, int16_t x) {
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>((static_cast<uint16_t>(x) >> 8) & 0xFF));
}

int16_t ReadLE16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The destination must hold 256 bytes. Longer names are cut to 255 plus the terminator, and null
// gives an empty name.
void CopyName(char* dst, const char* src) { std::snprintf(dst, 256, "%s", src ? src : ""); }

}  // namespace

// A code outside 0..11 answers 0, which is no usable speed.
int SerialRateFromCode(int code) { return code >= 0 && code < static_cast<int>(kRates.size()) ? kRates[static_cast<size_t>(code)] : 0; }

// Code 0 and a code out of range both give an empty text, here and in the three functions that
// follow.
const char* SerialRateText(int code) {
    return code >= 0 && code < static_cast<int>(kRateTexts.size()) ? kRateTexts[static_cast<size_t>(code)] : "";
}
const char* SerialDataBitsText(int code) {
    return code >= 0 && code < static_cast<int>(kDataBitsTexts.size()) ? kDataBitsTexts[static_cast<size_t>(code)] : "";
}
const char* SerialStopBitsText(int code) {
    return code >= 0 && code < static_cast<int>(kStopBitsTexts.size()) ? kStopBitsTexts[static_cast<size_t>(code)] : "";
}
const char* SerialParityText(int code) {
    return code >= 0 && code < static_cast<int>(kParityTexts.size()) ? kParityTexts[static_cast<size_t>(code)] : "";
}

// Checks all four codes before it writes to out, so a false answer leaves out unchanged; out must
// not be null. Codes 7, 2, 1, 2 give 19200 baud, 8 data bits, 1 stop bit and even parity.
bool SerialSettingsFromCodes(short rate, short dataBits, short stopBits, short parity, serial::SerialSettings* out) {
    if (rate < 0 || rate > 11 || dataBits < 0 || dataBits > 2 || stopBits < 0 || stopBits > 3 || parity < 0 ||
        parity > 3) {
        return false;
    }
    serial::SerialSettings s;
    s.speed = SerialRateFromCode(rate);
    // The line gets what the settings show: "7" opens with 7 data bits, "2" with two stop bits.
    static constexpr int kBits[] = {5, 7, 8};
    // Code 0, shown as blank, selects 5 data bits, the one case in which stop code 2 asks for two
    // stop bits.
    s.dataBits = kBits[dataBits];
    // One and a half stop bits exist only with 5 data bits (the UART's "two" setting gives
    // 1.5 there); with more data bits the nearest is one.
    s.stopBits = stopBits == 3 || (stopBits == 2 && s.dataBits == 5) ? 2 : 1;
    // Parity codes 0 and 1 both mean none; they differ only in the text shown.
    s.parity = parity == 2 ? serial::Parity::Even : parity == 3 ? serial::Parity::Odd : serial::Parity::None;
    *out = s;
    return true;
}

// Codes 7, 2, 1, 1 for rate, data bits, parity and stop bits read "19200 8N1".
void SerialShortFormText(const SERIAL_PORT_SETTINGS* s, char* text, size_t size) {
    if (!s || !text) return;
    std::snprintf(text, size, "%s %s%s%s", SerialRateText(s->rate), SerialDataBitsText(s->dataBits),
                  SerialParityText(s->parity), SerialStopBitsText(s->stopBits));
}

// Six 16-bit values fill bytes 0 to 11, then the name follows from byte 12, padded with zeros to
// the fixed record size. UnpackSerialPortSettings relies on these same offsets.
std::vector<uint8_t> PackSerialPortSettings(const SERIAL_PORT_SETTINGS& s) {
    std::vector<uint8_t> v;
    v.reserve(kSerialSettingsRecordSize);
    for (int16_t x : {s.mode, s.rate, s.dataBits, s.stopBits, s.parity, s.spare}) WriteLE16(v, x);
    size_t n = strnlen(s.name, 255);
    v.insert(v.end(), s.name, s.name + n);
    v.resize(kSerialSettingsRecordSize, 0);
    return v;
}

bool UnpackSerialPortSettings(const std::vector<uint8_t>& b, SERIAL_PORT_SETTINGS* s) {
    // The size must match exactly; otherwise the record is refused and s stays as it was.
    if (b.size() != static_cast<size_t>(kSerialSettingsRecordSize) || !s) return false;
    s->mode = ReadLE16(&b[0]);
    s->rate = ReadLE16(&b[2]);
    s->dataBits = ReadLE16(&b[4]);
    s->stopBits = ReadLE16(&b[6]);
    s->parity = ReadLE16(&b[8]);
    s->spare = ReadLE16(&b[10]);
    std::memcpy(s->name, &b[12], 256);
    s->name[255] = 0;
    return true;
}

// Takes effect at the next SetupOSXSerialPorts; ports already listed are not touched.
void SetExtraSerialPortPaths(const std::vector<std::string>& paths) {
    std::lock_guard lock(gExtraMutex);
    gExtraPaths = paths;
    gExtraSet = true;
}

void LoadOSXSerialSetup() {
    SettingsBlock countBlock = LoadSettingsResource(kSERx, 150);
    if (!countBlock || countBlock->size() != 2) return;
    int16_t stored = ReadLE16(countBlock->data());
    // The cap bounds the loop if the stored count is damaged, and a negative count reads nothing.
    for (int n = 0; n < stored && n < 1000; ++n) {
        SettingsBlock b = LoadSettingsResource(kSERx, static_cast<short>(310 + n));
        SERIAL_PORT_SETTINGS s;
        if (!b || !UnpackSerialPortSettings(*b, &s)) continue;
        for (int i = 0; i < osxSerialPortCount.load(); ++i) {
            ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(i)];
            // Records are matched by name and not by position, so a port that has moved from slot
            // 0 to slot 2 keeps its settings. The search goes on after a match, so ports sharing a
            // name all receive them.
            if (std::strcmp(e.name, s.name) != 0) continue;
            e.settings.rate = s.rate;
            e.settings.dataBits = s.dataBits;
            e.settings.stopBits = s.stopBits;
            e.settings.parity = s.parity;
        }
    }
}

void SaveOSXSerialSetup() {
    int16_t count = osxSerialPortCount.load();
    for (int n = 0; n < count; ++n) {
        ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(n)];
        // The name goes into the record because loading finds the port by it.
        CopyName(e.settings.name, e.name);
        UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(PackSerialPortSettings(e.settings)), kSERx,
                               static_cast<short>(310 + n));
    }
    std::vector<uint8_t> c;
    // Records left from a longer list may stay stored, but loading stops at this count and does
    // not reach them.
    WriteLE16(c, count);
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(std::move(c)), kSERx, 150);
}

namespace {

bool OpenEntry(ONE_OSX_SERIALPORT& e) {
    // Set first so that each failure below leaves the entry marked as not open.
    e.descriptor = -1;
    serial::SerialSettings s;
    if (!SerialSettingsFromCodes(e.settings.rate, e.settings.dataBits, e.settings.stopBits, e.settings.parity, &s)) {
        InitPrintfDEBUG_INIT("Error setting tty attributes %s - %s(%d).\n", e.path, "settings codes out of range", EINVAL);
        return false;
    }
    int err = 0;
    serial::OpenStage st = e.port.Open(e.path, s, &err);
    if (st == serial::OpenStage::Open) {
        InitPrintfDEBUG_INIT("Error opening serial port %s - %s(%d).\n", e.path, std::strerror(err), err);
        return false;
    }
    if (st == serial::OpenStage::Attributes) {
        InitPrintfDEBUG_INIT("Error setting tty attributes %s - %s(%d).\n", e.path, std::strerror(err), err);
        return false;
    }
    e.descriptor = e.port.fd();
    return true;
}

}  // namespace

short SetupOSXSerialPorts() {
    // Closes the whole table, not just the counted entries, because the new list can be shorter or
    // in another order and is about to overwrite the paths.
    for (auto& e : OSXSerialPorts) e.port.Close();
    // The limit has to hold, since the loop below indexes the table without a check of its own.
    auto list = serial::ListSerialPorts(ExtraPaths(), kMaxSerialPorts);
    int16_t count = 0;
    for (const auto& p : list) {
        ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(count)];
        CopyName(e.name, p.name.c_str());
        CopyName(e.path, p.path.c_str());
        std::printf("Serial stream name: %s, BSD path: %s\n", e.name, e.path);
        ++count;
    }
    // Stored before the settings are loaded, because LoadOSXSerialSetup searches only up to this
    // count.
    osxSerialPortCount.store(count);
    for (int i = 0; i < count; ++i) {
        ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(i)];
        // Cleared before loading, so a port without a saved record starts from the default
        // settings and not from those of the slot's previous port.
        e.settings = SERIAL_PORT_SETTINGS{};
        e.bytesSent.store(0);
        e.bytesReceived.store(0);
        e.parser = PARSEMIDIIN{};
        e.parser.sourceKind = 3;
        e.parser.portIndex = static_cast<int16_t>(i);
    }
    // Must come before the opening loop, which applies the loaded codes to the line.
    LoadOSXSerialSetup();
    for (int i = 0; i < count; ++i) OpenEntry(OSXSerialPorts[static_cast<size_t>(i)]);
    return static_cast<short>(count & 0xFF);
}

// Names and count stay in the table; later writes answer 0 because the descriptors are -1.
short ShutDownOSXSerialPorts() {
    SaveOSXSerialSetup();
    for (auto& e : OSXSerialPorts) {
        e.port.Close();
        e.descriptor = -1;
    }
    return 1;
}

// Answers 1 only when the port took the packet. A bad index, a null packet and a port that is not
// open give 0 without a log line.
short SerialPortOSXWrite(short index, DATAPACKET* packet) {
    int16_t count = osxSerialPortCount.load();
    if (count <= 0 || index < 0 || index >= count || !packet) return 0;
    ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(index)];
    if (e.descriptor == -1) return 0;
    if (e.port.Write(packet->data, packet->length)) {
        e.bytesSent.fetch_add(packet->length);
        e.activity.store(1);
        e.writeRefused.store(false);
        return 1;
    }
    // A refused write is reported as such (no echo, no light), and logged once until a write
    // goes through again.
    if (!e.writeRefused.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Serial port \"%.100s\": write refused\n", e.name);
    return 0;
}

void CheckOSXSerialPortInputs() {
    int16_t count = osxSerialPortCount.load();
    for (int i = 0; i < count; ++i) {
        ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(i)];
        if (e.descriptor == -1) continue;
        e.port.Flush();
        uint8_t buf[kSerialInputPerTick];
        // Takes at most kSerialInputPerTick bytes per port and call, so one busy port cannot hold
        // up the others. A negative result simply skips the loop.
        long n = e.port.Read(buf, sizeof buf);
        for (long k = 0; k < n; ++k) {
            // The parser record belongs to the port, so a message split between two calls
            // continues where it stopped.
            e.parser.byte = buf[k];
            e.bytesReceived.fetch_add(1);
            // Set again for each byte, so the parser starts from the right source whatever the
            // previous call left in the record.
            e.parser.sourceKind = 3;
            e.parser.portIndex = static_cast<int16_t>(i);
            NewParseSerialIn(&e.parser);
            e.activity.store(1);
        }
    }
}

void getOSXSerialPortParameters(short index, char* text, uint8_t* isOpen) {
    if (index < 0 || index >= kMaxSerialPorts) {
        if (text) text[0] = 0;
        if (isOpen) *isOpen = 0;
        return;
    }
    ONE_OSX_SERIALPORT& e = OSXSerialPorts[static_cast<size_t>(index)];
    char shortForm[64];
    SerialShortFormText(&e.settings, shortForm, sizeof shortForm);
    // A closed port reads like "Port A  19200 8N1 - Cant Open", while an open one ends after the
    // dash. The limits add up to 200 + 2 + 40 + 3 + 9 = 254 characters, which fits the 256 bytes
    // text must have.
    if (text) std::snprintf(text, 256, "%.200s  %.40s - %s", e.name, shortForm, e.descriptor == -1 ? "Cant Open" : "");
    if (isOpen) *isOpen = e.descriptor != -1;
}

// Checked against the table size and not the port count, so an index past the listed ports still
// gives an entry.
ONE_OSX_SERIALPORT* GetOSXSerialPort(short index) {
    return index >= 0 && index < kMaxSerialPorts ? &OSXSerialPorts[static_cast<size_t>(index)] : nullptr;
}

SERIAL_PORT_SETTINGS* GetOSXSerialSetting(short index) {
    return index >= 0 && index < kMaxSerialPorts ? &OSXSerialPorts[static_cast<size_t>(index)].settings : nullptr;
}

short getOSXSerialPortCount() { return osxSerialPortCount.load(); }

// The comparison is exact and the first match wins. An empty name that is not found gives -1
// without a log line.
short CheckForOSXSerialPortName(const char* name) {
    if (!name) return -1;
    for (short i = 0; i < osxSerialPortCount.load(); ++i) {
        if (std::strcmp(OSXSerialPorts[static_cast<size_t>(i)].name, name) == 0) return i;
    }
    if (name[0]) printToLog(kLogWrite, kLogStartup, 0, 0, "Serial port \"%.100s\" is not present\n", name);
    return -1;
}

uint8_t GetOSXSerialPortChangedStatus(short index) {
    if (index < 0 || index >= kMaxSerialPorts) return 0;
    // Reads and clears in one step, so traffic arriving at that moment is not lost. A second
    // caller sees 0 until more bytes pass.
    return OSXSerialPorts[static_cast<size_t>(index)].activity.exchange(0);
}

void SetOSXSerialPortName(short index, const char* text) {
    if (index >= 0 && index < kMaxSerialPorts) CopyName(OSXSerialPorts[static_cast<size_t>(index)].name, text);
}

void GetOSXSerialPortName(short index, char* text) {
    if (text && index >= 0 && index < kMaxSerialPorts) CopyName(text, OSXSerialPorts[static_cast<size_t>(index)].name);
}

// Changes only the stored path; a port that is already open keeps its descriptor.
void SetOSXSerialPortPath(short index, const char* text) {
    if (index >= 0 && index < kMaxSerialPorts) CopyName(OSXSerialPorts[static_cast<size_t>(index)].path, text);
}

void SetOSXPortCount(short count) {
    // Clamped at both ends, so loops bounded by the count stay inside the table.
    osxSerialPortCount.store(static_cast<int16_t>(count < 0 ? 0 : count > kMaxSerialPorts ? kMaxSerialPorts : count));
}

int OpenSerialPort(const char* path, short rate, short dataBits, short stopBits, short parity) {
    if (!path) return -1;
    serial::SerialSettings s;
    const bool expressible = SerialSettingsFromCodes(rate, dataBits, stopBits, parity, &s);
    serial::OpenStage stage = serial::OpenStage::Ok;
    int e = 0;
    // Unlike OpenEntry, codes out of range do not stop here: OpenDescriptor gets a null settings
    // pointer instead. The caller owns the descriptor that comes back and ends it with
    // CloseSerialPort.
    const int fd = serial::OpenDescriptor(path, expressible ? &s : nullptr, &stage, &e);
    if (fd < 0 && stage == serial::OpenStage::Open) {
        InitPrintfDEBUG_INIT("Error opening serial port %s - %s(%d).\n", path, std::strerror(e), e);
    } else if (fd < 0) {
        InitPrintfDEBUG_INIT("Error setting tty attributes %s - %s(%d).\n", path, std::strerror(e), e);
    }
    return fd;
}

// True only when all bytes were written, so a partial write counts as failure. Length 0 succeeds
// even on descriptor -1, and a negative length fails.
bool WriteBSDSerialData(int descriptor, const char* bytes, long length) {
    if (descriptor == -1) return length == 0;
    if (length <= 0) return length == 0;
    return serial::WriteDescriptor(descriptor, bytes, static_cast<size_t>(length)) == length;
}

// A closed descriptor or an empty buffer reads as 0 bytes; otherwise the result of ReadDescriptor
// is passed on unchanged.
long ReadBSDSerialData(int descriptor, char* buffer, long size) {
    if (descriptor == -1 || size <= 0) return 0;
    return serial::ReadDescriptor(descriptor, buffer, static_cast<size_t>(size));
}

void CloseSerialPort(int descriptor) {
    // The -1 of a failed OpenSerialPort may be passed here and is ignored.
    if (descriptor != -1) serial::CloseDescriptor(descriptor);
}

}  // namespace orv
