// Small shared functions every module calls: text copies and cleaning, a re-entrant
// tokenizer, fixed-width number texts, the order of cue numbers, clamps and rescaling, the
// microsecond clock, date and time texts, a tiny pseudo-random generator and the
// process-wide out-of-memory flag. Plain functions over caller-owned memory unless noted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

namespace orv {

// ---- Out-of-memory flag --------------------------------------------------------------------

// Set to 1 whenever an allocation fails anywhere in the system; never cleared.
extern std::atomic<std::int16_t> OutOfMemoryWarning;
void SetOutOfMemoryWarning();
// Reporting hook for a failed allocation; answers its argument and does nothing else.
const char* OutOfMemory(const char* text);

// ---- Texts ---------------------------------------------------------------------------------

// Copies made here are released with FreeString (they come from malloc, so texts handed over
// by C libraries can be released the same way).
char* mystrdup(const char* text);        // none for a none or empty text
char* mystrdupNONULL(const char* text);  // empty texts copied too; none only for none
void FreeString(char* text);
char** freeNULLCheck(char** pointer);    // frees *pointer when set, sets it to none
int atoiNULLCheck(const char* text);     // atoi, 0 for none

// Owning form for our own code.
struct FreeStringDeleter {
    void operator()(char* text) const { FreeString(text); }
};
using UniqueString = std::unique_ptr<char, FreeStringDeleter>;

// Copies a length-prefixed text into `buffer` and terminates it; returns the length copied.
// `size` is the buffer's size: a text longer than size - 1 is cut. The two-argument form
// expects a buffer of 256 bytes, which holds every length-prefixed text.
int MyCopyPascalStringToC(const unsigned char* source, char* buffer, std::size_t size);
inline int MyCopyPascalStringToC(const unsigned char* source, char* buffer) {
    return MyCopyPascalStringToC(source, buffer, 256);
}

// Writes the four bytes of a four-character code, high byte first, and a terminator
// (buffer of at least 5 bytes); none when buffer is none.
char* GetDataTypeString(char* buffer, std::uint32_t code);

char* toLowerCase(char* text);                              // A-Z lower-cased in place
void BlankNonAsciiChars(char* text);                        // bytes outside 0x20..0x7E -> blank
void BlankStringChars(char* text, const char* set);         // characters of set -> blank
void FileBlankStringChars(char* text, const char* set);     // characters of set -> "#"

// One line like fgets, but a carriage return also ends the line; the line end stays in the
// buffer; at most size - 1 bytes. None at end of file with nothing read, or on a read error.
char* myfgets(char* buffer, int size, std::FILE* stream);

// Re-entrant strtok. Zero the state before the first call; later calls continue from the
// stored position whatever text they pass. Empty tokens never occur.
struct MYSTRTOK_STATE {
    long started = 0;
    long emptyMarker = 0;
    char* position = nullptr;
};
char* mystrtok(MYSTRTOK_STATE* state, char* text, const char* delimiters);

// Splits text in place, stores at most `maximum` token pointers and answers the number of
// tokens found (which may exceed maximum).
int TokenizeString(char* text, const char* delimiters, char** tokens, int maximum);

// ---- Numbers as fixed-width text -----------------------------------------------------------

char* qitoa(long value, char* buffer);               // 4 bytes: last three digits, zeros blank
char* qu2itoa(long value, char* buffer);             // 3 bytes: value mod 100, leading 0 blank
char* qu3itoa(long value, char* buffer);             // 4 bytes: 0..999 without leading zeros
int qu5itoaKeepLeadingBlanks(unsigned long value, char* buffer);  // 6 bytes: five digits

// ---- Clamps and rescaling ------------------------------------------------------------------

std::int16_t Clamp(std::int16_t v, std::int16_t low, std::int16_t high);
std::int32_t LimitClamp(std::int32_t v, std::int32_t low, std::int32_t high);
std::uint32_t LimitClampUL(std::uint32_t v, std::uint32_t low, std::uint32_t high);
float fLimitClamp(float v, float low, float high);
std::int16_t Min(std::int16_t a, std::int16_t b);
std::int16_t LimitMax(std::int16_t a, std::int16_t b);
float fLimitMax(float a, float b);
std::int16_t Max(std::int16_t a, std::int16_t b);
std::int16_t LimitMin(std::int16_t a, std::int16_t b);
std::int32_t LimitMinS32(std::int32_t a, std::int32_t b);
float fLimitMin(float a, float b);

// v unchanged when the ranges are equal; otherwise mapped linearly (not clamped). An empty
// input range with a different output range answers outLow.
float fRescale(float v, float inLow, float inHigh, float outLow, float outHigh);
// v limited to [inLow, inHigh] first; outLow for an empty input range; truncates toward zero.
std::int32_t iRescale(std::int32_t v, std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow,
                      std::int32_t outHigh);

// ---- Time ----------------------------------------------------------------------------------

// Microseconds and seconds since system start (monotonic). The common time stamp of logs and
// timers. Kept in double precision so that they stay exact to the microsecond after days.
double getFloatTimeNow();
double getFloatTimeSecsNow();

// The monotonic microsecond counter.
std::uint64_t MicrosecondCounterNow();
double MicrosecondToDouble(const std::uint64_t* counter);
void MicrosecondDelta(const std::uint64_t* start, const std::uint64_t* end, std::uint64_t* difference);

// Date and time texts of local time now. flags 1 date, 2 time (both: date first).
// GetDateTimeStringNow answers a buffer of the calling thread that each call overwrites.
const char* GetDateTimeStringNow(short flags);
// Into the caller's buffer (cut to fit); flags 1 date, 2 time, exactly 4 the long form.
void GetDateTimeStringNowMP(char* buffer, std::size_t size, short flags);
template <std::size_t N>
void GetDateTimeStringNowMP(char (&buffer)[N], short flags) {
    GetDateTimeStringNowMP(buffer, N, flags);
}
// The two forms for a given time (what the functions above do with the local time now).
void FormatDateTimeString(char* buffer, std::size_t size, short flags, const std::tm& when);
void FormatDateTimeStringMP(char* buffer, std::size_t size, short flags, const std::tm& when);

// ---- Other ---------------------------------------------------------------------------------

// Order of cue-number texts (digits with an optional "." or ":" part): -1, 0 or 1.
int CompareCueNumbers(const char* a, const char* b);

// Tiny generator: a non-zero seed sets the state to seed x 1000; then state = state x 125
// mod 2796203 in 32-bit signed arithmetic; answers the new state.
long Rand1(long seed);

void SetOSVersion(long version);
long GetOSVersion();

// The processor family of this machine (buffer of at least 16 bytes).
void GetProcessorType(char* buffer, std::size_t size);
// The family name of a processor code ("G3", "G4", "G5", "i586", else "(0x%x)").
void ProcessorTypeForCode(char* buffer, std::size_t size, std::uint32_t code);

void InitFloat();
void debugPrintTime();
long StillMouseIncrement(long a, long b);

}  // namespace orv
