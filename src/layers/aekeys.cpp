/*
 * Turns keyframe text into per-frame tables and uses them to move and fade a layer.
 * SetAEKeysSetText fills a private set, ParseAEKeysFile cuts its text into lines, and
 * FSMAEKeyLineParser walks them through a state machine that hands key lines to StoreKey; the
 * finished set is then published in gSets. A draw picks a set and a frame number,
 * AEKeysPlacementForFrame turns them into an offset and an alpha, and an optional panel prints the
 * same record. Static tables name the parameter values, and the scaling table also supplies sizes
 * to the placement.
 */
#include "layers/aekeys.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/parameters.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "layers/fx_help.h"
#include "layers/fx_support.h"
#include "layers/planes.h"
#include "layers/text_drawing.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// Guards the pointers in gSets, not the sets behind them. A published set is const, so a reader
// needs the lock just long enough to copy the pointer.
std::mutex gSetsLock;
std::array<std::shared_ptr<const ONE_AEKEY_SET>, kAEKeySets> gSets;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool StartsNoCase(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && EqualNoCase(line.substr(0, prefix.size()), prefix);
}

// Reads "frame value value value" (count numbers after the frame). Key lines are short: a line
// longer than this is no key line (and is not copied).
constexpr size_t kMaxKeyLine = 512;
// Succeeds only when the frame and all its values convert, so a heading or a cut-off line is
// refused and the parser takes it as the end of the section. The conversions skip leading tabs,
// and text after the last number is ignored.
bool ReadKeyLine(std::string_view line, int count, int32_t* frame, float values[3]) {
    if (line.size() > kMaxKeyLine) return false;
    // sscanf needs a terminated string, which a view into the middle of a text is not.
    char buffer[kMaxKeyLine + 1];
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = 0;
    int n = 0;
    if (count == 3) n = std::sscanf(buffer, "%d %f %f %f", frame, &values[0], &values[1], &values[2]);
    else n = std::sscanf(buffer, "%d %f", frame, &values[0]);
    return n == count + 1;
}

// Position and opacity fill separate fields, so keys from both sections can meet in one record. A
// second key of the same sort for a frame overwrites the first, but the first one's coordinates
// stay in the limits.
void StoreKey(ONE_AEKEY_SET* set, int32_t frame, const float values[3], bool position) {
    ++set->keyCount;
    // During a parse lastFrameIndex holds the table's capacity and serves as an exclusive upper
    // bound; it becomes the last key's index only when the parse ends.
    if (frame < 0 || static_cast<uint32_t>(frame) >= set->lastFrameIndex) return;
    if (static_cast<size_t>(frame) >= set->frames.size()) return;
    // A key that is not a number is dropped: it would place or fade the layer nowhere.
    for (int i = 0; i < (position ? 3 : 1); ++i)
        if (!std::isfinite(values[i])) return;
    ONE_AEKEY_FRAME& r = set->frames[static_cast<size_t>(frame)];
    r.frame = frame + 1;
    if (position) {
        r.x = values[0];
        r.y = values[1];
        r.z = values[2];
        r.hasPosition = 1;
        set->xMin = std::min(set->xMin, r.x);
        set->xMax = std::max(set->xMax, r.x);
        set->yMin = std::min(set->yMin, r.y);
        set->yMax = std::max(set->yMax, r.y);
        set->zMin = std::min(set->zMin, r.z);
        set->zMax = std::max(set->zMax, r.z);
    } else {
        r.opacity = values[0];
        r.hasOpacity = 1;
    }
}

PREFS_ATTRIBUTE_KEY_VALUE Key(const char* key, const char* menu, int32_t value, uint32_t flags = 0, int32_t width = 0,
                              int32_t height = 0) {
    PREFS_ATTRIBUTE_KEY_VALUE k;
    k.keyText = key;
    k.menuText = menu;
    k.value = value;
    k.flags = flags;
    k.extra[0] = width;
    k.extra[1] = height;
    return k;
}

const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 1> kDestination = {Key("current layer", "current layer", 0, kAttrKeyDefault)};
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 2> kPanel = {Key("off", "off", 0, kAttrKeyDefault), Key("on", "on", 1)};
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 4> kFrameSource = {
    Key("off", "off", 0, kAttrKeyDefault), Key("free", "free run loop", 1, kAttrKeyDefault),
    Key("lockcurrentframe", "lock current frame", 2), Key("synclayer", "lock sync layer play id", 10)};
// Rows with a height also set the aspect: 1920 by 1080 gives 0.5625. Rows with a width alone leave
// the placement's default of 0.75.
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 19> kScaling = {
    Key("fitwidth", "fit width", 0, kAttrKeyDefault), Key("fitheight", "fit height", 1),
    Key("fit100", "fit 100", 10, 0, 100),         Key("fit160", "fit 160", 11, 0, 160),
    Key("fit240", "fit 240", 12, 0, 240),         Key("fit320", "fit 320", 13, 0, 320),
    Key("fit480", "fit 480", 14, 0, 480),         Key("fit640", "fit 640", 15, 0, 640),
    Key("fit720", "fit 720", 16, 0, 720, 576),    Key("fit800", "fit 800", 17, 0, 800),
    Key("fit940", "fit 940", 18, 0, 940),         Key("fit1024", "fit 1024", 19, 0, 1024, 768),
    Key("fit1280", "fit 1280", 20, 0, 1280, 800), Key("fit1400", "fit 1400", 21, 0, 1400),
    Key("fit1600", "fit 1600", 22, 0, 1600),      Key("fit1920", "fit 1920", 23, 0, 1920, 1080),
    Key("fit2048", "fit 2048", 24, 0, 2048),      Key("fit3840", "fit 3840", 25, 0, 3840),
    Key("fit4096", "fit 4096", 26, 0, 4096)};

const PREFS_ATTRIBUTE_KEY_VALUE* Row(AttributeKeysAccessor accessor, int32_t value) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* t = accessor(0, &n);
    for (unsigned long i = 0; t && i < n; ++i)
        if (t[i].value == value) return &t[i];
    return nullptr;
}

float Output0Width() {
    ONEGLOUTPUT* out = GetGLOutput(0);
    // Zero means no width is known; the placement then works with 1000.
    if (out == nullptr) return 0;
    return static_cast<float>(out->bounds.right - out->bounds.left);
}

// The frame the key is taken from, by the frame source (fx 5).
int64_t FrameForSource(ONEGLMOVIE* m, int32_t source) {
    if (source == 1) return GetOrvaneOutputFrameCount();
    if (source == 2) {
        int32_t value = 0;
        GetOrvIIIParamForController(m->layerIndex, 37, &value, nullptr);
        return value;
    }
    if (source >= 10 && source <= 14) {
        int64_t frame = GetOrvaneOutputFrameCount();
        const int32_t mode = TruncToInt32(GetPlayModeForLayer(m->layerIndex));
        // In play modes 80 to 120 the key follows the layer's own next frame instead of the
        // output's count. Either way the result is written to parameter 37 below, so drawing with
        // these sources changes the layer.
        if (mode >= 80 && mode <= 120) {
            frame = m->nextFrame.load();
            m->frameCount.store(65535);
        }
        m->parameters[37].value.store(static_cast<float>(frame));
        return frame;
    }
    // Off and unknown sources stay at frame 0, so the layer rests on the table's first record.
    return 0;
}

void Rect(uint32_t rgba, float x, float y, float w, float h) {
    glColor4ub(static_cast<GLubyte>(rgba >> 24), static_cast<GLubyte>(rgba >> 16), static_cast<GLubyte>(rgba >> 8),
               static_cast<GLubyte>(rgba));
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

uint8_t AlphaByte(float intensity, float share) {
    const float v = intensity * share * 255.0f;
    // Written as a negated test so that NaN also ends as 0, since converting it to a byte would be
    // undefined. Intensity 1 and share 0.3 give 76.5, cut to 76.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

void DrawInformationPanel(ONEGLMOVIE* m, int32_t setNumber, const ONE_AEKEY_SET* set, uint32_t keyIndex, int32_t panel) {
    const float I = FxValue(m, 7);
    const float s = m->drawSize, a = m->drawTextureAspect;
    const float L = -s * a, R = s * a, B = -s;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ONE_GLTEXT_BLOCK block;
    SetupGLTextBlock(&block, 97, 0, 0.06f, 1, 0xFFFFFF00u | AlphaByte(I, 0.8f), 0.5f, 0);
    block.alphaBlend = 1;
    if (panel != 1) return;
    Rect(0x00000000u | AlphaByte(I, 0.3f), L, B, R - L, 0.24f);
    Rect(0xFF000000u | AlphaByte(I, 0.1f), L, B + 0.18f, R - L, 0.06f);
    char line[256];
    if (set != nullptr && set->lastFrameIndex != 0 && keyIndex < set->frames.size()) {
        std::snprintf(line, sizeof line, "set %d frame %6u/%6u", setNumber, keyIndex, set->lastFrameIndex);
        DrawCompositedTextIntoLayer(&block, L, B + 0.18f, line);
        const ONE_AEKEY_FRAME& k = set->frames[keyIndex];
        float y = B + 0.12f;
        if (k.hasPosition) {
            std::snprintf(line, sizeof line, "pos%5.1f %5.1f -x%5.0f y%5.0f w%5.0f h%5.0f ", k.x, k.y, set->xMin, set->yMin,
                          set->xMax - set->xMin, set->yMax - set->yMin);
            DrawCompositedTextIntoLayer(&block, L, y, line);
            y -= 0.06f;
        }
        if (k.hasOpacity) {
            std::snprintf(line, sizeof line, "opacity %3.1f ", k.opacity);
            DrawCompositedTextIntoLayer(&block, L, y, line);
        }
    } else {
        std::snprintf(line, sizeof line, "set %d no frames", setNumber);
        DrawCompositedTextIntoLayer(&block, L, B + 0.18f, line);
    }
}

}  // namespace

std::shared_ptr<const ONE_AEKEY_SET> GetAEKeysSet(int32_t index) {
    if (index < 0 || index >= kAEKeySets) return nullptr;
    std::lock_guard<std::mutex> lock(gSetsLock);
    // The copy made under the lock keeps the set alive after a later swap drops it from gSets. An
    // index that was never given a text yields null too.
    return gSets[static_cast<size_t>(index)];
}

// State 0 waits for the header, 1 takes the line after it, 2 looks for a section heading, 3 and 6
// wait for the column titles of position and opacity, and 4 and 7 read their keys. A line that
// does not fit is ignored and the state stays, except in 4 and 7, where it ends the section.
void FSMAEKeyLineParser(ONE_AEKEY_SET* set, std::string_view line) {
    if (set == nullptr) return;
    for (;;) {
        switch (set->parserState) {
        case 0:
            if (StartsNoCase(line, "Adobe After Effects")) set->parserState = 1;
            return;
        case 1:
            // The line after the header opens a fresh table.
            set->frames.assign(kAEKeyFrameCapacity, ONE_AEKEY_FRAME{});
            set->lastFrameIndex = kAEKeyFrameCapacity;
            set->parserState = 2;
            return;
        case 2:
            if (EqualNoCase(line, "Position") || EqualNoCase(line, "Transform\tPosition")) set->parserState = 3;
            else if (EqualNoCase(line, "Opacity")) set->parserState = 6;
            return;
        case 3:
            if (EqualNoCase(line, "\tFrame\tX pixels\tY pixels\tZ pixels\t")) set->parserState = 4;
            return;
        case 6:
            if (EqualNoCase(line, "\tFrame\tPercent\t")) set->parserState = 7;
            return;
        case 4:
        case 7: {
            int32_t frame = 0;
            float values[3] = {0, 0, 0};
            const bool position = set->parserState == 4;
            if (ReadKeyLine(line, position ? 3 : 1, &frame, values)) {
                StoreKey(set, frame, values, position);
                return;
            }
            // Not a key: the section ends and the line may be the next heading.
            set->parserState = 2;
            // Runs the same line again in state 2, which returns, so the loop makes at most two
            // passes. Without this, an Opacity heading directly after the last position key would
            // be lost.
            continue;
        }
        default:
            set->parserState = 0;
            return;
        }
    }
}

// Takes no lock, so it must work on a set that is not yet in gSets. Keys at frames 0 to 49 leave
// 50 records and a lastFrameIndex of 49.
void ParseAEKeysFile(ONE_AEKEY_SET* set) {
    if (set == nullptr || !set->hasSourceText) return;
    const std::string text = set->sourceText;
    set->parserState = 0;
    set->keyCount = 0;
    set->xMin = set->yMin = 1e8f;
    set->xMax = set->yMax = -1e8f;
    // A table is only made when a header is seen; until then the set has no keys.
    set->lastFrameIndex = 0;
    bool tableMade = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // A carriage return and line feed pair leaves an empty piece between them. Passing it on
        // would end a key section after its first line.
        if (end > start) {
            const int32_t stateBefore = set->parserState;
            FSMAEKeyLineParser(set, std::string_view(text).substr(start, end - start));
            if (stateBefore == 1) tableMade = true;
        }
        start = end + 1;
    }
    if (!tableMade || set->keyCount == 0) {
        // No keys: the set is not drawn, and the full-size table is not kept for nothing.
        set->lastFrameIndex = 0;
        if (tableMade) set->frames.clear();
        return;
    }
    uint32_t last = 0;
    for (size_t i = set->frames.size(); i-- > 0;)
        if (set->frames[i].frame != 0) {
            last = static_cast<uint32_t>(i);
            break;
        }
    set->frames.resize(static_cast<size_t>(last) + 1);
    // resize keeps the allocation for 65536 records, about 1.5 MB at 24 bytes each; this asks for
    // the excess back.
    set->frames.shrink_to_fit();
    std::printf("AEKeys frames%u xmin=%f xmax=%f ymin=%f ymax=%f\n", last, set->xMin, set->xMax, set->yMin, set->yMax);
    set->lastFrameIndex = last;
}

bool SetAEKeysSetText(int32_t index, std::string_view text, bool countLines) {
    if (index < 0 || index >= kAEKeySets) return false;
    auto set = std::make_shared<ONE_AEKEY_SET>();
    if (const auto old = GetAEKeysSet(index)) {
        set->lineCount = old->lineCount;
        set->zMin = old->zMin;
        set->zMax = old->zMax;
    }
    set->sourceText.assign(text);
    set->hasSourceText = true;
    if (countLines) {
        int32_t lines = 0;
        for (char c : text)
            if (c == '\n') ++lines;
        set->lineCount = lines < 1 ? 1 : lines;
    }
    // Parsed before the lock is taken, so a long text does not hold up a draw that is fetching a
    // set.
    ParseAEKeysFile(set.get());
    std::shared_ptr<const ONE_AEKEY_SET> done = std::move(set);
    // Declared after done, so the lock is released first and the old set, if this was its last
    // reference, is freed outside it.
    std::lock_guard<std::mutex> lock(gSetsLock);
    gSets[static_cast<size_t>(index)].swap(done);
    return true;
    // The old set is released when `done` goes, after any draw that holds it has finished with it.
}

void SetAEKeysDefaultTextIfNone(int32_t index) {
    const auto set = GetAEKeysSet(index);
    if (set && set->hasSourceText) return;
    auto fresh = std::make_shared<ONE_AEKEY_SET>();
    // Not parsed: the text has no header line, so a parse would find nothing, and a fresh set
    // already has a lastFrameIndex of 0.
    fresh->sourceText = "No keys";
    fresh->hasSourceText = true;
    std::lock_guard<std::mutex> lock(gSetsLock);
    if (index >= 0 && index < kAEKeySets) gSets[static_cast<size_t>(index)] = std::move(fresh);
}

void ClearAEKeysSets() {
    std::lock_guard<std::mutex> lock(gSetsLock);
    for (auto& s : gSets) s.reset();
}

// Maps pixels, with y counted down from the top, to a space where x runs from -1 to 1 and y from A
// to -A. With scaling 19 the width is 1024 and A is 768 / 1024 = 0.75, so a key at 512, 384 gives
// x = 1 - 1 = 0 and y = 0.75 - 0.75 = 0, the centre.
bool AEKeysPlacementForFrame(const ONE_AEKEY_SET& set, int64_t frame, int32_t scaling, float output0Width,
                             AEKEY_PLACEMENT* out) {
    if (out == nullptr || set.lastFrameIndex == 0 || set.frames.empty()) return false;
    float W = output0Width > 0 ? output0Width : 1000.0f;
    float A = 0.75f;
    if (scaling >= 10 && scaling <= 26) {
        if (const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(&GetAEKeysScalingModeAutoInit, scaling)) {
            W = row->extra[0] ? static_cast<float>(row->extra[0]) : 800.0f;
            if (row->extra[1]) A = static_cast<float>(row->extra[1]) / static_cast<float>(row->extra[0]);
        }
    }
    const float k = 2.0f / W;
    // Frame sources can run backwards: the modulo is taken into 0..last.
    const int64_t period = static_cast<int64_t>(set.frames.size());
    // The remainder takes the sign of the frame: with 100 records, frame -1 gives -1 and becomes
    // 99, while frame 250 gives 50.
    int64_t index = frame % period;
    if (index < 0) index += period;
    out->keyIndex = static_cast<uint32_t>(index);
    const ONE_AEKEY_FRAME& key = set.frames[static_cast<size_t>(index)];
    // Nothing is blended between keys: a frame without a position key sits at 0, 0 and one without
    // an opacity key is fully opaque, whatever its neighbours hold.
    out->x = key.hasPosition ? key.x * k - 1.0f : 0.0f;
    out->y = key.hasPosition ? A - key.y * k : 0.0f;
    out->alpha = key.hasOpacity ? key.opacity * 0.01f : 1.0f;
    return true;
}

void DrawAEKeysAnimateLayer(ONEGLMOVIE* m) {
    if (m == nullptr) return;
    const int32_t v = TruncToInt32(FxValue(m, 35));
    if (v == 0) {
        DrawBasicOrthogonalPlane(m);
        return;
    }
    if (v < 0 || v > kAEKeySets) return;
    // The draw keeps this set for all of its work, whatever a post does meanwhile.
    const std::shared_ptr<const ONE_AEKEY_SET> set = GetAEKeysSet(v - 1);
    // Keeps its defaults when nothing is placed, so the panel call still gets a defined keyIndex
    // of 0.
    AEKEY_PLACEMENT place;
    const int32_t source = TruncToInt32(FxValue(m, 46));
    const int64_t frame = FrameForSource(m, source);
    const bool drawn = set && AEKeysPlacementForFrame(*set, frame, TruncToInt32(FxValue(m, 45)), Output0Width(), &place);
    if (drawn) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(place.x, place.y, 0);
        glColor4f(1, 1, 1, m->drawStrobeAlpha * place.alpha);
        // Scaling is issued after the translation, so it acts on the vertices first and the key's
        // offset does not grow with the layer's size.
        glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1.0f);
        DrawPlaneQuad(m);
    }
    const int32_t panel = TruncToInt32(FxValue(m, 44));
    if (panel != 0) DrawInformationPanel(m, v, drawn ? set.get() : nullptr, place.keyIndex, panel);
    // Modelview comes last so that it is the current matrix mode on return.
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

// The text buffer must hold at least 64 bytes. Where no fallback is given, a value missing from
// its table leaves the buffer as it was.
int32_t GetAEKeysExtendedInformation(int16_t selector, ONEGLMOVIE* m, char* text, char*) {
    if (text == nullptr || m == nullptr) return 0;
    auto put = [text](AttributeKeysAccessor accessor, float v, const char* none) {
        const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(accessor, TruncToInt32(v));
        if (row && row->menuText) std::snprintf(text, 64, "%s", row->menuText);
        else if (none) std::snprintf(text, 64, "%s", none);
    };
    const float fx1 = FxValue(m, 35);
    switch (selector) {
    case 5:
        if (fx1 >= 0 && fx1 <= kAEKeySets) put(&GetKeysIndexAutoInit, fx1, "none");
        break;
    case 6: put(&GetAEKeysLayerDestinationAutoInit, FxValue(m, 36), "none"); break;
    case 13: put(&GetAEKeysHUDAutoInit, FxValue(m, 44), nullptr); break;
    case 14: put(&GetAEKeysScalingModeAutoInit, FxValue(m, 45), nullptr); break;
    case 15: put(&GetAEKeysFramePlaybackModeAutoInit, FxValue(m, 46), nullptr); break;
    default: break;
    }
    return 0;
}

int32_t WriteAEKeysHTML(unsigned long, std::FILE* file, unsigned long) {
    if (file == nullptr) return 0;
    auto table = [file](const char* title, AttributeKeysAccessor accessor) {
        std::fprintf(file, "<p>%s</p>", title);
        unsigned long count = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* keys = accessor(0, &count);
        WriteVisFXAttributesToHTML(file, keys, count);
    };
    table("FX1 - key set", &GetKeysIndexAutoInit);
    table("FX2 - dest", &GetAEKeysLayerDestinationAutoInit);
    table("FX3 - HUD", &GetAEKeysHUDAutoInit);
    table("FX4 - scaling", &GetAEKeysScalingModeAutoInit);
    table("FX5 - frame play mode", &GetAEKeysFramePlaybackModeAutoInit);
    std::fputs("<p>FX6 - reserved</p>", file);
    return 0;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetKeysIndexAutoInit(unsigned long, unsigned long* count) {
    // Built once, on first use. The rows point into the texts stored beside them, so a copy of
    // this object would still refer to the original's texts.
    struct Table {
        std::array<std::array<char, 16>, kAEKeySets + 1> texts{};
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, kAEKeySets + 1> rows{};
        Table() {
            rows[0] = Key("Off", "Off", 0, kAttrKeyDefault);
            for (int n = 1; n <= kAEKeySets; ++n) {
                std::snprintf(texts[static_cast<size_t>(n)].data(), 16, "Keys - %.03d", n);
                rows[static_cast<size_t>(n)] = Key(texts[static_cast<size_t>(n)].data(), texts[static_cast<size_t>(n)].data(), n);
            }
        }
    };
    static const Table table;
    if (count) *count = table.rows.size();
    return table.rows.data();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysLayerDestinationAutoInit(unsigned long, unsigned long* count) {
    // A null count is accepted, and the returned rows are static, so the caller must not free
    // them; the accessors below work the same way.
    if (count) *count = kDestination.size();
    return kDestination.data();
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysHUDAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kPanel.size();
    return kPanel.data();
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysScalingModeAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kScaling.size();
    return kScaling.data();
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetAEKeysFramePlaybackModeAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kFrameSource.size();
    return kFrameSource.data();
}

}  // namespace orv
