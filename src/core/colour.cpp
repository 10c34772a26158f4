/*
 * Turns 32-bit colour codes into 16-bit RGB and applies them to a drawing port that is reached
 * through registered function pointers. FHColourToRGB decodes a code by palette, direct bytes or
 * HSV; AppColour and NewAppColour save, restore and set the port's colours through small helpers,
 * each of which takes a fresh copy of the function table. That table is guarded by a mutex.
 * AppColour's two saved colours lie outside it and are shared by its callers, so a second save
 * replaces the first, whereas NewAppColour works on a slot its caller owns.
 */
#include "core/colour.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace orv {

namespace {
constexpr RGBColor C(std::uint16_t r, std::uint16_t g, std::uint16_t b) { return RGBColor{r, g, b}; }
}  // namespace

// A palette code is a position in this array, so inserting or removing an entry changes the
// meaning of every later code. The number after each row is the index of its first entry: code 5
// is the third colour of the row marked 3.
const std::array<RGBColor, kColourPaletteSize> Colours = {
    C(0xFFFF, 0xFFFF, 0xFFFF), C(0x0000, 0x0000, 0x0000), C(0x8000, 0x8000, 0x8000),  //  0
    C(0xDE00, 0xDE00, 0xDE00), C(0x4000, 0x4000, 0x4000), C(0x4799, 0x0E31, 0x8100),  //  3
    C(0x10CD, 0x5C93, 0x8100), C(0xD793, 0x3BB2, 0x187A), C(0x5000, 0x1400, 0x1400),  //  6
    C(0x3100, 0x0C00, 0x0C00), C(0xD100, 0x3A00, 0x3A00), C(0xD100, 0xCD00, 0xC900),  //  9
    C(0xEC00, 0xEA00, 0xDD00), C(0xE500, 0xB900, 0xB900), C(0xE500, 0xE500, 0xB500),  // 12
    C(0x2900, 0x2100, 0x2100), C(0x8C00, 0x4200, 0x3A00), C(0x68BE, 0xFFFF, 0x68BE),  // 15
    C(0xFFFF, 0xFFFF, 0x0000), C(0xC4BC, 0xC86B, 0x3D6B), C(0xFF00, 0xFF00, 0xC300),  // 18
    C(0xF300, 0xF300, 0xF300), C(0xEF00, 0xEF00, 0xEF00), C(0xE86C, 0xE86C, 0xE86C),  // 21
    C(0xDE00, 0xDE00, 0xDE00), C(0xCE00, 0xCE00, 0xCE00), C(0xC300, 0xC300, 0xC300),  // 24
    C(0xBD00, 0xBD00, 0xBD00), C(0xAA00, 0xAA00, 0xAA00), C(0x8C00, 0x8C00, 0x8C00),  // 27
    C(0x2220, 0x2220, 0x2220), C(0x5555, 0x5555, 0x5555), C(0x2900, 0x2900, 0x2900),  // 30
    C(0x3200, 0x3200, 0x3200), C(0x3900, 0x3900, 0x3900), C(0x7777, 0x7777, 0x7777),  // 33
    C(0x2300, 0x2300, 0x2300), C(0x3A00, 0x3A00, 0x3A00), C(0x8000, 0x8000, 0x8000),  // 36
    C(0x7600, 0xD300, 0x0000), C(0xCF00, 0xCF00, 0xCF00), C(0x6600, 0x6600, 0x6600),  // 39
    C(0x1400, 0x2100, 0x2500), C(0x1000, 0x2100, 0x2100), C(0x4D00, 0x1300, 0x4300),  // 42
    C(0x0400, 0x6400, 0x0F00), C(0xB700, 0xCC00, 0xA100), C(0xB000, 0xDD00, 0xB600),  // 45
    C(0x4A00, 0x6B00, 0x3A00), C(0x5200, 0x7400, 0x3A00), C(0x5B00, 0x6A00, 0x8D00),  // 48
    C(0xD000, 0xC100, 0xF900), C(0x6C00, 0x8900, 0xCC00), C(0xA000, 0x9C00, 0xFF00),  // 51
    C(0x0700, 0x1900, 0x2C00), C(0x0000, 0x0000, 0x3A00), C(0x0000, 0x4200, 0xFF00),  // 54
    C(0x0000, 0x4400, 0x5D00), C(0xA500, 0xC700, 0xD000), C(0x3E00, 0x3B00, 0x4400),  // 57
    C(0xA500, 0xB900, 0xC200), C(0x1500, 0x1700, 0x2F00), C(0x9100, 0xD000, 0xFF00),  // 60
    C(0x0400, 0x7600, 0x8D00), C(0xC200, 0xC800, 0xE100), C(0x4200, 0x4200, 0x6B00),  // 63
    C(0x3A00, 0x6300, 0x6B00), C(0x1000, 0x2900, 0x5A00), C(0xFD00, 0xE500, 0x8100),  // 66
};

namespace {

std::mutex gPortMutex;
DRAWING_PORT_COLOURS gPort;
std::once_flag gNoPortNote;

// The two saved slots of AppColour (black at start).
RGBColor gSavedForeground;
RGBColor gSavedBackground;

// Returns a copy so that the mutex is released before a registered function runs; a function that
// came back into this code under the lock would deadlock. The note appears if any of the four
// colour functions is missing, but a missing pen pattern function does not trigger it.
DRAWING_PORT_COLOURS Port() {
    std::lock_guard<std::mutex> lock(gPortMutex);
    if (!gPort.getForeground || !gPort.setForeground || !gPort.getBackground || !gPort.setBackground) {
        std::call_once(gNoPortNote, [] { std::fputs("COLOUR no drawing port registered: colours are not drawn\n", stdout); });
    }
    return gPort;
}

RGBColor GetFore() {
    // Starts as black, which is the answer when no getter is registered.
    RGBColor c;
    if (auto p = Port(); p.getForeground) p.getForeground(&c);
    return c;
}
RGBColor GetBack() {
    RGBColor c;
    if (auto p = Port(); p.getBackground) p.getBackground(&c);
    return c;
}
void SetFore(const RGBColor& c) {
    if (auto p = Port(); p.setForeground) p.setForeground(&c);
}
void SetBack(const RGBColor& c) {
    if (auto p = Port(); p.setBackground) p.setBackground(&c);
}

// Sets from a code: a code that is not a colour keeps the current colour.
void SetForeFromCode(std::uint32_t code) {
    // FHColourToRGB leaves its output alone for a bad code, so the current colour is loaded first.
    // The setter is still called then, with the colour just read.
    RGBColor c = GetFore();
    FHColourToRGB(code, &c);
    SetFore(c);
}
void SetBackFromCode(std::uint32_t code) {
    RGBColor c = GetBack();
    FHColourToRGB(code, &c);
    SetBack(c);
}

// Maps 0..1 to 0..65535, so 0.5 gives 32768. The clamp comes before the cast because converting an
// out-of-range double to a 16-bit integer is undefined, and a value argument above 65536 does
// produce fractions over 1.
std::uint16_t To16(double fraction) {
    const double v = std::lround(fraction * 65535.0);
    return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

}  // namespace

RGBColor HSVToRGBColour(std::uint32_t hue, std::uint32_t saturation, std::uint32_t value) {
    const double s = saturation / 65536.0;
    const double v = value / 65536.0;
    if (s <= 0.0) return RGBColor{To16(v), To16(v), To16(v)};
    // The modulo keeps h6 below 6, so sector is 0 to 5 and a hue of 65536 wraps to 0. For example,
    // hue 32768 with full saturation and value gives h6 = 3, f = 0, p = 0 and q = 1, hence red 0
    // and green and blue 0xFFFF.
    const double h6 = (hue % 65536) / 65536.0 * 6.0;
    const int sector = static_cast<int>(h6);
    const double f = h6 - sector;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r, g, b;
    // The default branch is sector 5.
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    return RGBColor{To16(r), To16(g), To16(b)};
}

void FHColourToRGB(std::uint32_t code, RGBColor* out) {
    if (!out) return;
    const std::uint32_t top = code >> 24;
    // Bytes are scaled by 256, not 257, so a direct 0xFF becomes 0xFF00. Code 0xFFFFFFFF is
    // therefore slightly darker than palette entry 0, which is 0xFFFF in each component.
    const std::uint32_t b1 = (code >> 16) & 0xFF, b2 = (code >> 8) & 0xFF, b3 = code & 0xFF;
    if (top == 0x00) {
        // Indexes beyond the palette are not colours: the output stays as it was.
        if (code < Colours.size()) *out = Colours[code];
    } else if (top == 0xFF) {
        *out = RGBColor{static_cast<std::uint16_t>(b1 * 256), static_cast<std::uint16_t>(b2 * 256),
                        static_cast<std::uint16_t>(b3 * 256)};
    } else if (top == 0xFE) {
        *out = HSVToRGBColour(b1 * 256, b2 * 256, b3 * 256);
    }
}

short AppColour(short op, std::uint32_t code) {
    switch (op) {
        case 0: gSavedForeground = GetFore(); break;
        case 1: SetFore(gSavedForeground); break;
        case 2: gSavedBackground = GetBack(); break;
        case 3: SetBack(gSavedBackground); break;
        case 4: SetForeFromCode(code); break;
        case 5: SetBackFromCode(code); break;
        // The save has to come before the set, or the slot would hold the new colour. It happens
        // even when the code turns out not to be a colour.
        case 6: gSavedForeground = GetFore(); SetForeFromCode(code); break;
        case 7: gSavedBackground = GetBack(); SetBackFromCode(code); break;
        default: break;
    }
    return 1;
}

short NewAppColour(short op, std::uint32_t code, RGBColor* slot) {
    switch (op) {
        // Handled ahead of the null check because these two ops work without a slot.
        case 4: SetForeFromCode(code); return 1;
        case 5: SetBackFromCode(code); return 1;
        default: break;
    }
    if (!slot) return 1;
    switch (op) {
        case 0: *slot = GetFore(); break;
        case 1: SetFore(*slot); break;
        case 2: *slot = GetBack(); break;
        case 3: SetBack(*slot); break;
        case 6: *slot = GetFore(); SetForeFromCode(code); break;
        case 7: *slot = GetBack(); SetBackFromCode(code); break;
        case 8: SetFore(*slot); break;
        case 9: SetBack(*slot); break;
        // For a code that is not a colour the slot keeps its earlier contents.
        case 10: FHColourToRGB(code, slot); break;
        default: break;
    }
    return 1;
}

void SetPenPat(short index) {
    // A port registered without a pen pattern function ignores the request silently.
    if (auto p = Port(); p.setPenPattern) p.setPenPattern(index);
}

// Replaces the whole table at once, so a function left null here also removes the one registered
// earlier.
void RegisterDrawingPortColours(const DRAWING_PORT_COLOURS& functions) {
    std::lock_guard<std::mutex> lock(gPortMutex);
    gPort = functions;
}

}  // namespace orv
