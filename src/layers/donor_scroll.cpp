/*
 * Holds the donor text and its settings behind one mutex and draws the text as an upward scroll.
 * The setters replace what is held; a draw takes the text pointer and the settings in two short
 * locks and then draws without the mutex. Scroll position and last draw time are atomics outside
 * it: the draw advances the position by the time elapsed since the draw before, and the reset
 * zeroes both.
 */
#include "layers/donor_scroll.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "core/util.h"
#include "layers/fx_support.h"
#include "layers/layer_updates.h"
#include "layers/text_drawing.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

std::mutex gDonorLock;
std::shared_ptr<const std::string> gDrawnText;
DONOR_SCROLL_SETTINGS gSettings;
// Render task only: where the text stands and when it was last moved.
std::atomic<float> gScroll{0.0f};
// 0 means no earlier draw since the start or a reset, so the next draw records its time without
// moving the text.
std::atomic<int64_t> gLastDrawMs{0};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint32_t ColourByte(float v) {
    // Written as a negation so that NaN also gives 0 instead of reaching the cast.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(v * 255.0f);
}

}  // namespace

void SetDonorScrollText(const std::string& text) {
    std::unique_ptr<char[]> converted = SimpleConvertUTF8ToAppleRomanAscii(text.c_str());
    auto drawn = converted ? std::make_shared<const std::string>(converted.get()) : nullptr;
    std::lock_guard<std::mutex> lock(gDonorLock);
    // The old text ends up in drawn, which was declared before the lock and is therefore released
    // after the unlock. If the conversion returned null, the held pointer becomes null and draws
    // skip the text.
    gDrawnText.swap(drawn);
}

std::shared_ptr<const std::string> GetDonorScrollDrawnText() {
    std::lock_guard<std::mutex> lock(gDonorLock);
    return gDrawnText;
}

void SetDonorScrollSettings(const DONOR_SCROLL_SETTINGS& settings) {
    std::lock_guard<std::mutex> lock(gDonorLock);
    gSettings = settings;
}

DONOR_SCROLL_SETTINGS GetDonorScrollSettings() {
    std::lock_guard<std::mutex> lock(gDonorLock);
    return gSettings;
}

float GetDonorScrollPosition() { return gScroll.load(); }
void ResetDonorScrollPosition() {
    gScroll.store(0.0f);
    gLastDrawMs.store(0);
}

void DrawDonorScrollTextOnLayer(ONEGLMOVIE* m) {
    if (m == nullptr) return;
    const auto text = GetDonorScrollDrawnText();
    const DONOR_SCROLL_SETTINGS s = GetDonorScrollSettings();
    int32_t image = 107, pixel = 0;
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* fonts = GetSystemFontTextKeysAutoInit(0, &count);
    // Without a matching row, image 107 and pixel 0 stand; with several, the last one wins.
    for (unsigned long i = 0; fonts && i < count; ++i)
        if (fonts[i].value == s.font) {
            image = fonts[i].extra[0];
            pixel = fonts[i].extra[1];
        }
    const float intensity = FxValue(m, 7);
    const uint32_t colour = ColourByte(FxValue(m, 8)) << 24 | ColourByte(FxValue(m, 9)) << 16 |
                            ColourByte(FxValue(m, 10)) << 8 | ColourByte(intensity);
    const float lineSpace = s.lineSpace > 0 ? fRescale(static_cast<float>(s.lineSpace), 1.0f, 200.0f, 0.1f, 2.0f) : 0.0f;
    ONE_GLTEXT_BLOCK block;
    SetupGLTextBlock(&block, image, kTextClipHeight, 0.06f, static_cast<uint8_t>(pixel), colour, 0, lineSpace);
    block.wrapColumn = s.lineWidth > 0 ? s.lineWidth : 0;
    block.justification = 2;
    block.alphaBlend = 1;
    block.clipHalfHeight = 1.2f;
    block.shadowAlpha = static_cast<float>(s.shadow) / 255.0f * intensity;
    block.shadow = block.shadowAlpha > 0 ? 1 : 0;

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    DoLayerRotations(m);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, false);
    if (text) {
        // The text starts just below the layer's bottom edge and moves up; once it has passed
        // the top it starts again.
        const float position = gScroll.load();
        DrawCompositedTextIntoLayer(&block, 0, position - 1.0f, text->c_str());
        // The time is exchanged while stopped too, so a later start does not jump by the length of
        // the pause. At speed 50 and 40 ms between draws the step is 0.5 * 0.1 * 0.04 = 0.002
        // units.
        const int64_t now = NowMs(), last = gLastDrawMs.exchange(now);
        if (s.playMode == 1 && last != 0 && now > last) {
            // Speed 100 moves one layer height (2 units) in 20 seconds.
            float next = position + static_cast<float>(s.scrollSpeed) / 100.0f * 0.1f * static_cast<float>(now - last) / 1000.0f;
            // The text's top edge is at position - 1, so its bottom passes the clip edge at 1.2
            // once position exceeds textHeight + 2.2.
            if (next > block.textHeight + 2.2f) next = 0.0f;
            gScroll.store(next);
        }
    }
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

}  // namespace orv
