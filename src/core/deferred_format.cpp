/*
 * Splits printf-style formatting into two steps: PackFormatArguments walks a format and copies its
 * arguments into a byte buffer, and FormatPackedArguments later walks the same format and writes
 * the text from that buffer. The buffer holds bare values with no type marks, so both steps must
 * get the same format and handle each conversion in the same order and sizes: star width, star
 * precision, then the value. Both rely on ParseConversion to agree on where a conversion ends.
 * Packing also measures the coming text: line feeds, non-empty pieces and a length estimate. Text
 * arguments are copied, so they may go away after packing, but the format must remain.
 */
#include "core/deferred_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

// The reader hands the caller's own conversions, rebuilt, to snprintf.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace orv {
namespace {

enum class Length { None, hh, h, l, ll, j, z, t, L };

// One conversion of a format: "%", flags, width, precision, length, conversion character.
struct Conversion {
    const char* end = nullptr;  // after the conversion character
    char flags[8] = {};
    int flagCount = 0;
    // A star leaves width at -1 here; the number itself travels with the arguments. Precision
    // works the same way.
    bool widthStar = false;
    int width = -1;  // -1: none
    bool precisionStar = false;
    int precision = -1;  // -1: none
    Length length = Length::None;
    char conversion = 0;
};

// Parses the conversion that starts at p (on the '%'). False for what the packer does not keep.
bool ParseConversion(const char* p, Conversion* s) {
    ++p;
    // strchr also finds the terminating NUL of its list, so without the second test the loop would
    // run past the end of a format that stops here.
    while (std::strchr("-+ #0'", *p) != nullptr && *p != 0) {
        // Seven flags leave the array's last byte zero and keep the rebuilt conversion short.
        if (s->flagCount >= 7) return false;
        s->flags[s->flagCount++] = *p++;
    }
    if (*p == '*') {
        s->widthStar = true;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        int w = 0;
        while (*p >= '0' && *p <= '9') {
            w = w * 10 + (*p++ - '0');
            // Tested after each digit, so w is at most 100000 before the next multiplication and
            // cannot overflow.
            if (w > 100000) return false;
        }
        s->width = w;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            s->precisionStar = true;
            ++p;
        } else {
            // A point with no digits after it means precision 0, as in C.
            int v = 0;
            while (*p >= '0' && *p <= '9') {
                v = v * 10 + (*p++ - '0');
                if (v > 100000) return false;
            }
            s->precision = v;
        }
    }
    switch (*p) {
    case 'h':
        s->length = p[1] == 'h' ? Length::hh : Length::h;
        p += p[1] == 'h' ? 2 : 1;
        break;
    case 'l':
        s->length = p[1] == 'l' ? Length::ll : Length::l;
        p += p[1] == 'l' ? 2 : 1;
        break;
    // q and Z are non-standard spellings, taken as ll and z.
    case 'q': s->length = Length::ll; ++p; break;
    case 'j': s->length = Length::j; ++p; break;
    case 'z':
    case 'Z': s->length = Length::z; ++p; break;
    case 't': s->length = Length::t; ++p; break;
    case 'L': s->length = Length::L; ++p; break;
    default: break;
    }
    s->conversion = *p;
    // The format ended inside a conversion, as in "abc%5". An unknown letter is accepted here and
    // left for the callers to refuse.
    if (*p == 0) return false;
    s->end = p + 1;
    return true;
}

class Packer {
public:
    Packer(unsigned char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
    bool Put(const void* data, std::size_t n) {
        // used_ never exceeds capacity_, so the subtraction cannot wrap, whereas used_ + n could.
        // When there is no room nothing is written.
        if (n > capacity_ - used_) return false;
        std::memcpy(out_ + used_, data, n);
        used_ += n;
        return true;
    }
    // Stores the value's bytes in the machine's own order and without alignment, so the reader has
    // to fetch exactly the same type.
    template <class T> bool PutValue(T v) { return Put(&v, sizeof v); }
    std::size_t used() const { return used_; }

private:
    unsigned char* out_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    template <class T> bool Get(T* v) {
        // Same form as in Packer: at_ never exceeds size_. A failed read leaves both the position
        // and *v as they were.
        if (sizeof(T) > size_ - at_) return false;
        std::memcpy(v, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // Answers a pointer into the packed data itself, with no NUL after the bytes, so the caller
    // has to carry the length along.
    const char* Bytes(std::size_t n) {
        if (n > size_ - at_) return nullptr;
        const char* p = reinterpret_cast<const char*>(data_ + at_);
        at_ += n;
        return p;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Counts the non-empty pieces of the output between line ends.
struct Pieces {
    bool lineFeed = false;
    bool current = true;  // the piece being written holds text (the first does: the stamps)
    uint32_t closed = 0;  // non-empty pieces a line end has closed
    // Set when a conversion may print nothing while its piece is still empty. It stays set even if
    // text follows.
    bool unknown = false;
    // Only a line end after some text closes a piece, so "\r\n" closes one, not two. For
    // "ab\n\ncd" the first line end closes "ab", the second closes nothing and "cd" is still open,
    // which makes 2.
    void Text(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (p[i] == '\n' || p[i] == '\r') {
                lineFeed = lineFeed || p[i] == '\n';
                if (current) ++closed;
                current = false;
            } else {
                current = true;
            }
        }
    }
    void NonEmpty() { current = true; }
    void MaybeEmpty() {
        if (!current) unknown = true;
    }
    // A known count is at least 1 because the first piece counts as holding text, so 0 can stand
    // for "not known".
    uint32_t Count() const { return unknown ? 0 : closed + (current ? 1 : 0); }
};

// Marks a length without a useful bound; the reported length is also capped at it.
constexpr std::size_t kNoBound = static_cast<std::size_t>(1) << 40;

// strchr would also match a NUL character, but ParseConversion has already refused a conversion
// without a letter.
bool IsInteger(char c) { return std::strchr("diouxX", c) != nullptr; }
bool IsFloat(char c) { return std::strchr("eEfFgGaA", c) != nullptr; }

// Rebuilds a conversion for snprintf: flags, width, precision, the given length and conversion.
void BuildConversion(const Conversion& s, const char* length, char conversion, bool textPrecision, char* text) {
    // The caller's length modifier is replaced because integers are stored as 64 bits: "%-5hd" is
    // rebuilt as "%-5lld". The longest result is 25 bytes with its NUL: the percent sign, 7 flags,
    // 6 width digits, a point with 6 digits, "ll" and the letter.
    char* q = text;
    *q++ = '%';
    for (int i = 0; i < s.flagCount; ++i) *q++ = s.flags[i];
    if (s.widthStar) *q++ = '*';
    else if (s.width >= 0) q += std::snprintf(q, 8, "%d", s.width);
    // Texts get ".*" whatever precision they had, because the stored bytes have no NUL and their
    // count must limit the read. "%-8.3s" becomes "%-8.*s".
    if (textPrecision) {
        *q++ = '.';
        *q++ = '*';
    } else if (s.precisionStar) {
        *q++ = '.';
        *q++ = '*';
    } else if (s.precision >= 0) {
        q += std::snprintf(q, 9, ".%d", s.precision);
    }
    while (*length) *q++ = *length++;
    *q++ = conversion;
    *q = 0;
}

// snprintf with the star arguments the conversion asks for, then the value.
template <class T> int Emit(char* out, std::size_t size, const char* conversion, bool widthStar, int width, bool precisionStar,
                            int precision, T value) {
    // C takes the width first, then the precision, then the value. The result is the full length
    // the text would need, which can exceed size.
    if (widthStar && precisionStar) return std::snprintf(out, size, conversion, width, precision, value);
    if (widthStar) return std::snprintf(out, size, conversion, width, value);
    if (precisionStar) return std::snprintf(out, size, conversion, precision, value);
    return std::snprintf(out, size, conversion, value);
}

}  // namespace

// False means that a conversion cannot be kept or the buffer is full; info is then untouched and
// the bytes already written are not a usable record. The argument list is consumed along the way,
// so a caller that wants to format directly after a failure needs a va_copy made beforehand.
bool PackFormatArguments(const char* format, va_list arguments, unsigned char* out, std::size_t capacity,
                         std::size_t textLimit, DEFERRED_FORMAT_INFO* info) {
    if (format == nullptr || out == nullptr) return false;
    // Keeps the byte count of a text within the 16 bits it is stored in.
    textLimit = std::min<std::size_t>(textLimit, 0xFFFE);
    Packer packer(out, capacity);
    Pieces pieces;
    bool textCut = false;
    std::size_t maxLength = 0;
    const char* p = format;
    while (*p) {
        // Literal text is only measured, not packed; the second step copies it from the format.
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
            pieces.Text(p, n);
            maxLength += n;
            p += n;
            continue;
        }
        if (p[1] == '%') {
            pieces.NonEmpty();
            ++maxLength;
            p += 2;
            continue;
        }
        Conversion s;
        if (!ParseConversion(p, &s)) return false;
        p = s.end;
        int width = s.width;
        bool leftJustified = std::memchr(s.flags, '-', static_cast<std::size_t>(s.flagCount)) != nullptr;
        if (s.widthStar) {
            width = va_arg(arguments, int);
            // The width is packed as given, sign included, so that snprintf applies the
            // left-justification itself later. The adjustment below serves only the measuring.
            if (!packer.PutValue<int32_t>(width)) return false;
            if (width < 0) {  // a negative width left-justifies
                // Negating INT32_MIN would overflow, so the nearest positive value stands in for
                // it.
                width = width == INT32_MIN ? INT32_MAX : -width;
                leftJustified = true;
            }
        }
        const std::size_t padded = static_cast<std::size_t>(std::max(width, 0));
        int precision = s.precision;
        if (s.precisionStar) {
            precision = va_arg(arguments, int);
            if (!packer.PutValue<int32_t>(precision)) return false;
            if (precision < 0) precision = -1;  // a negative precision counts as none
        }
        const char c = s.conversion;
        if (c == 'd' || c == 'i') {
            int64_t v = 0;
            // Arguments narrower than int arrive promoted, so they must be fetched as int and then
            // narrowed as printf would: 300 under "%hhd" is stored as 44.
            switch (s.length) {
            case Length::hh: v = static_cast<signed char>(va_arg(arguments, int)); break;
            case Length::h: v = static_cast<short>(va_arg(arguments, int)); break;
            case Length::None: v = va_arg(arguments, int); break;
            case Length::l: v = va_arg(arguments, long); break;
            case Length::ll: v = va_arg(arguments, long long); break;
            case Length::j: v = va_arg(arguments, intmax_t); break;
            case Length::z: v = va_arg(arguments, std::make_signed_t<std::size_t>); break;  // ssize_t
            case Length::t: v = va_arg(arguments, ptrdiff_t); break;
            case Length::L: return false;
            }
            // Eight bytes whatever the length modifier, so the reader can ignore it.
            if (!packer.PutValue(v)) return false;
            // C writes no digits for a zero with precision 0, so "%.0d" may leave the piece empty.
            // A positive width still yields spaces.
            if (v == 0 && precision == 0 && width <= 0) pieces.MaybeEmpty();
            else pieces.NonEmpty();
            maxLength += std::max<std::size_t>(padded, static_cast<std::size_t>(std::max(precision, 0)) + 24);
        } else if (IsInteger(c)) {
            uint64_t v = 0;
            switch (s.length) {
            case Length::hh: v = static_cast<unsigned char>(va_arg(arguments, unsigned int)); break;
            case Length::h: v = static_cast<unsigned short>(va_arg(arguments, unsigned int)); break;
            case Length::None: v = va_arg(arguments, unsigned int); break;
            case Length::l: v = va_arg(arguments, unsigned long); break;
            case Length::ll: v = va_arg(arguments, unsigned long long); break;
            case Length::j: v = va_arg(arguments, uintmax_t); break;
            case Length::z: v = va_arg(arguments, size_t); break;
            case Length::t: v = static_cast<uint64_t>(va_arg(arguments, ptrdiff_t)); break;
            case Length::L: return false;
            }
            if (!packer.PutValue(v)) return false;
            if (v == 0 && precision == 0 && width <= 0) pieces.MaybeEmpty();
            else pieces.NonEmpty();
            maxLength += std::max<std::size_t>(padded, static_cast<std::size_t>(std::max(precision, 0)) + 24);
        } else if (IsFloat(c)) {
            if (s.length == Length::L) return false;
            const double v = va_arg(arguments, double);
            if (!packer.PutValue(v)) return false;
            pieces.NonEmpty();
            // %f of a huge number writes all its digits: no bound is given for those.
            const bool huge = !(std::fabs(v) < 1e30);
            // Infinity and NaN also fail the test behind huge and get no bound. A finite value
            // below 1e30 has at most 30 digits before the point, which the added 48 leaves room
            // for.
            maxLength += huge ? kNoBound : std::max<std::size_t>(padded, static_cast<std::size_t>(std::max(precision, 6)) + 48);
        } else if (c == 'c') {
            if (s.length != Length::None) return false;  // wide characters
            const int v = va_arg(arguments, int);
            const char ch = static_cast<char>(v);
            if (ch == 0) return false;  // a NUL in the middle of the text
            if (!packer.PutValue<int64_t>(v)) return false;
            // Padding is counted on the side where it is printed, since the character may be a
            // line end: "%3c" with '\n' puts two spaces before the break, while "%-3c" puts them
            // on the next line.
            if (width > 1 && !leftJustified) pieces.NonEmpty();
            pieces.Text(&ch, 1);
            if (width > 1 && leftJustified) pieces.NonEmpty();
            maxLength += std::max<std::size_t>(padded, 1);
        } else if (c == 's') {
            if (s.length != Length::None) return false;  // wide texts
            const char* text = va_arg(arguments, const char*);
            std::size_t n = 0;
            if (text == nullptr) {
                // As the C library writes a null text.
                text = "(null)";
                // glibc prints nothing, rather than a part of "(null)", when the precision is
                // below 6.
                n = precision >= 0 && precision < 6 ? 0 : 6;
            } else {
                // With a precision the text need not be NUL-terminated, so no more than that many
                // bytes may be looked at.
                n = precision >= 0 ? strnlen(text, static_cast<std::size_t>(precision)) : std::strlen(text);
            }
            // With a limit of 100, a plain "%s" of 150 bytes keeps 100 and sets textCut, while
            // maxLength still grows by the full 150.
            const std::size_t keep = std::min(n, textLimit);
            if (keep < n) {
                // Cut beyond what anyone reads; unless a padding would move, or the rest holds a
                // line end that would have made another line.
                if (width >= 0) return false;
                if (std::memchr(text + keep, '\n', n - keep) || std::memchr(text + keep, '\r', n - keep)) return false;
                textCut = true;
            }
            // The count goes first so that the reader knows how many bytes follow.
            if (!packer.PutValue(static_cast<uint16_t>(keep)) || !packer.Put(text, keep)) return false;
            const bool pad = padded > keep;
            if (pad && !leftJustified) pieces.NonEmpty();
            pieces.Text(text, keep);
            if (pad && leftJustified) pieces.NonEmpty();
            maxLength += std::max(padded, n);
        } else if (c == 'p') {
            // Only the address is stored; what it points to is not read.
            if (!packer.PutValue(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(va_arg(arguments, void*))))) return false;
            pieces.NonEmpty();
            maxLength += std::max<std::size_t>(padded, 24);
        } else {
            return false;  // %n, %m, %C, %S and anything unknown
        }
    }
    if (info) {
        info->packedSize = packer.used();
        info->hasLineFeed = pieces.lineFeed;
        info->pieces = pieces.Count();
        info->textCut = textCut;
        info->maxLength = std::min(maxLength, kNoBound);
    }
    return true;
}

// Writes at most size - 1 characters plus a NUL and answers the count without the NUL: "abcdef"
// into 4 bytes gives "abc" and 3. If the packed data runs out early, the text built so far is
// kept.
std::size_t FormatPackedArguments(const char* format, const unsigned char* packed, std::size_t packedSize, char* out,
                                  std::size_t size) {
    if (out == nullptr || size == 0) return 0;
    std::size_t o = 0;
    out[0] = 0;
    if (format == nullptr) return 0;
    Reader in(packed, packedSize);
    auto room = [&] { return size - o; };  // includes the NUL's place
    auto advance = [&](int n) {
        // snprintf answers the length it wanted, not what it wrote. With 5 bytes of room and an
        // answer of 9, o moves by 4 and lands on the NUL. A negative answer is an error and leaves
        // o where it was.
        if (n > 0) o += std::min<std::size_t>(static_cast<std::size_t>(n), room() - 1);
    };
    const char* p = format;
    // Leaving the loop at one free byte keeps a place for the final NUL and lets the single '%'
    // below be written without its own check.
    while (*p && room() > 1) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
            const std::size_t copy = std::min(n, room() - 1);
            std::memcpy(out + o, p, copy);
            o += copy;
            p += n;
            continue;
        }
        if (p[1] == '%') {
            out[o++] = '%';
            p += 2;
            continue;
        }
        Conversion s;
        if (!ParseConversion(p, &s)) break;
        p = s.end;
        int32_t width = 0, precision = 0;
        // Width, then precision, then value: the order in which they were packed.
        if (s.widthStar && !in.Get(&width)) break;
        if (s.precisionStar && !in.Get(&precision)) break;
        char rebuilt[48];
        const char c = s.conversion;
        // Signed and unsigned conversions are handled apart so that the argument's type matches
        // the rebuilt conversion.
        if (c == 'd' || c == 'i') {
            int64_t v = 0;
            if (!in.Get(&v)) break;
            BuildConversion(s, "ll", c, false, rebuilt);
            advance(Emit(out + o, room(), rebuilt, s.widthStar, width, s.precisionStar, precision, static_cast<long long>(v)));
        } else if (IsInteger(c)) {
            uint64_t v = 0;
            if (!in.Get(&v)) break;
            BuildConversion(s, "ll", c, false, rebuilt);
            advance(Emit(out + o, room(), rebuilt, s.widthStar, width, s.precisionStar, precision,
                         static_cast<unsigned long long>(v)));
        } else if (IsFloat(c)) {
            double v = 0;
            if (!in.Get(&v)) break;
            BuildConversion(s, "", c, false, rebuilt);
            advance(Emit(out + o, room(), rebuilt, s.widthStar, width, s.precisionStar, precision, v));
        } else if (c == 'c') {
            int64_t v = 0;
            if (!in.Get(&v)) break;
            BuildConversion(s, "", c, false, rebuilt);
            // Stored as 64 bits but handed over as int, the type %c expects.
            advance(Emit(out + o, room(), rebuilt, s.widthStar, width, s.precisionStar, precision, static_cast<int>(v)));
        } else if (c == 's') {
            uint16_t n = 0;
            const char* text = nullptr;
            if (!in.Get(&n) || (text = in.Bytes(n)) == nullptr) break;
            BuildConversion(s, "", c, true, rebuilt);
            // The stored count always goes in as the precision, so a precision read from the
            // packed data is not needed for texts.
            advance(Emit(out + o, room(), rebuilt, s.widthStar, width, true, static_cast<int>(n), text));
        } else if (c == 'p') {
            uint64_t v = 0;
            if (!in.Get(&v)) break;
            BuildConversion(s, "", c, false, rebuilt);
            advance(Emit(out + o, room(), rebuilt, s.widthStar, width, s.precisionStar, precision,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(v))));
        } else {
            break;
        }
    }
    // Literal text is copied without a NUL, so the end has to be marked here whichever way the
    // loop finished.
    out[o] = 0;
    return o;
}

}  // namespace orv
