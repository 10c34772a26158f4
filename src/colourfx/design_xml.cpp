// The design document: the 50 programmable colour FX designs (and, read-only, the colour FX
// gamma presets) as XML. Written beside the application at every settings save and served by
// the web server; a document posted to the web server's update form replaces the designs.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <functional>
#include <thread>

#include "colourfx/arb_programs.h"
#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/textcodec.h"
#include "core/util.h"
#include "core/xmldoc.h"  // the parsed document tree comes with the preference store

namespace orv {
namespace {

using platform::plist::XmlNode;
using platform::plist::kXmlElement;

// A posted document larger than this is refused: the largest document of 50 full designs is
// well under a megabyte.
constexpr size_t kMaxDesignDocument = 4 * 1024 * 1024;

// The design name as an attribute value: the four escapes, text that is not UTF-8 read as
// Mac OS Roman, and control characters (which XML cannot carry) left out.
std::string EscapedName(const char* name) {
    // A null name is handled as an empty one. The unsigned copy of each byte matters in the
    // control test below: as a signed char, the bytes of a multi-byte UTF-8 character would be
    // negative and so count as less than 0x20.
    std::string text = TextToUtf8(name ? name : "");
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (c < 0x20 || c == 0x7f) break;
                out += ch;
        }
    }
    return out;
}

// The conversion to text is shared with ReadParam through GetSetParamFromXMLValue, so both
// directions agree on the notation. That function takes writable pointers, hence the local copies
// of the two values, and its output needs the full 256 bytes of the buffer.
void WriteParam(std::FILE* f, const SUBSHADER_PARAM_DEF* def, const ONE_MAPPED_SHADER_PARAM& p) {
    char value[256];
    int32_t cv = p.controllerValue;
    float v = p.value;
    GetSetParamFromXMLValue(1, def->valueKind, value, &cv, &v);
    // The enable flags go out as a signed number, yet they survive a round trip: 0xFFFFFFFF is
    // written as -1, and strtoull in Unsigned wraps that back to the same 32 bits.
    std::fprintf(f, "\t\t\t<param id=\"%s\" value=\"%s\" flags=\"%u\" enable=\"%d\"", def->xmlName, value, p.paramFlags,
                 static_cast<int32_t>(p.enableFlags));
    // Target 0 means no mapping. A target that has no row in the key table is written the same
    // way, without a map child, and so is read back as unmapped.
    const PREFS_ATTRIBUTE_KEY_VALUE* row =
        p.mapTarget != 0 ? GetAtributeKeyFromValueAutoInit(&GetOrvaneParameterMapKeys, p.mapTarget) : nullptr;
    if (row) std::fprintf(f, "><map param=\"%s\"/></param>\n", row->keyText);
    else std::fprintf(f, "/>\n");
}

// Curves equal to the default are left out, which loses nothing for a design because ReadDesign
// sets default curves before it looks at the tables. The table id is taken by position here while
// the reader uses the value of the matching row, so row c of the key table must carry the value c.
void WriteCurves(std::FILE* f, uint32_t flags, const SPLINE_POINT (*curves)[4], const char* indent) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* names = GetCurvePointKeysAutoInit(0, &n);
    std::fprintf(f, "%s<rgbcurves flags=\"0x%X\">\n", indent, flags);
    for (int c = 0; c < kDesignCurves; ++c) {
        if (IsDefaultDesignCurve(curves[c])) continue;
        std::fprintf(f, "%s\t<table id=\"%s\">", indent, names[c].keyText);
        // Coordinates are rounded to whole numbers, for example 127.6 to 128, which suits the
        // reader: it parses them as unsigned integers and would stop at a decimal point.
        for (int p = 0; p < kDesignCurvePoints; ++p)
            std::fprintf(f, "<point x=\"%.0f\" y=\"%.0f\"/>", static_cast<double>(curves[c][p].x),
                         static_cast<double>(curves[c][p].y));
        std::fprintf(f, "</table>\n");
    }
    std::fprintf(f, "%s</rgbcurves>\n", indent);
}

// ---- Reading ----
const char* Attr(const XmlNode& n, const char* name) {
    // The pointer returned refers to the string inside the node, so it is good only while the
    // document tree lives unchanged. With a repeated name the first attribute wins.
    for (const auto& a : n.attributes)
        if (a.first == name) return a.second.c_str();
    return nullptr;
}

// The n-th element child of that name, or null.
const XmlNode* Child(const XmlNode& parent, const char* name, int n = 0) {
    // The order of the tests matters: n is counted down only for elements whose name matches. With
    // the children param, map, param, asking for param number 1 returns the third child.
    for (const XmlNode& c : parent.children)
        if (c.kind == kXmlElement && c.text == name && n-- == 0) return &c;
    return nullptr;
}

// Looks for the number in the index attribute, not for the position, so entries may be missing or
// in another order. If two elements carry the same index, the first is used.
const XmlNode* ChildByIndex(const XmlNode& parent, const char* name, long index) {
    for (const XmlNode& c : parent.children) {
        if (c.kind != kXmlElement || c.text != name) continue;
        const char* t = Attr(c, "index");
        if (!t) continue;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(t, &end, 10);
        // Text without digits and numbers outside the range of long are passed over. Characters
        // after the digits are tolerated, so "3x" matches index 3.
        if (end != t && errno == 0 && v == index) return &c;
    }
    return nullptr;
}

// An unsigned number in C notation, read up to its first character that is not part of it;
// 0 when the text does not begin with one.
uint32_t Unsigned(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the notation: "0x1F" gives 31, "010" gives 8 and "10" gives
    // 10. This is how the hexadecimal curve flags and the decimal parameter flags go through one
    // function. Only the low 32 bits are kept.
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text) return 0;
    return static_cast<uint32_t>(v);
}

// Expects a parameter that ResetParam has just prepared: without a value attribute the default
// controller value stays in place.
void ReadParam(const XmlNode& el, const SUBSHADER_PARAM_DEF* def, ONE_MAPPED_SHADER_PARAM& p) {
    if (const char* v = Attr(el, "value")) {
        char text[256];
        CopyUtf8Truncated(text, sizeof text, v);
        GetSetParamFromXMLValue(0, def->valueKind, text, &p.controllerValue, &p.value);
    }
    // Unlike the value, missing flags do not keep what the reset left: Unsigned returns 0 for a
    // null text, so an element without these attributes ends with both words cleared.
    p.paramFlags = Unsigned(Attr(el, "flags"));
    p.enableFlags = Unsigned(Attr(el, "enable"));
    // Cleared first, so that an element with no map child, or with a target name the key table
    // does not know, ends up unmapped.
    p.mapTarget = 0;
    if (const XmlNode* map = Child(el, "map")) {
        if (const char* name = Attr(*map, "param")) {
            unsigned long n = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetOrvaneParameterMapKeys(0, &n);
            if (const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromKeyString(rows, n, name)) p.mapTarget = row->value;
        }
    }
}

// The fields are zeroed before the defaults are filled in, so nothing of the earlier design
// remains in a field the default routine does not set. For a global parameter the key is its
// position from 0, not the key counted from kFirstGlobalShaderKey that the definitions are looked
// up by.
void ResetParam(ONE_MAPPED_SHADER_PARAM& p, bool global, int32_t key) {
    p.paramFlags = p.enableFlags = 0;
    p.controllerValue = 0;
    p.value = 0;
    p.mapTarget = 0;
    ShaderParamSetDefaultControllerValues(&p, global, key);
}

// Replaces a design in place; the caller holds DesignLock. Parameters, curves and slots are reset
// before they are read, so whatever the document omits returns to its default. The exceptions are
// the name and curveFlags, which keep their earlier values when the attribute or the rgbcurves
// element is absent.
void ReadDesign(const XmlNode& visfx, PROGRAMMABLE_SHADER_INFO& d) {
    for (int j = 0; j < kGlobalShaderParams; ++j) ResetParam(d.globalParams[static_cast<size_t>(j)], true, j);
    if (const char* name = Attr(visfx, "name")) {
        d.name.fill(0);
        CopyUtf8Truncated(d.name.data(), 256, name);
    }
    unsigned long globalCount = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* globals = GetGlobalShaderParameterAtrributeKeysAutoInit(0, &globalCount);
    if (const XmlNode* source = Child(visfx, "sourceparamsA")) {
        // Elements are taken by position and assigned by id, so their order is free. The first
        // missing element or missing id ends the loop, while an unknown id skips just that
        // element.
        for (int n = 0; n < kGlobalShaderParams; ++n) {
            const XmlNode* el = Child(*source, "param", n);
            const char* id = el ? Attr(*el, "id") : nullptr;
            if (!id) break;
            const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromKeyString(globals, globalCount, id);
            if (!row) continue;
            const SUBSHADER_PARAM_DEF* def = GetProgrammableShaderSubParamEditParam(row->value);
            ONE_MAPPED_SHADER_PARAM* p = GetMappedShaderParam(&d, 0, row->value);
            if (def && p) ReadParam(*el, def, *p);
        }
    }
    // This has to come before the tables are read, since the writer omits default curves and a
    // curve without a table would otherwise keep its old shape.
    for (int c = 0; c < kDesignCurves; ++c) SetDefaultDesignCurve(d.curvePoints[c]);
    if (const XmlNode* curves = Child(visfx, "rgbcurves")) {
        d.curveFlags = Unsigned(Attr(*curves, "flags"));
        unsigned long nameCount = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* names = GetCurvePointKeysAutoInit(0, &nameCount);
        for (int c = 0; c < kDesignCurves; ++c) {
            const XmlNode* table = Child(*curves, "table", c);
            const char* id = table ? Attr(*table, "id") : nullptr;
            if (!id) continue;
            const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromKeyString(names, nameCount, id);
            SPLINE_POINT* target = d.curvePoints[row ? row->value : 0];
            for (int p = 0; p < kDesignCurvePoints; ++p) {
                const XmlNode* point = Child(*table, "point", p);
                // A table may be short or incomplete: each coordinate that is absent takes the
                // default for that point, independently of the other coordinate.
                const SPLINE_POINT def = GetDefaultInputPoint(p);
                const char* x = point ? Attr(*point, "x") : nullptr;
                const char* y = point ? Attr(*point, "y") : nullptr;
                target[p].x = x ? static_cast<float>(Unsigned(x)) : def.x;
                target[p].y = y ? static_cast<float>(Unsigned(y)) : def.y;
            }
        }
    }
    unsigned long kindCount = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &kindCount);
    for (int k = 0; k < kSubShaderSlots; ++k) {
        ONE_SUBSHADER_SLOT& slot = d.subShaders[static_cast<size_t>(k)];
        // The reset and the zero kind come before the search for the fxstack element, so a slot
        // the document does not mention becomes empty instead of keeping its old sub-shader.
        for (int p = 0; p < kSubShaderParams; ++p) ResetParam(slot.params[static_cast<size_t>(p)], false, p);
        slot.kind = 0;
        // The writer skips empty slots but numbers the rest by position plus one. A design using
        // slots 0 and 2 therefore has the indexes 1 and 3, and the gap is restored here.
        const XmlNode* stack = ChildByIndex(visfx, "fxstack", k + 1);
        const char* fx = stack ? Attr(*stack, "fx") : nullptr;
        if (!fx) continue;
        const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromKeyString(kinds, kindCount, fx);
        slot.kind = row ? static_cast<uint32_t>(row->value) : 0;
        if (slot.kind == 0) continue;
        for (int n = 0; n < kSubShaderParams; ++n) {
            const XmlNode* el = Child(*stack, "param", n);
            const char* id = el ? Attr(*el, "id") : nullptr;
            int32_t key = 0;
            // Parameter names are resolved within the kind of the slot, so the kind must be known
            // before this loop. The key found is an index into slot.params, which is why its range
            // is tested before use.
            if (!id || !FindParameterIndexForSubShaderParameterXMLName(slot.kind, id, &key)) continue;
            const SUBSHADER_PARAM_DEF* def = GetProgrammableShaderSubParamEditParam(key);
            if (def && key >= 0 && key <= kLastSubShaderKey) ReadParam(*el, def, slot.params[static_cast<size_t>(key)]);
        }
    }
    d.programBuilt.fill(0);  // a changed chain shows from the next frame
}

// Loads the designs of a parsed document. False (nothing changed) without the root "prefs".
bool LoadDesignsFromTree(const platform::plist::XmlDocument& doc) {
    // The root is the first element at the top level; nodes of other kinds before it are passed
    // over.
    const XmlNode* root = nullptr;
    for (const XmlNode& n : doc.children)
        if (n.kind == kXmlElement) {
            root = &n;
            break;
        }
    if (!root || root->text != "prefs") return false;
    // A document with the right root but without this array still counts as loaded, with no design
    // changed. Likewise a design whose index does not occur in the array stays as it is.
    if (const XmlNode* array = Child(*root, "visfxarray")) {
        // Held across the whole array, so that another holder of the lock finds either the old set
        // of designs or the new one, not a mixture.
        std::lock_guard<std::recursive_mutex> lock(DesignLock());
        for (int d = 0; d < kNumProgrammableShaders; ++d)
            if (const XmlNode* visfx = ChildByIndex(*array, "visfx", d + 1)) ReadDesign(*visfx, *GetProgrammableShaderInfo(d));
    }
    SetUpCustomShaderGammaTextures();
    return true;
}

// Whether the last load on this thread found a design document.
thread_local bool gLastLoadFound = false;

// The return value is 0 in both cases, so the outcome travels through gLastLoadFound. As that is
// thread-local, the callback must run on the thread that asked for the load.
long LoadShaderInfoXMLMessages(short message, APP_PREFS_FILES* row) {
    if (message != kXmlOwnerRead || !row || !row->xmlTree) return 0;
    gLastLoadFound = LoadDesignsFromTree(*row->xmlTree);
    return 0;
}

// The XML declaration is added here because WriteProgrammableShaderToFileStream starts directly
// with the root element.
long SaveShaderInfoXMLMessages(short message, APP_PREFS_FILES* row) {
    if (message != kXmlOwnerWrite || !row || !row->writeStream) return 0;
    std::fprintf(row->writeStream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    WriteProgrammableShaderToFileStream(row->writeStream);
    return 0;
}

}  // namespace

// Direction 1 writes the text and 0 reads it; other directions are refused. Writing needs a buffer
// of 256 bytes and ignores value, whereas reading sets value to 0 when it is supplied. Text that
// does not start with a number reads as 0 and still returns true.
bool GetSetParamFromXMLValue(int direction, int32_t valueKind, char* text, int32_t* controllerValue, float* value) {
    if (!text || !controllerValue) return false;
    if (direction == 1) {
        // Colours are hexadecimal without a prefix, other kinds signed decimal: a stored -1
        // becomes "FFFFFFFF" as a colour and "-1" otherwise. The kind must be the same when
        // reading, or the digits are taken in the wrong base.
        if (valueKind == kValueKindColour)
            std::snprintf(text, 256, "%X", static_cast<uint32_t>(*controllerValue));
        else
            std::snprintf(text, 256, "%d", *controllerValue);
        return true;
    }
    if (direction != 0) return false;
    char* end = nullptr;
    if (valueKind == kValueKindColour) {
        const unsigned long long v = std::strtoull(text, &end, 16);
        *controllerValue = end == text ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v));
    } else {
        // Parsed in 64 bits and then limited, so an oversized number becomes the nearest
        // representable one: 3000000000 is stored as 2147483647.
        const long long v = std::strtoll(text, &end, 10);
        *controllerValue = end == text ? 0 : static_cast<int32_t>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    }
    if (value) *value = 0;
    return true;
}

// Emits a fragment without a root, to be placed inside the prefs element. LoadDesignsFromTree does
// not look at it, so editing these entries in a posted document has no effect.
void WriteColourFXPrefsToFileStream(std::FILE* f) {
    if (!f) return;
    std::fprintf(f, "<colfxprefs version=\"0.44\" savedate=\"%s\">\n", GetDateTimeStringNow(3));
    for (int i = 0; i < GetMaxGammaShaders(); ++i) {
        const ONE_GAMMA_SHADER* g = GetGammaShaderInfo(static_cast<unsigned>(i));
        if (!g) continue;
        const char* type = GetAutoInitAtrributeValueStringFromValue(&GetColfxShaderTypeKeysAutoInit, g->shaderType);
        std::fprintf(f, "\t<colfx index=\"%d\" type=\"%s\" flags=\"%d\" >\n", i + kFirstGammaPresetColourFX, type,
                     g->sFlags);
        bool nonDefault = false;
        for (int c = 0; c < kGammaCurveCount; ++c)
            if (!IsDefaultCurveInputPoints(g->points[c])) nonDefault = true;
        // Curves are written when at least one differs from the default and the flag says that
        // points were set. Otherwise the colfx element stays, with its attributes but no content.
        if (nonDefault && (g->cFlags & kGammaPointsSet)) WriteCurves(f, static_cast<uint32_t>(g->cFlags), g->points, "\t\t");
        std::fprintf(f, "\t</colfx>\n");
    }
    std::fprintf(f, "</colfxprefs>\n");
}

// Writes the complete prefs element: the designs from memory first, then the gamma presets
// straight to the stream. If the memory stream cannot be opened, nothing is written.
void WriteProgrammableShaderToFileStream(std::FILE* out) {
    if (!out) return;
    // The designs are written to memory under the lock and the stream is written after it: a
    // slow web client never holds up the render task, which takes the same lock.
    char* memory = nullptr;
    size_t memorySize = 0;
    std::FILE* f = open_memstream(&memory, &memorySize);
    if (!f) return;
    std::fprintf(f, "<prefs>\n");
    std::fprintf(f, "<visfxarray version=\"0.44\" savedate=\"%s\">\n", GetDateTimeStringNow(3));
    unsigned long kindCount = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &kindCount);
    {
        std::lock_guard<std::recursive_mutex> lock(DesignLock());
        for (int d = 0; d < kNumProgrammableShaders; ++d) {
            const PROGRAMMABLE_SHADER_INFO& s = *GetProgrammableShaderInfo(d);
            std::fprintf(f, "\t<visfx index=\"%d\" name=\"%s\" editdate=\"00\">\n", d + 1, EscapedName(s.name.data()).c_str());
            std::fprintf(f, "\t\t<sourceparamsA>\n");
            for (int j = 0; j < kGlobalShaderParams; ++j) {
                const SUBSHADER_PARAM_DEF* def = GetProgrammableShaderSubParamEditParam(kFirstGlobalShaderKey + j);
                const ONE_MAPPED_SHADER_PARAM& p = s.globalParams[static_cast<size_t>(j)];
                // A global parameter that is switched off and unmapped is omitted; the reader then
                // gives it its defaults.
                if (def && ((p.enableFlags & 1) || p.mapTarget != 0)) WriteParam(f, def, p);
            }
            std::fprintf(f, "\t\t</sourceparamsA>\n");
            for (int k = 0; k < kSubShaderSlots; ++k) {
                const ONE_SUBSHADER_SLOT& slot = s.subShaders[static_cast<size_t>(k)];
                if (slot.kind == 0) continue;
                // The fx attribute is the only record of the kind, so a slot whose kind has no
                // name in the table is left out: the reader could not identify it.
                const PREFS_ATTRIBUTE_KEY_VALUE* row =
                    GetAtributeKeyFromValue(kinds, kindCount, static_cast<int32_t>(slot.kind));
                if (!row) continue;
                std::fprintf(f, "\t\t<fxstack index=\"%d\" fx=\"%s\">\n", k + 1, row->keyText);
                for (int key = 0; key < kSubShaderParams; ++key) {
                    const SUBSHADER_PARAM_DEF* def = GetProgrammableShaderSubParamEditParam(key);
                    // The parameters of the different kinds share one key range, so each slot is
                    // filtered down to the definitions that belong to its own kind.
                    if (def && def->kind == slot.kind) WriteParam(f, def, slot.params[static_cast<size_t>(key)]);
                }
                std::fprintf(f, "\t\t</fxstack>\n");
            }
            if (DesignHasNonDefaultCurve(&s) && (s.curveFlags & kCurvePointsHoldData))
                WriteCurves(f, s.curveFlags, s.curvePoints, "\t\t");
            std::fprintf(f, "\t</visfx>\n");
        }
    }
    std::fprintf(f, "</visfxarray>\n");
    // Closing comes before the buffer is used because the memory stream only guarantees its
    // pointer and size after a flush or close. The buffer then belongs to this function and must
    // be freed.
    std::fclose(f);
    const std::unique_ptr<char, decltype(&std::free)> owned(memory, &std::free);
    std::fwrite(memory, 1, memorySize, out);
    WriteColourFXPrefsToFileStream(out);
    std::fprintf(out, "</prefs>\n");
}

bool SaveProgrammableShaderAsXML() { return SaveXMLPrefs(0, 0, kPrefsTestXML, &SaveShaderInfoXMLMessages); }

// Loading names a different preference file from saving: kPrefsVisFXUpdate here, kPrefsTestXML
// above. A save therefore does not become the input of the next load.
void LoadProgrammableShaderAsXML(long) { LoadXMLPrefs(0, 0, kPrefsVisFXUpdate, &LoadShaderInfoXMLMessages); }

// Loads from memory without touching the update file. The text needs no terminator, as the length
// bounds it, and a document that fails to parse leaves the designs alone.
bool LoadProgrammableShaderXMLText(const char* text, size_t length) {
    if (!text || length > kMaxDesignDocument) return false;
    std::string bytes(text, length);
    if (!IsValidUtf8(bytes)) bytes = MacRomanToUtf8(bytes);
    platform::plist::XmlDocument doc;
    std::string error;
    if (!platform::plist::ParseXmlDocument(bytes, doc, error)) return false;
    return LoadDesignsFromTree(doc);
}

// A posted document takes the route through the update file: body to temporary file, rename, then
// the normal load. True means that a design document was found and loaded.
bool ProcessVisFXPrefsPostInput(const char*, std::FILE* stream, long length, const char* body) {
    if (!body || length <= 0) return false;
    // The body ends at its first zero byte or at length, whichever comes first.
    const size_t n = strnlen(body, static_cast<size_t>(length));
    APP_PREFS_FILES* row = GetPreferencesFile(kPrefsVisFXUpdate);
    bool written = false;
    if (n <= kMaxDesignDocument && row && !row->url.empty()) {
        // The update file is replaced whole or not at all.
        const std::string temp = row->url + ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        {
            // A failed open, write or flush each leaves the stream in a failed state, so the
            // single test after the flush covers them. The block closes the file before it is
            // renamed.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(body, static_cast<std::streamsize>(n));
            out.flush();
            written = static_cast<bool>(out);
        }
        if (written && std::rename(temp.c_str(), row->url.c_str()) != 0) written = false;
        if (!written) std::remove(temp.c_str());
    }
    if (!written) {
        // Loading now would bring back an older document: nothing changes.
        printToLog(kLogWrite, kLogStartup, 0, 0, "colour FX designs: the update file could not be written; nothing loaded");
        if (stream) std::fprintf(stream, "visFXUpdate: the update file could not be written; no design changed\n");
        return false;
    }
    // Cleared beforehand because the callback may not reach its assignment, for instance when
    // there is no tree; a true from an earlier load on this thread would then be reported as
    // success.
    gLastLoadFound = false;
    LoadProgrammableShaderAsXML();
    if (!gLastLoadFound && stream) std::fprintf(stream, "visFXUpdate: not a design document; no design changed\n");
    return gLastLoadFound;
}

}  // namespace orv
