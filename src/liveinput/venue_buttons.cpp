/*
 * Draws a fixed row of buttons and recognises the click ids that belong to them. The lit state is
 * asked of the seam at each drawing and nothing is remembered here, so a click shows only once the
 * seam's answer changes.
 */
#include "liveinput/venue_buttons.h"

#include <cstdio>

#include "hud/kit/gl_drawing.h"

namespace orv {

LiveInputVenueSeam& LiveInputVenue() {
    static LiveInputVenueSeam seam;
    return seam;
}

bool IsVenueButtonClick(long clickId) {
    return clickId == kClickVenueLake || clickId == kClickVenueTestPackets || clickId == kClickVenueLakeLock ||
           (clickId >= kClickVenueHeaveFirst && clickId <= kClickVenueHeaveLast);
}

void DrawVenueButtons(int16_t, int16_t bottom) {
    constexpr int16_t kFont = 91;
    constexpr uint32_t kWhite = 0xFFFFFFFF, kOnFill = 0x2E8B57FF, kOffFill = 0x33404DFF, kOutline = 0x7F99B2FF;
    struct Button {
        const char* label;
        long id;
        long value;
        int16_t width;
    };
    // The id and value of an entry go both to the lit query and into the click box, so a button's
    // light and its click name the same thing.
    static const Button kButtons[] = {
        {"X1", kClickVenueLake, 1, 26},    {"Y1", kClickVenueLake, 2, 26},    {"S1", kClickVenueLake, 3, 26},
        {"R1", kClickVenueLake, 4, 26},    {"X2", kClickVenueLake, 5, 26},    {"Y2", kClickVenueLake, 6, 26},
        {"S2", kClickVenueLake, 7, 26},    {"R2", kClickVenueLake, 8, 26},    {"Lock", kClickVenueLakeLock, 0, 40},
        {"Test", kClickVenueTestPackets, 0, 40}, {"H1-", 0x20004, 0, 32}, {"H1+", 0x20005, 0, 32},
        {"H2-", 0x20006, 0, 32},           {"H2+", 0x20007, 0, 32},
    };
    int16_t x = 5;
    for (const Button& b : kButtons) {
        const bool lit = LiveInputVenue().VenueButtonLit(b.id, b.value) != 0;
        DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline, kWhite, lit ? kOnFill : kOffFill,
                                               kOutline, b.label, x, bottom, b.width, 16, static_cast<int32_t>(b.id),
                                               static_cast<int32_t>(b.value), 0);
        // Each step is the button's width plus a gap of 4: the first faders start at 5, 35 and 65,
        // Lock at 245, Test at 289 and H1- at 333.
        x = static_cast<int16_t>(x + b.width + 4);
    }
}

}  // namespace orv
