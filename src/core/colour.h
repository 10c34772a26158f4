// Colour codes: every colour the windows draw is named by a 32-bit code that is a palette
// entry (0x00nnnnnn), a direct colour (0xFFrrggbb) or an HSV colour (0xFEhhssvv).
#pragma once

#include <array>
#include <cstdint>

namespace orv {

// Three unsigned 16-bit components.
struct RGBColor {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

constexpr std::size_t kColourPaletteSize = 69;
// The application palette, entries 0 (white) to 68.
extern const std::array<RGBColor, kColourPaletteSize> Colours;

// Converts a colour code into `out`. A code with an unknown top byte, or a palette index
// beyond the palette, leaves `out` unchanged.
void FHColourToRGB(std::uint32_t code, RGBColor* out);

// HSV to RGB, hexcone model; hue, saturation and value are fractions of 65536 (hue of a full
// turn). Rounded to the nearest 16-bit step.
RGBColor HSVToRGBColour(std::uint32_t hue, std::uint32_t saturation, std::uint32_t value);

// Current drawing colours of the port being drawn, with the two saved slots of AppColour:
//  0 save foreground, 1 restore foreground, 2 save background, 3 restore background,
//  4 set foreground from code, 5 set background from code, 6 save then set foreground,
//  7 save then set background; anything else does nothing. Answers 1.
// A set from a code that is not a colour leaves the drawing colour as it was.
short AppColour(short op, std::uint32_t code);

// The same on a slot the caller owns, plus 8 set foreground from the slot, 9 set background
// from the slot, 10 convert the code into the slot (no drawing state changes). Ops that need
// a slot do nothing without one. Answers 1.
short NewAppColour(short op, std::uint32_t code, RGBColor* slot);

// Pen pattern `index` of the system pattern list; 1 is the solid pen.
void SetPenPat(short index);

// The window toolkit owns the drawing port. It registers these at start-up; until it does,
// the colour operations reach no port (said once in the start-up log) and reading a colour
// gives black.
struct DRAWING_PORT_COLOURS {
    void (*getForeground)(RGBColor* colour) = nullptr;
    void (*setForeground)(const RGBColor* colour) = nullptr;
    void (*getBackground)(RGBColor* colour) = nullptr;
    void (*setBackground)(const RGBColor* colour) = nullptr;
    void (*setPenPattern)(short index) = nullptr;
};
void RegisterDrawingPortColours(const DRAWING_PORT_COLOURS& functions);

}  // namespace orv
