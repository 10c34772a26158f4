// Typed reads and writes of keys in the live dictionaries of the preference files.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/textcodec.h"

namespace orv {

namespace plist = platform::plist;

namespace {

// Stored texts longer than this do not fit the work area of a text read and read as absent.
constexpr std::size_t kMaxTextRead = 65536;

// FormatPrefsKey gives its indexes default values; this form has none, so the helpers below must
// pass each index, and slots beyond n are ignored.
bool FormatKeyChecked(std::string& out, const char* key, int n, int32_t i, int32_t j, int32_t k) {
    return FormatPrefsKey(out, key, n, i, j, k);
}

// Runs f(dictionary) under the file's lock when the file exists and was loaded.
template <class F>
bool WithDictionary(APP_PREFS_INDEX id, F&& f) {
    // The row is looked up before its lock is taken, since the table is fixed and the lock lives
    // in the row itself. The result is false for an unknown id, for a file that is not loaded, or
    // when f itself answers false, so callers cannot tell these apart.
    APP_PREFS_FILES* row = FindPrefsFilesFromID(id);
    if (!row) return false;
    std::lock_guard<std::recursive_mutex> l(row->lock);
    // The dictionary pointer is part of what the lock guards, so it is tested after locking;
    // testing it earlier could see a dictionary that another thread drops before f runs.
    if (!row->dictionary) return false;
    return f(*row->dictionary);
}

// Puts the value under the key, replacing whatever was there even if it was of another kind. The
// result of WithDictionary is dropped, so a save to an unknown or unloaded file disappears without
// a log line. The change is in memory; SavePreferencesFile writes it out.
void Store(APP_PREFS_INDEX id, const std::string& key, plist::Value v) {
    WithDictionary(id, [&](plist::Dict& d) {
        d.insert_or_assign(key, std::move(v));
        return true;
    });
}

// Copies the stored value out under the lock, so the caller converts it without holding it.
bool Fetch(APP_PREFS_INDEX id, const std::string& key, plist::Value& out) {
    // Answers false for an absent key and leaves out as it was. The copy matters because an
    // iterator or reference into the dictionary could be invalidated by another thread once the
    // lock is released.
    return WithDictionary(id, [&](plist::Dict& d) {
        auto it = d.find(key);
        if (it == d.end()) return false;
        out = it->second;
        return true;
    });
}

// An integer read succeeds only when the stored number is a 32-bit integer without loss.
bool ToInt32(const plist::Value& v, int32_t& out) {
    switch (v.kind()) {
    case plist::Kind::Integer:
        // The range is tested on the stored integer before the cast, because narrowing first would
        // turn a large number into an unrelated small one that looks valid.
        if (v.integer() < std::numeric_limits<int32_t>::min() || v.integer() > std::numeric_limits<int32_t>::max())
            return false;
        out = int32_t(v.integer());
        return true;
    case plist::Kind::Real: {
        double r = v.real();
        // A real such as 3.0 reads as 3, while 3.5 is refused rather than rounded. Both range
        // limits are exact in a double, and they must be tested before the cast, since converting
        // an out-of-range or non-finite double to an integer is undefined in C++.
        if (!std::isfinite(r) || r != std::trunc(r) || r < -2147483648.0 || r > 2147483647.0) return false;
        out = int32_t(r);
        return true;
    }
    case plist::Kind::Boolean: out = v.boolean() ? 1 : 0; return true;
    default: return false;
    }
}

// Unlike the integer read, this one accepts loss of precision: a stored integer 16777217 comes
// back as 16777216, the nearest 32-bit float. Texts and data are refused, not parsed.
bool ToFloat(const plist::Value& v, float& out) {
    switch (v.kind()) {
    case plist::Kind::Integer: out = float(double(v.integer())); return true;
    case plist::Kind::Real: out = float(v.real()); return true;
    case plist::Kind::Boolean: out = v.boolean() ? 1.0f : 0.0f; return true;
    default: return false;
    }
}

// Keeps the low-order bits and does no range check: 300 read with size 1 gives 44, and 200 gives
// the byte 0xC8, which is -56 when seen as signed. A null dest still answers true, so a caller can
// ask whether a readable number exists without receiving it. The bytes go through memcpy because
// dest is untyped and may not be aligned for the width.
bool StoreSized(int32_t value, int size, void* dest) {
    switch (size) {
    case 1: {
        auto v = int8_t(uint8_t(uint32_t(value) & 0xFF));
        if (dest) std::memcpy(dest, &v, 1);
        return true;
    }
    case 2: {
        auto v = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
        if (dest) std::memcpy(dest, &v, 2);
        return true;
    }
    case 4:
        if (dest) std::memcpy(dest, &value, 4);
        return true;
    default: return false;
    }
}

// Common path of the integer reads: format the key, copy the value out under the lock, convert it,
// then store it at the requested width. Each step that fails returns before dest is touched, so a
// default the caller placed there survives a missing key or a value of the wrong kind.
bool GetIntegerSized(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, int32_t k, int size, void* dest) {
    if (size != 1 && size != 2 && size != 4) return false;
    std::string full;
    if (!FormatKeyChecked(full, key, n, i, j, k)) return false;
    plist::Value v;
    int32_t value = 0;
    if (!Fetch(id, full, v) || !ToInt32(v, value)) return false;
    return StoreSized(value, size, dest);
}

// Integers are stored at full 32-bit width whatever size a reader later asks for; the narrowing
// happens on the read side, in StoreSized.
void SaveInteger(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, int32_t k, int32_t value) {
    std::string full;
    if (!FormatKeyChecked(full, key, n, i, j, k)) return;
    Store(id, full, plist::Value::Integer(value));
}

void SaveFloat(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, int32_t k, float value) {
    std::string full;
    if (!FormatKeyChecked(full, key, n, i, j, k)) return;
    // Widening a float to double is exact, so a value read back from the live dictionary by
    // GetFloat is the same float that was saved.
    Store(id, full, plist::Value::Real(double(value)));
}

// Like the integer reads, a failure leaves *out untouched, and a null out turns the call into a
// test for a numeric value.
bool GetFloat(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, int32_t k, float* out) {
    std::string full;
    if (!FormatKeyChecked(full, key, n, i, j, k)) return false;
    plist::Value v;
    float f = 0;
    if (!Fetch(id, full, v) || !ToFloat(v, f)) return false;
    if (out) *out = f;
    return true;
}

void SaveText(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, int32_t k, const char* text) {
    // Null means nothing to save: the key keeps its earlier text and is not removed. An empty
    // string is different and goes on to be stored.
    if (!text) {
        InitPrintfDEBUG_INIT("Prefs: no text given for key %s; nothing saved\n", key ? key : "(none)");
        return;
    }
    std::string full;
    if (!FormatKeyChecked(full, key, n, i, j, k)) return;
    // Texts are UTF-8; a text that is not is taken as Mac OS Roman, as older callers wrote them.
    Store(id, full, plist::Value::String(TextToUtf8(text)));
}

// The stored text, when there is one that a text read may give.
bool FetchText(APP_PREFS_INDEX id, const std::string& key, std::string& out) {
    // A number or boolean under the key is not converted to text; it reads as absent. A text of
    // 65535 bytes passes the length test and one of 65536 does not, which leaves room for a
    // terminator within 65536.
    plist::Value v;
    if (!Fetch(id, key, v) || !v.is(plist::Kind::String)) return false;
    if (v.text().size() >= kMaxTextRead) return false;
    out = v.text();
    return true;
}

bool GetText(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, int32_t k, char* buffer, std::size_t maxLength) {
    // This tests the size of the caller's buffer, not the stored text: 65535 is accepted, 65536 is
    // refused even when the text itself is short.
    if (maxLength >= kMaxTextRead) {
        InitPrintfDEBUG_INIT("Prefs: text read of %s with a buffer of %zu bytes refused (limit 65535)\n",
                             key ? key : "(none)", maxLength);
        return false;
    }
    std::string full;
    if (!FormatKeyChecked(full, key, n, i, j, k)) return false;
    std::string text;
    if (!FetchText(id, full, text)) return false;
    // A null buffer or a zero maxLength skips the copy but still answers true, which tells the
    // caller that the text exists. A text cut to fit also answers true, so the result says nothing
    // about truncation. When the key is missing the buffer is left as it was.
    if (buffer && maxLength > 0) CopyUtf8Truncated(buffer, maxLength, text);
    return true;
}

// Differs from GetText on failure: a refused key or an absent text resets *out, so an old value
// does not linger there. The length limit handed on is maxLength + 127 bytes, for example 159 for
// a maxLength of 32, so the copy may be longer than maxLength.
bool GetTextCopy(APP_PREFS_INDEX id, const char* key, int n, int32_t i, int32_t j, std::optional<std::string>* out,
                 std::size_t maxLength) {
    if (!out) return false;
    std::string full;
    bool found = false;
    std::string text;
    if (FormatKeyChecked(full, key, n, i, j, 0)) found = FetchText(id, full, text);
    if (!found) {
        out->reset();
        return false;
    }
    // The copy is read through a scratch area 128 bytes larger than maxLength.
    text.resize(Utf8PrefixLength(text, maxLength + 127));
    // An empty stored text gives no value but still returns true; the return value is what
    // separates it from an absent key.
    if (text.empty())
        out->reset();
    else
        *out = std::move(text);
    return true;
}

}  // namespace

// Builds the one string that identifies a setting: key "a" with indexes 3 and 4 becomes "a/3/4".
// Indexes are plain text in the key, so "a/3" with no index names the same entry as "a" with index
// 3. A null key or an index count outside 0 to 3 returns false and leaves out unchanged, while a
// key that is too long clears it.
bool FormatPrefsKey(std::string& out, const char* key, int indexCount, int32_t i, int32_t j, int32_t k) {
    if (!key) return false;
    std::string base = TextToUtf8(key);
    switch (indexCount) {
    case 0: out = base; break;
    case 1: out = base + "/" + std::to_string(i); break;
    case 2: out = base + "/" + std::to_string(i) + "/" + std::to_string(j); break;
    case 3: out = base + "/" + std::to_string(i) + "/" + std::to_string(j) + "/" + std::to_string(k); break;
    default: return false;
    }
    // The limit applies to the finished UTF-8 key with its indexes. A 509-byte key with index 3
    // makes 511 bytes and is accepted; with index 12 it makes 512 and is refused.
    if (out.size() > kMaxPrefsKeyLength) {
        InitPrintfDEBUG_INIT("Prefs: key too long (%zu bytes, limit %zu), ignored: %.60s...\n", out.size(),
                             kMaxPrefsKeyLength, out.c_str());
        out.clear();
        return false;
    }
    return true;
}

// ---- integers ----

void SaveIntegerPreferences(APP_PREFS_INDEX id, const char* key, int32_t value) { SaveInteger(id, key, 0, 0, 0, 0, value); }
void SaveIntegerWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t value) {
    SaveInteger(id, key, 1, i, 0, 0, value);
}
void SaveIntegerWithKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t value) {
    // Zero is skipped rather than stored, so the key stays absent if it was absent, and an earlier
    // value under it is left in place. A reader must therefore supply its own zero when the read
    // returns false.
    if (value != 0) SaveInteger(id, key, 1, i, 0, 0, value);
}
void SaveIntegerWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t value) {
    SaveInteger(id, key, 2, i, j, 0, value);
}
void SaveIntegerWith2DKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t value) {
    if (value != 0) SaveInteger(id, key, 2, i, j, 0, value);
}
void SaveIntegerWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, int32_t value) {
    SaveInteger(id, key, 3, i, j, k, value);
}

bool GetIntegerPreferences(APP_PREFS_INDEX id, const char* key, int32_t* out) {
    // Size 4 matches the int32_t behind out, so the whole variable is written on success.
    return GetIntegerSized(id, key, 0, 0, 0, 0, 4, out);
}
bool GetIntegerKeyWithParameterSize(APP_PREFS_INDEX id, const char* key, int size, void* dest) {
    return GetIntegerSized(id, key, 0, 0, 0, 0, size, dest);
}
bool GetIntegerWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int size, void* dest) {
    return GetIntegerSized(id, key, 1, i, 0, 0, size, dest);
}
bool GetIntegerWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int size, void* dest) {
    return GetIntegerSized(id, key, 2, i, j, 0, size, dest);
}
bool GetIntegerWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, int size,
                                         void* dest) {
    return GetIntegerSized(id, key, 3, i, j, k, size, dest);
}

// True can come from the get direction alone and means a stored value was found; a save answers
// false even when it worked. Saving ignores size and dest, and getting ignores value.
bool GetSaveIntegerWithKeyIndexPreferences(int direction, APP_PREFS_INDEX id, const char* key, int32_t i, int32_t value,
                                           int size, void* dest) {
    if (direction == kKeySave) {
        SaveIntegerWithKeyIndexPreferences(id, key, i, value);
        return false;
    }
    if (direction == kKeyGet) return GetIntegerWithKeyIndexPreferences(id, key, i, size, dest);
    return false;
}

bool GetBooleanPreferences(APP_PREFS_INDEX id, const char* key, uint8_t* flag) {
    int32_t v = 0;
    bool found = GetIntegerPreferences(id, key, &v);
    // The byte is not reduced to 0 or 1: a stored 3 gives 3, and a stored 256 gives 0 although the
    // function returns true.
    if (flag) *flag = found ? uint8_t(uint32_t(v) & 0xFF) : 0;
    return found;
}

// ---- reals ----

void SaveFloatPreferences(APP_PREFS_INDEX id, const char* key, float value) { SaveFloat(id, key, 0, 0, 0, 0, value); }
void SaveFloatWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, float value) {
    SaveFloat(id, key, 1, i, 0, 0, value);
}
void SaveFloatWithKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, float value) {
    if (value != 0.0f) SaveFloat(id, key, 1, i, 0, 0, value);  // a NaN compares unequal to 0 and is saved
}
void SaveFloatWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, float value) {
    SaveFloat(id, key, 2, i, j, 0, value);
}
void SaveFloatWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, float value) {
    SaveFloat(id, key, 3, i, j, k, value);
}
void SaveFloatWith3DKeyIndexPreferencesNoNULL(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k,
                                              float value) {
    // Negative zero compares equal to 0.0f and is skipped too; as with the integer form, skipping
    // leaves any earlier value under the key.
    if (value != 0.0f) SaveFloat(id, key, 3, i, j, k, value);
}

bool GetFloatPreferences(APP_PREFS_INDEX id, const char* key, float* out) { return GetFloat(id, key, 0, 0, 0, 0, out); }
bool GetFloatWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, float* out) {
    return GetFloat(id, key, 1, i, 0, 0, out);
}
bool GetFloatWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, float* out) {
    return GetFloat(id, key, 2, i, j, 0, out);
}
bool GetFloatWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, float* out) {
    return GetFloat(id, key, 3, i, j, k, out);
}

bool GetSaveFloatWithKeyIndexPreferences(int direction, APP_PREFS_INDEX id, const char* key, int32_t i, float* value) {
    // value is the source when saving and the destination when reading, so null is refused before
    // either direction can use it. After a read that finds nothing, *value still holds what the
    // caller put there.
    if (!value) return false;
    if (direction == kKeySave) {
        SaveFloatWithKeyIndexPreferences(id, key, i, *value);
        return false;
    }
    if (direction == kKeyGet) return GetFloatWithKeyIndexPreferences(id, key, i, value);
    return false;
}

// ---- texts ----

void SaveCStringPreferences(APP_PREFS_INDEX id, const char* key, const char* text) { SaveText(id, key, 0, 0, 0, 0, text); }
void SaveCStringWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, const char* text) {
    SaveText(id, key, 1, i, 0, 0, text);
}
void SaveCStringWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, const char* text) {
    SaveText(id, key, 2, i, j, 0, text);
}
void SaveCStringWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k,
                                          const char* text) {
    SaveText(id, key, 3, i, j, k, text);
}

bool GetCStringPreferences(APP_PREFS_INDEX id, const char* key, char* buffer, std::size_t maxLength) {
    return GetText(id, key, 0, 0, 0, 0, buffer, maxLength);
}
bool GetCStringWithKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, char* buffer, std::size_t maxLength) {
    return GetText(id, key, 1, i, 0, 0, buffer, maxLength);
}
bool GetCStringWith2DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, char* buffer,
                                         std::size_t maxLength) {
    return GetText(id, key, 2, i, j, 0, buffer, maxLength);
}
bool GetCStringWith3DKeyIndexPreferences(APP_PREFS_INDEX id, const char* key, int32_t i, int32_t j, int32_t k, char* buffer,
                                         std::size_t maxLength) {
    return GetText(id, key, 3, i, j, k, buffer, maxLength);
}

bool GetCStringPreferencesStrdup(APP_PREFS_INDEX id, const char* key, long, std::optional<std::string>* out,
                                 std::size_t maxLength) {
    return GetTextCopy(id, key, 0, 0, 0, out, maxLength);
}
bool GetCStringWith2DKeyIndexPreferencesStrdup(APP_PREFS_INDEX id, const char* key, long, int32_t i, int32_t j,
                                               std::optional<std::string>* out, std::size_t maxLength) {
    return GetTextCopy(id, key, 2, i, j, out, maxLength);
}

// ---- raw data ----

void SaveDataPreferences(APP_PREFS_INDEX id, const char* key, const void* bytes, std::size_t size) {
    // Empty data is refused here, which agrees with GetDataPreferencesIntoHandle, where a stored
    // empty block reads as absent.
    if (!key || !bytes || size == 0) {
        InitPrintfDEBUG_INIT("Prefs: data for key %s needs bytes and a size; nothing saved\n", key ? key : "(none)");
        return;
    }
    std::string full;
    if (!FormatKeyChecked(full, key, 0, 0, 0, 0)) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The bytes are copied into a vector before Store takes the lock, so the caller may free or
    // reuse its buffer as soon as this returns.
    Store(id, full, plist::Value::Data(std::vector<uint8_t>(p, p + size)));
}

bool GetDataPreferencesIntoHandle(APP_PREFS_INDEX id, const char* key, std::vector<uint8_t>* block) {
    if (!key || !block) return false;
    std::string full;
    if (!FormatKeyChecked(full, key, 0, 0, 0, 0)) return false;
    plist::Value v;
    // A value of another kind counts as absent. On each failure *block keeps its old contents and
    // size, so the caller must look at the result before using it.
    if (!Fetch(id, full, v) || !v.is(plist::Kind::Data) || v.data().empty()) return false;
    *block = v.data();
    return true;
}

// Takes no index arguments; an indexed entry is removed by passing its full key, such as "a/3",
// and removing "a" leaves "a/3" in place. A missing key or an unloaded file is silently ignored.
void RemoveSavePreferences(APP_PREFS_INDEX id, const char* key) {
    std::string full;
    if (!FormatKeyChecked(full, key, 0, 0, 0, 0)) return;
    WithDictionary(id, [&](plist::Dict& d) {
        d.erase(full);
        return true;
    });
}

}  // namespace orv
