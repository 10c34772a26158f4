/*
 * Gives the rest of the program small helpers for C strings, fixed-width numbers, ranges, clocks,
 * dates and cue ordering. String copies go through one allocation helper, which raises the
 * out-of-memory flag and answers null when malloc fails. The "now" date functions read the local
 * time and hand it to the formatters that take a given time, and these build their text piece by
 * piece through one bounded append. State kept between calls is small: the atomics for the flag,
 * the generator and the system version, and one date buffer per thread. The tokenizer keeps its
 * place in a struct owned by the caller, so several texts can be split at once.
 */
#include "core/util.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/machine.h"

namespace orv {

std::atomic<std::int16_t> OutOfMemoryWarning{0};

namespace {

// Starts at 0, and 0 x 125 stays 0, so Rand1 answers 0 on every call until it is first given a
// non-zero seed.
std::atomic<std::int32_t> gRandState{0};
std::atomic<long> gOSVersion{0};

// Indexed by tm_wday, where 0 is Sunday; kMonths is indexed by tm_mon, where 0 is January. The
// order of both tables must not change.
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// `length` leaves out the terminator, hence the extra byte. The memory must come from malloc
// because FreeString releases it with free.
char* CopyBytes(const char* text, std::size_t length) {
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) {
        SetOutOfMemoryWarning();
        OutOfMemory("mystrdup");
        return nullptr;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Appends printf output to buffer[*used..size), never past the end; keeps *used within it.
[[gnu::format(printf, 4, 5)]] void AppendFormat(char* buffer, std::size_t size, std::size_t* used,
                                                 const char* format, ...) {
    // Once a text has been cut, *used stays at size - 1, so a later append has one byte left and
    // writes only the terminator. With size 8, a date of 9 characters leaves *used at 7 and the
    // time after it adds nothing.
    if (*used >= size) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer + *used, size - *used, format, args);
    va_end(args);
    // vsnprintf answers the length it wanted to write, not what fitted, so the sum below has to be
    // limited to size - 1. On a format error *used stays where it was.
    if (n < 0) return;
    *used = std::min(size - 1, *used + static_cast<std::size_t>(n));
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's struct; plain localtime answers a static buffer that other
    // threads could overwrite.
    localtime_r(&now, &tm);
    return tm;
}

// The length of the integer part from position i: up to the next "." or ":" or the end.
std::size_t IntegerPartLength(const char* s) {
    // "12.5" gives 2, ".5" gives 0, and a text without a separator gives its whole length.
    std::size_t n = 0;
    while (s[n] && s[n] != '.' && s[n] != ':') ++n;
    return n;
}

}  // namespace

// ---- Out-of-memory flag --------------------------------------------------------------------

void SetOutOfMemoryWarning() { OutOfMemoryWarning.store(1); }

const char* OutOfMemory(const char* text) { return text; }

// ---- Texts ---------------------------------------------------------------------------------

char* mystrdup(const char* text) {
    // Null therefore has two meanings here, an empty source or a failed allocation; only the
    // warning flag tells them apart.
    if (!text || !*text) return nullptr;
    return CopyBytes(text, std::strlen(text));
}

char* mystrdupNONULL(const char* text) {
    if (!text) return nullptr;
    return CopyBytes(text, std::strlen(text));
}

void FreeString(char* text) {
    if (text) std::free(text);
}

char** freeNULLCheck(char** pointer) {
    if (pointer && *pointer) {
        // The pointer must come from malloc. Clearing it afterwards means a second call finds null
        // and frees nothing.
        std::free(*pointer);
        *pointer = nullptr;
    }
    return pointer;
}

int atoiNULLCheck(const char* text) { return text ? std::atoi(text) : 0; }

int MyCopyPascalStringToC(const unsigned char* source, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    if (!source) {
        buffer[0] = '\0';
        return 0;
    }
    // The first byte is the length, 0 to 255. With a size of 8, a length of 10 is reduced to 7 so
    // that the terminator still fits.
    std::size_t length = source[0];
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, source + 1, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

char* GetDataTypeString(char* buffer, std::uint32_t code) {
    if (!buffer) return nullptr;
    // Shifting, rather than copying the integer's memory, gives the same text on either byte
    // order: 0x69353836 becomes "i586".
    buffer[0] = static_cast<char>(code >> 24);
    buffer[1] = static_cast<char>(code >> 16);
    buffer[2] = static_cast<char>(code >> 8);
    buffer[3] = static_cast<char>(code);
    buffer[4] = '\0';
    return buffer;
}

char* toLowerCase(char* text) {
    if (!text) return text;
    // Only the ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8
    // characters pass through untouched.
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}

void BlankNonAsciiChars(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Tabs and line ends are below 0x20 and are blanked too. Each byte is replaced on its own,
        // so the length never changes and a two-byte UTF-8 character leaves two blanks.
        if (c < 0x20 || c > 0x7E) *p = ' ';
    }
}

namespace {
void ReplaceSetChars(char* text, const char* set, char with) {
    if (!text || !set) return;
    // The loop has to stop before the terminator: strchr finds the zero byte in every set, and
    // replacing it would run the text together with whatever follows.
    for (char* p = text; *p; ++p)
        if (std::strchr(set, *p)) *p = with;
}
}  // namespace

void BlankStringChars(char* text, const char* set) { ReplaceSetChars(text, set, ' '); }

void FileBlankStringChars(char* text, const char* set) { ReplaceSetChars(text, set, '#'); }

char* myfgets(char* buffer, int size, std::FILE* stream) {
    if (!buffer || size <= 0 || !stream) return nullptr;
    int n = 0;
    // One byte is held back for the terminator. With size 1 nothing is read and the answer is an
    // empty text, not null.
    while (n < size - 1) {
        const int c = std::getc(stream);
        if (c == EOF) {
            // A last line without a line end is still returned, and the next call answers null. A
            // read error instead drops whatever had been collected.
            if (std::ferror(stream) || n == 0) {
                buffer[n] = '\0';
                return nullptr;
            }
            break;
        }
        buffer[n++] = static_cast<char>(c);
        // Since a carriage return ends the line at once, a "\r\n" pair comes back as two reads:
        // the line with its "\r", then a line holding only "\n".
        if (c == '\n' || c == '\r') break;
    }
    buffer[n] = '\0';
    return buffer;
}

char* mystrtok(MYSTRTOK_STATE* state, char* text, const char* delimiters) {
    if (!state) return nullptr;
    std::bitset<256> set;
    // A table of all byte values makes each test a single lookup; the cast keeps bytes above 0x7F
    // from becoming negative indexes. Null delimiters give an empty set, so the remaining text is
    // one token.
    for (const char* d = delimiters ? delimiters : ""; *d; ++d) set.set(static_cast<unsigned char>(*d));
    // Only the first non-null text is taken. To split another text the state must be reset, or the
    // old one simply goes on.
    if (text && !state->started) {
        state->started = 1;
        state->position = text;
    }
    char* p = state->position;
    if (!p) return nullptr;
    while (*p && set.test(static_cast<unsigned char>(*p))) ++p;
    if (!*p) {
        // Parks the state on the terminator, so further calls keep answering null.
        state->position = p;
        return nullptr;
    }
    char* token = p;
    while (*p && !set.test(static_cast<unsigned char>(*p))) ++p;
    // Overwrites the delimiter and steps past it; at the end of the text p stays on the
    // terminator. "a,,b" gives "a", then the skipping loop passes the second comma and gives "b".
    if (*p) *p++ = '\0';
    state->position = p;
    return token;
}

int TokenizeString(char* text, const char* delimiters, char** tokens, int maximum) {
    MYSTRTOK_STATE state;
    int count = 0;
    for (char* token = mystrtok(&state, text, delimiters); token; token = mystrtok(&state, nullptr, delimiters)) {
        // Tokens beyond the maximum are still cut out of the text and counted: "a b c" with a
        // maximum of 2 stores two and answers 3. With null `tokens` the text is split and counted
        // only.
        if (tokens && count < maximum) tokens[count] = token;
        ++count;
    }
    return count;
}

// ---- Numbers as fixed-width text -----------------------------------------------------------

char* qitoa(long value, char* buffer) {
    if (!buffer) return buffer;
    // Zero and negative values all print as "  0". Blanks depend on the reduced value, so 1005
    // becomes 5 and prints as "  5".
    const long v = value <= 0 ? 0 : value % 1000;
    buffer[0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
    buffer[1] = v >= 10 ? static_cast<char>('0' + (v / 10) % 10) : ' ';
    buffer[2] = static_cast<char>('0' + v % 10);
    buffer[3] = '\0';
    return buffer;
}

char* qu2itoa(long value, char* buffer) {
    if (!buffer) return buffer;
    // The second modulo brings negative remainders back into 0 to 99: -5 becomes 95, and 105
    // becomes " 5".
    const long v = ((value % 100) + 100) % 100;
    buffer[0] = v >= 10 ? static_cast<char>('0' + v / 10) : ' ';
    buffer[1] = static_cast<char>('0' + v % 10);
    buffer[2] = '\0';
    return buffer;
}

char* qu3itoa(long value, char* buffer) {
    if (!buffer) return buffer;
    // The buffer holds three digits: values outside 0..999 are clamped rather than overflow it.
    const long v = value < 0 ? 0 : (value > 999 ? 999 : value);
    std::snprintf(buffer, 4, "%ld", v);
    return buffer;
}

int qu5itoaKeepLeadingBlanks(unsigned long value, char* buffer) {
    if (!buffer) return 0;
    // Pads with zeros, not blanks: 42 gives "00042". The modulo drops higher digits, so 123456
    // gives "23456" and always fits the 6 bytes.
    std::snprintf(buffer, 6, "%05lu", value % 100000UL);
    return 5;
}

// ---- Clamps and rescaling ------------------------------------------------------------------

std::int16_t Clamp(std::int16_t v, std::int16_t low, std::int16_t high) {
    if (v < low) v = low;
    // The upper limit is applied last, so it wins if the limits are reversed: 5 with low 10 and
    // high 3 gives 3. The other clamps below use the same order.
    if (high < v) v = high;
    return v;
}

std::int32_t LimitClamp(std::int32_t v, std::int32_t low, std::int32_t high) {
    if (v < low) v = low;
    if (high < v) v = high;
    return v;
}

std::uint32_t LimitClampUL(std::uint32_t v, std::uint32_t low, std::uint32_t high) {
    if (v < low) v = low;
    if (high < v) v = high;
    return v;
}

float fLimitClamp(float v, float low, float high) {
    // A NaN fails both comparisons and comes out unchanged.
    if (v < low) v = low;
    if (high < v) v = high;
    return v;
}

std::int16_t Min(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
// Caps a at b, so it answers the smaller value; LimitMin is the counterpart that answers the
// larger.
std::int16_t LimitMax(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
// If either value is NaN the comparison is false and b is returned; fLimitMin behaves the same
// way.
float fLimitMax(float a, float b) { return a < b ? a : b; }
std::int16_t Max(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
std::int16_t LimitMin(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
std::int32_t LimitMinS32(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
float fLimitMin(float a, float b) { return a > b ? a : b; }

float fRescale(float v, float inLow, float inHigh, float outLow, float outHigh) {
    if (inLow == outLow && inHigh == outHigh) return v;
    // An empty input range would divide by zero; it maps everything to the output's start.
    if (inHigh == inLow) return outLow;
    // Values outside the input range extrapolate: from 0..10 to 100..200, 5 gives 150 and 15 gives
    // 250.
    return outLow + (outHigh - outLow) * (v - inLow) / (inHigh - inLow);
}

std::int32_t iRescale(std::int32_t v, std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow,
                      std::int32_t outHigh) {
    // Keeping v inside the input range also keeps the result between outLow and outHigh, so the
    // final narrowing loses nothing. Expects inLow not above inHigh.
    v = LimitClamp(v, inLow, inHigh);
    if (inLow == inHigh) return outLow;
    // 64-bit intermediates: the product of two 32-bit spans does not fit in 32 bits.
    const std::int64_t product = (static_cast<std::int64_t>(outHigh) - outLow) * (static_cast<std::int64_t>(v) - inLow);
    const std::int64_t span = static_cast<std::int64_t>(inHigh) - inLow;
    // The division truncates the offset, so results lean toward outLow: 1 in 0..3 gives 3 for
    // outputs 0..10, but 7 for outputs 10..0.
    return static_cast<std::int32_t>(outLow + product / span);
}

// ---- Time ----------------------------------------------------------------------------------

std::uint64_t MicrosecondCounterNow() {
    timespec ts{};
    // The monotonic clock ignores changes to the wall clock, so differences between two readings
    // stay meaningful; a single reading is not a time of day.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

double getFloatTimeNow() { return static_cast<double>(MicrosecondCounterNow()); }

double getFloatTimeSecsNow() { return static_cast<double>(MicrosecondCounterNow()) / 1000000.0; }

double MicrosecondToDouble(const std::uint64_t* counter) { return counter ? static_cast<double>(*counter) : 0.0; }

void MicrosecondDelta(const std::uint64_t* start, const std::uint64_t* end, std::uint64_t* difference) {
    // The subtraction is unsigned: an end earlier than the start wraps to a huge value. If any
    // pointer is null, *difference is left as it was.
    if (start && end && difference) *difference = *end - *start;
}

void FormatDateTimeString(char* buffer, std::size_t size, short flags, const std::tm& when) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    std::size_t used = 0;
    // tm counts months from 0 and years from 1900. Each part ends in a blank, so 5 March 2024,
    // 9:07:02 with flags 3 gives "05032024 9h07:02 ".
    if (flags & 1) AppendFormat(buffer, size, &used, "%.2d%.2d%.4d ", when.tm_mday, when.tm_mon + 1, when.tm_year + 1900);
    if (flags & 2) AppendFormat(buffer, size, &used, "%dh%.2d:%.2d ", when.tm_hour, when.tm_min, when.tm_sec);
}

void FormatDateTimeStringMP(char* buffer, std::size_t size, short flags, const std::tm& when) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    std::size_t used = 0;
    // Tested by equality, not as a bit: 4 gives "9:07 Tue, Mar 5, 2024 ", while 5 falls through to
    // the bit tests and gives only the date.
    if (flags == 4) {
        const char* weekday = (when.tm_wday >= 0 && when.tm_wday < 7) ? kWeekdays[when.tm_wday] : "";
        const char* month = (when.tm_mon >= 0 && when.tm_mon < 12) ? kMonths[when.tm_mon] : "";
        AppendFormat(buffer, size, &used, "%d:%.2d %s, %s %d, %4d ", when.tm_hour, when.tm_min, weekday, month,
                     when.tm_mday, when.tm_year + 1900);
        return;
    }
    if (flags & 1) AppendFormat(buffer, size, &used, "%d/%d/%4d ", when.tm_mday, when.tm_mon + 1, when.tm_year + 1900);
    if (flags & 2) AppendFormat(buffer, size, &used, "%dh%.2d:%.2d ", when.tm_hour, when.tm_min, when.tm_sec);
}

const char* GetDateTimeStringNow(short flags) {
    // One buffer per thread: callers on any thread get their own text.
    thread_local char text[128];
    // The returned pointer is valid only while the calling thread lives, so a text that must last
    // or go to another thread has to be copied.
    FormatDateTimeString(text, sizeof text, flags, LocalTimeNow());
    return text;
}

void GetDateTimeStringNowMP(char* buffer, std::size_t size, short flags) {
    FormatDateTimeStringMP(buffer, size, flags, LocalTimeNow());
}

// ---- Other ---------------------------------------------------------------------------------

int CompareCueNumbers(const char* a, const char* b) {
    if (!a && !b) return 0;
    // A missing text sorts before every other, even an empty one.
    if (!a) return -1;
    if (!b) return 1;
    // A cue number is an integer part up to the first "." or ":" and the rest. Integer parts
    // of different lengths: the longer number is the greater (12 > 9); equal lengths compare
    // byte by byte, then the rests byte by byte with a shorter text first (12 < 12.1). Sorting
    // on those two parts is one consistent order for every text, also texts that hold other
    // characters ("1-2"), so a list sorted once stays in the same order after a save and reload.
    const std::size_t la = IntegerPartLength(a);
    const std::size_t lb = IntegerPartLength(b);
    // Length counts leading zeros, so "012" sorts after "12" and even after "99".
    if (la != lb) return la > lb ? 1 : -1;
    // The rest after the separator is compared as text, not as a number: "12.5" sorts after
    // "12.10" because '5' is above '1'.
    for (std::size_t i = 0;; ++i) {
        if (!a[i]) return b[i] ? -1 : 0;
        if (!b[i]) return 1;
        if (a[i] == b[i]) continue;
        // Unsigned bytes put those above 0x7F after ASCII whether or not char is signed on the
        // platform.
        const int diff = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        return diff > 0 ? 1 : -1;
    }
}

long Rand1(long seed) {
    // 32-bit signed arithmetic that wraps like the original's, done on unsigned values so
    // that the wrap is defined.
    if (seed != 0) gRandState.store(static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) * 1000u));
    // Seed 1 sets 1000 and answers 125000; the next call with 0 computes 15625000 and answers
    // 1643985. The remainder keeps the sign of the product, so a negative state gives negative
    // answers.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(gRandState.load()) * 125u);
    const std::int32_t next = product % 2796203;
    gRandState.store(next);
    return next;
}

void SetOSVersion(long version) { gOSVersion.store(version); }

long GetOSVersion() { return gOSVersion.load(); }

void ProcessorTypeForCode(char* buffer, std::size_t size, std::uint32_t code) {
    if (!buffer || size == 0) return;
    const char* name = nullptr;
    if (code == 0x108) name = "G3";
    else if (code == 0x10C || (code >= 0x110 && code <= 0x113)) name = "G4";
    else if (code >= 0x139 && code <= 0x139 + 4707) name = "G5";
    else if (code == 0x69353836) name = "i586";  // 'i586'
    if (name) std::snprintf(buffer, size, "%s", name);
    else std::snprintf(buffer, size, "(0x%x)", code);
}

void GetProcessorType(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    // The string is declared in the condition so that it outlives the use of c_str() below. An
    // empty architecture name goes on as code 0, which matches no family and prints "(0x0)".
    if (const std::string machine = platform::machine::Architecture(); !machine.empty())
        std::snprintf(buffer, size, "%s", machine.c_str());
    else ProcessorTypeForCode(buffer, size, 0);
}

void InitFloat() {}

void debugPrintTime() {}

long StillMouseIncrement(long, long b) { return b; }

}  // namespace orv
