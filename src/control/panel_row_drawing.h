// What the DMX input and DMX output panels (rows of the devices window) have alike: their colours,
// a text on a pane's baseline, the On/Off switch and its lamp, the panes that show a value, a
// pop-up menu under a pane, the custom-drawn buttons and pictures of their pane tables, their
// window definitions and the current edit the toolkit sets. Main thread.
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
struct WINDOWDEF;
struct WDLISTITEM;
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
// The switch pane and its lamp's pane of the row of `unit`: message 1 (a click) on the switch calls
// `clicked` with the unit, 5 answers whether the switch shows selected (on), 4 draws either.
short SwitchOrLampPane(short message, const UBMessage& m, bool lamp, bool on, void (*clicked)(short unit), short unit);
// A value pane of a row that is on: a click (message 0) calls `clicked` with the pane's code and
// rect and answers 1 (handled: no tracking); 3 erases the pane and 4 draws `text(code)` on it.
short ValuePane(short message, short code, const UBMessage& m, void (*clicked)(short code, const Rect& pane),
                std::string (*text)(short code));
// A value pane's drawing messages: 3 erases it, 4 erases it and draws `text` (selected or not).
short DrawValuePane(short message, const UBMessage& m, const std::string& text);
// A custom-drawn button pane and a picture pane of a panel's pane table.
BUTTON_DEF Custom(short code, UBCallback callback, uint32_t extra = 0);
USERPICT_DEF Picture(short id, short code);
// A panel's window: a pane window from its dialog template (`dialogID`, also its window id),
// visible by default, hidden on close, in menu group 3, with its `count` panes.
void SetUpPanelWindowDef(WINDOWDEF* wd, short dialogID, WDLISTITEM* panes, short count);
// The current edit's operations on `current`: 2 and 3 set it to `unit` (when below `units`), 1 and 4
// answer it.
short CurrentEditOperation(short op, short unit, short units, short* current);

}  // namespace orv::panel_row
