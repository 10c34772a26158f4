// Drawing of a cue list's device and command cells by devices that want coloured or split
// fields: each erases a field of the grid cell being drawn, draws its text on the row's baseline
// and adds the row's marker icon. Flags: bit 0 no marker icon, bit 1 keep the current font.
#pragma once

#include <cstdint>

namespace orv {

struct DRAWGRIDITEM;

void GenericDeviceStringDraw(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background,
                             const char* text);
void GenericDeviceStringDrawWithIcon(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background,
                                     short iconID, const char* text);
void GenericCommandStringDraw(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background, short x,
                              short width, const char* text);
void GenericCommandStringDrawSubField(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background,
                                      short x, short width, const char* text, uint32_t labelColour,
                                      uint32_t labelBackground, short labelOffset, short textOffset,
                                      const char* label);

}  // namespace orv
