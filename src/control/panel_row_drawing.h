// What the DMX input and DMX output panels (rows of the devices window) draw alike: their colours,
// a text on a pane's baseline, the On/Off switch and its lamp, the panes that show a value, a
// pop-up menu under a pane, and the custom-drawn buttons and pictures of their pane tables.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace orv {
namespace platform {
struct TbRect;
struct Menu;
}  // namespace platform
struct BUTTON_DEF;
struct USERPICT_DEF;
struct UBMessage;
using UBCallback = short (*)(short message, short code, const UBMessage& m);
}  // namespace orv

namespace orv::panel_row {

using Rect = platform::TbRect;

constexpr uint32_t kTextColour = 0xFFFFFFFF;
constexpr uint32_t kSelectedTextColour = 0xFFC8C8FF;
constexpr uint32_t kPaneGround = 0xFF125BFF;

// `text` in font `font` on the pane's baseline, `dh` pixels in from its left.
void Text(short font, const std::string& text, const Rect& pane, short dh, uint32_t colour);
// Pops `menu` up under a pane of the current port; the chosen item (from 1) or 0.
short PopUnder(platform::Menu& menu, const Rect& pane, short current);
// The switch's face ("On" or "Off") or, for the lamp, the lamp lit or not.
void DrawSwitchOrLamp(bool lamp, bool on, const Rect& pane);
// A value pane's drawing messages: 3 erases it, 4 erases it and draws `text` (selected or not).
short DrawValuePane(short message, const UBMessage& m, const std::string& text);
// A custom-drawn button pane and a picture pane of a panel's pane table.
BUTTON_DEF Custom(short code, UBCallback callback, uint32_t extra = 0);
USERPICT_DEF Picture(short id, short code);

}  // namespace orv::panel_row
