// The interface font table and the small drawing and input helpers every window uses.
//
// All text of the windows is drawn in one of 107 numbered fonts (family, point size, style);
// panes, lists and dialogs store these indexes, never font names. The HUD asks the same table
// for PostScript names and sizes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/toolbox/toolbox.h"

namespace orv {

constexpr std::size_t kDFontCount = 107;

struct DFONT {
    int16_t familyId = 0;          // resolved at the first SetDFont from familyName
    int16_t size = 0;
    uint16_t style = 0;            // 0 plain, 1 bold, 2 italic, 32 condensed
    std::string familyName;
    std::string postscriptName;
    int16_t postscriptFamilyId = -1;  // -1 not yet resolved; 0 nothing serves it; else the family id
    std::array<int16_t, 256> widths{};
    uint8_t measured = 0;
};

extern std::array<DFONT, kDFontCount> DFonts;

// The current port's text state, 8 bits each.
struct SAVED_FONT_STATE {
    uint8_t family = 0;
    uint8_t size = 0;
    uint8_t style = 0;
    uint8_t mode = 0;
};

void SetDFont(short index);
void SetFont(short size, short family, short style);
void GetFontD(SAVED_FONT_STATE* saved);
void SetFontD(const SAVED_FONT_STATE* saved);
void GetFontDInfo(short index, short* family, short* size, short* style);
short FindFontD(short index, short size);
void GetFontDPostscriptFontNameSize(short index, std::string* name, float* size);
void GetLastDFontPostscriptFontNameSize(std::string* name, float* size);
short GetLastDFont();
short GetBrixSystemFont();

// A Unicode text style made from a theme font.
struct ThemeTextStyle {
    std::string face;
    double size = 0;  // points
    bool horizontal = true;
    bool bold = false, italic = false, underline = false, condensed = false, extended = false;
};
enum : short { kThemeSystemFont = 0, kThemeSmallSystemFont = 1, kThemeSmallEmphasizedSystemFont = 2,
               kThemeViewsFont = 3, kThemeEmphasizedSystemFont = 4, kThemeApplicationFont = 5,
               kThemeLabelFont = 6, kThemeMenuTitleFont = 100, kThemeMenuItemFont = 101 };
// 0 on success; -50 for an unknown theme font, -43 when no face serves it (style left empty).
short MakeThemeATSUIStyle(short themeFont, std::unique_ptr<ThemeTextStyle>* style);

// Drawing.
using platform::TbPoint;
using platform::TbRect;
short CheckDrawText(const std::string& text, short width);

struct CLIP_STATE {
    platform::Region saved;
    platform::Port* port = nullptr;
};
std::unique_ptr<CLIP_STATE> CreateClipToRectRgn(const TbRect& rect);
void DisposeClipToRectRgn(std::unique_ptr<CLIP_STATE> state);
void SectClipToRectRgn(const TbRect& a, const TbRect& b);
void InvalCurrentPortRect();
void GetOrigin(TbPoint* point);
void SizeDiffRect(const TbRect& a, const TbRect& b, short* dw, short* dh);

// Input and menus.
TbRect GetMenuRectFromMouseWhere(TbPoint global);
void ChangeCursor(short id);
uint32_t GetKeyboardModifiers();
void WaitMouseButtonUp();
short MarkMenus(platform::Menu* menu, char mark, short first, short last, std::initializer_list<short> flags);
void MoveMouseToPoint(const TbPoint* point);
void BringThisApplicationToTheFront();

// Keyboard nudge of point editors.
struct MOUSE_NUDGE {
    uint16_t flags = 0;  // bit 1 selects the second pair
    float x1 = 0, y1 = 0;
    float x2 = 0, y2 = 0;
    uint8_t changed = 0;
    uint8_t ended = 0;
    TbPoint mouse;
};
void GetMouseMoveFromEvent(MOUSE_NUDGE* nudge);

}  // namespace orv
