/*
 * Keeps two arrays of shared, immutable strings behind one mutex and turns a layer's parameter
 * values into the settings for drawing one of them. A set copies or converts the text first and
 * takes the lock just to exchange pointers; a get takes it just to copy one. Loading preferences
 * goes through the same setters, and saving writes the typed copy alone, because a load rebuilds
 * the drawn one from it. Drawing fills a text block from the layer, fetches the drawn copy and
 * leaves the matrices at identity.
 */
#include "layers/user_texts.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/textcodec.h"
#include "core/util.h"
#include "layers/fx_help.h"
#include "layers/fx_support.h"
#include "layers/layer_updates.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

using TextArray = std::array<std::shared_ptr<const std::string>, kUserTextCount>;

std::mutex gUserTextLock;
TextArray gUtf8Texts;
TextArray gDrawnTexts;

bool InRange(int32_t index) { return index >= 0 && index < kUserTextCount; }

// Null and empty both become a null pointer, so an unset text has a single form in gUtf8Texts.
std::shared_ptr<const std::string> Copy(const char* text) {
    if (text == nullptr || text[0] == 0) return nullptr;
    return std::make_shared<const std::string>(text);
}

void Swap(TextArray& texts, int32_t index, std::shared_ptr<const std::string> text) {
    std::lock_guard<std::mutex> lock(gUserTextLock);
    texts[static_cast<size_t>(index)].swap(text);
    // The old text is released outside the lock, when `text` goes.
}

// The shared pointer is copied while the lock is held, so its count is raised before a concurrent
// Swap can drop the old text.
std::shared_ptr<const std::string> Read(const TextArray& texts, int32_t index) {
    if (!InRange(index)) return nullptr;
    std::lock_guard<std::mutex> lock(gUserTextLock);
    return texts[static_cast<size_t>(index)];
}

PREFS_ATTRIBUTE_KEY_VALUE Key(const char* key, const char* menu, int32_t value, uint32_t flags = 0) {
    PREFS_ATTRIBUTE_KEY_VALUE k;
    k.keyText = key;
    k.menuText = menu;
    k.value = value;
    k.flags = flags;
    return k;
}
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 1> kUserTextKeys = {Key("default", "text index 1 - 256 ", 0, kAttrKeyDefault)};

// Finds the first row with this value; null when the table is null or has no such row. The pointer
// refers into the accessor's own table and is not to be freed.
const PREFS_ATTRIBUTE_KEY_VALUE* Row(AttributeKeysAccessor accessor, int32_t value) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* t = accessor(0, &n);
    for (unsigned long i = 0; t && i < n; ++i)
        if (t[i].value == value) return &t[i];
    return nullptr;
}

// fx values 1..255 onto [low, high] (no clamping); 0 (and anything below 1, NaN) the default.
float Scale(float v, float low, float high, float whenZero) {
    // Written as a negated test so that NaN, which fails every comparison, also takes the default.
    if (!(v >= 1.0f)) return whenZero;
    return fRescale(v, 1.0f, 255.0f, low, high);
}

uint32_t ColourByte(float v) {
    // The limits are tested before the cast because converting a negative, NaN or too large float
    // to an unsigned integer is undefined. Between them the value is truncated: 0.5 gives 127.5
    // and so 127.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(v * 255.0f);
}

}  // namespace

void SetVisFXTextCreditString(int32_t index, const char* text) {
    if (InRange(index)) Swap(gUtf8Texts, index, Copy(text));
}

void SetVisFXTextCreditAppleRomanString(int32_t index, const char* text) {
    if (!InRange(index)) return;
    std::unique_ptr<char[]> converted = SimpleConvertUTF8ToAppleRomanAscii(text);
    // A null conversion result unsets the drawn text.
    Swap(gDrawnTexts, index, converted ? std::make_shared<const std::string>(converted.get()) : nullptr);
}

// The two swaps lock separately, so a reader can briefly see the new typed text beside the old
// drawn one.
void SetVisFXTextCreditBoth(int32_t index, const char* text) {
    SetVisFXTextCreditString(index, text);
    SetVisFXTextCreditAppleRomanString(index, text);
}

std::shared_ptr<const std::string> GetVisFXTextCreditString(int32_t index) { return Read(gUtf8Texts, index); }
std::shared_ptr<const std::string> GetVisFXTextCreditAppleRomanString(int32_t index) { return Read(gDrawnTexts, index); }

void ClearVisFXTextCredits() {
    for (int32_t i = 0; i < kUserTextCount; ++i) SetVisFXTextCreditBoth(i, nullptr);
}

std::string UserTextPrefsKey(int32_t index) {
    char key[48];
    std::snprintf(key, sizeof key, "Credits/Text/000/%04d", static_cast<int>(index));
    return key;
}

int16_t CreditsTextDeviceMessages(int16_t message) {
    if (message == 1) {
        LoadPreferencesFile(kPrefsVisFXText);
        int32_t cut = 0;
        for (int32_t i = 0; i < kUserTextCount; ++i) {
            std::optional<std::string> text;
            // A key without a stored text leaves the optional empty, and the setter below then
            // unsets that index, so a load replaces all the texts and does not merge with those in
            // memory.
            GetCStringPreferencesStrdup(kPrefsVisFXText, UserTextPrefsKey(i).c_str(), 0, &text, kUserTextMaxLength);
            if (text && text->size() > kUserTextMaxLength) {
                text->resize(Utf8PrefixLength(*text, kUserTextMaxLength));
                ++cut;
            }
            SetVisFXTextCreditBoth(i, text ? text->c_str() : nullptr);
        }
        if (cut)
            printToLog(kLogWrite, kLogStartup, 0, 0, "user texts: %d text(s) longer than %zu bytes were cut", cut,
                       kUserTextMaxLength);
    } else if (message == 5) {
        for (int32_t i = 0; i < kUserTextCount; ++i) {
            const auto text = GetVisFXTextCreditString(i);
            // Unset texts are written as empty strings, which overwrites a text stored earlier
            // under the same key; Copy turns an empty string back into unset on load.
            SaveCStringPreferences(kPrefsVisFXText, UserTextPrefsKey(i).c_str(), text ? text->c_str() : "");
        }
    }
    return 0;
}

bool UserTextBlockForLayer(const ONEGLMOVIE* m, ONE_GLTEXT_BLOCK* block) {
    if (m == nullptr || block == nullptr) return false;
    const float fontValue = FxValue(m, 36);
    // The float range test rejects NaN and admits fractions: 6.9 passes and truncates to font 6,
    // 7.0 does not.
    const bool isFont = fontValue >= 0 && fontValue < 7;
    // These values stand when FX 2 is no font or the font table has no matching row; the block is
    // filled in either case.
    int32_t image = 107, bits = 0;
    if (isFont)
        if (const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(&GetSystemFontTextKeysAutoInit, TruncToInt32(fontValue))) {
            image = row->extra[0];
            bits = row->extra[1];
        }
    int32_t justification = 0;
    // Going through the table lets just the listed justifications pass; another value leaves 0.
    if (const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(&GetSystemJustificationKeysAutoInit, TruncToInt32(FxValue(m, 46))))
        justification = row->value;
    const float kerning = Scale(FxValue(m, 44), 0.1f, 2.0f, 0.7f);
    const float lineSpace = Scale(FxValue(m, 45), 0.1f, 2.0f, 0.7f);
    const float lineWidth = Scale(FxValue(m, 47), 1.0f, 255.0f, 0.0f);
    const float shadow = Scale(FxValue(m, 48), 0.0f, 1.0f, 0.0f);
    // A value of 128 lies halfway between 1 and 255 and gives 0.16; 0 gives 0.06.
    const float charScale = Scale(FxValue(m, 49), 0.02f, 0.3f, 0.06f);
    const float intensity = FxValue(m, 7);
    // Packed with red in the top byte and intensity in the lowest: red 1, green 0.5, blue 0 and
    // intensity 1 give 0xFF7F00FF.
    const uint32_t colour = ColourByte(FxValue(m, 8)) << 24 | ColourByte(FxValue(m, 9)) << 16 |
                            ColourByte(FxValue(m, 10)) << 8 | ColourByte(intensity);
    SetupGLTextBlock(block, image, 0, charScale, static_cast<uint8_t>(bits), colour, kerning, lineSpace);
    // The upper bound keeps the cast within int32_t. 40.7 wraps at column 40, and 0 stands for no
    // line width given.
    block->wrapColumn = lineWidth >= 1 && lineWidth < 1.0e6f ? static_cast<int32_t>(lineWidth) : 0;
    block->justification = justification;
    block->alphaBlend = 1;
    // Multiplying by the intensity fades the shadow with the text; at intensity 0 the shadow is
    // switched off as well.
    block->shadowAlpha = shadow * intensity;
    block->shadow = block->shadowAlpha > 0 ? 1 : 0;
    return isFont;
}

void DrawUserTextOnLayer(ONEGLMOVIE* m) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    DoLayerRotations(m);
    // OpenGL applies the last matrix call first, so the text is scaled, then rotated, then moved
    // to the layer position.
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1);
    glEnable(GL_BLEND);
    // Additive blending: the text's colour is added to what is already in the target, so black
    // adds nothing.
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_FUNC_ADD);
    ONE_GLTEXT_BLOCK block;
    const bool isFont = UserTextBlockForLayer(m, &block);
    // In fixed-function texturing an enabled rectangle target takes precedence over a 2D one.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    if (isFont) {
        // The draw keeps its own reference: a post replacing the text meanwhile does not free it.
        const auto text = GetVisFXTextCreditAppleRomanString(FxByte(m, 35));
        if (text) DrawCompositedTextIntoLayer(&block, 0, 0, text->c_str());
    }
    // The modelview matrix comes last so that it is the current one on return.
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

// The buffer must hold at least 64 bytes. Selectors 5 and 6 describe the current values of FX 1
// and FX 2, 13 to 18 name fx 3 to fx 8, and others leave the text untouched.
int32_t GetUserTextExtendedInformation(int16_t selector, ONEGLMOVIE* m, char* text, char*) {
    if (!text || !m) return 0;
    auto menu = [](AttributeKeysAccessor accessor, float v) {
        const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(accessor, TruncToInt32(v));
        return row && row->menuText ? row->menuText : "none";
    };
    static const char* const kLabels[] = {"kern", "line height", "justification", "line width", "shadow", "char scale"};
    if (selector == 5)
        std::snprintf(text, 64, "%s", menu(&GetUserTextKeysAutoInit, FxValue(m, 35)));
    else if (selector == 6)
        std::snprintf(text, 64, "%s", menu(&GetSystemFontTextKeysAutoInit, FxValue(m, 36)));
    else if (selector >= 13 && selector <= 18)
        std::snprintf(text, 64, "%s", kLabels[selector - 13]);
    return 0;
}

int32_t WriteVisFXUserTextHTML(unsigned long, std::FILE* file, unsigned long) {
    if (!file) return 0;
    auto table = [file](AttributeKeysAccessor accessor) {
        unsigned long count = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* keys = accessor(0, &count);
        WriteVisFXAttributesToHTML(file, keys, count);
    };
    std::fputs("<p>FX1 - text index </p>\n<p></p>\n<a href=\"visfx_text.html\">TEXT EDITOR </a>\n<p></p>\n", file);
    table(&GetUserTextKeysAutoInit);
    std::fputs("<p>FX2 - font display</p>\n", file);
    table(&GetSystemFontTextKeysAutoInit);
    std::fputs("<p>FX3 - kerning</p>\n", file);
    table(&GetSystemTextKerningKeysAutoInit);
    std::fputs("<p>FX4 - line space</p>\n", file);
    table(&GetSystemTextLineSpaceKeysAutoInit);
    std::fputs("<p>FX5 - text justication</p>\n", file);
    table(&GetSystemJustificationKeysAutoInit);
    // These three effects are listed with the same key table as the line space.
    for (const char* label : {"FX6 - line width", "FX7 - text shadow", "FX8 - character scale"}) {
        std::fprintf(file, "<p>%s</p>\n", label);
        table(&GetSystemTextLineSpaceKeysAutoInit);
    }
    return 0;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetUserTextKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kUserTextKeys.size();
    return kUserTextKeys.data();
}

}  // namespace orv
