/*
 * Carries a click on one of the pixel window's click boxes to HUDClickPixelLine, first collecting
 * from the user what that click still lacks: a menu choice, a new name or the points of a drag.
 * ClickPixelLineBox picks the way by click id; menus and drags run to their end inside the call,
 * so the calling thread waits for them. Units, mixes and locks are read from the shared
 * TheDarerIzuza, and changes go through HUDClickPixelLine, apart from the start values a drag puts
 * back before a step.
 */
#include "pixelmap/hud_clicks.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/util.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/multi_hud.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/unit_editing.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogItems.h"

namespace orv {

namespace {

constexpr short kPopUpMenuId = 2333;
// The bound counts polls, so a drag loop ends even if no mouse-up is ever seen.
constexpr int kMaxDragSteps = 10 * 60 * 1000;  // a drag polls every millisecond, at most 10 minutes

bool Toolbox() { return platform::ToolboxStarted(); }

// A menu at the mouse; the chosen item's value, or -1.
int32_t PopUpAtMouse(const std::vector<PixelMenuItem>& items) {
    // An empty list and a toolbox that is not started give the same -1 as a menu closed without a
    // choice.
    if (items.empty() || !Toolbox()) return -1;
    platform::Menu menu;
    menu.id = kPopUpMenuId;
    short current = 0;
    for (const PixelMenuItem& item : items) {
        platform::MenuItemDef def;
        def.text = item.text == "(-" ? "-" : item.text;
        def.enabled = item.enabled && item.text != "(-";
        if (item.checked) {
            def.mark = platform::kCheckMark;
            // Menu items count from 1 and this one is not pushed yet: with two items already in
            // the menu, the third gives 3. With several checked items the last one wins, and 0
            // means none.
            current = static_cast<short>(menu.items.size() + 1);
        }
        menu.items.push_back(def);
    }
    platform::TbPoint at = platform::MouseGlobal();
    at.h = static_cast<short>(at.h + 5);
    const long choice = platform::TrackPopUpMenu(menu, at, current);
    // The result packs the menu id in the high word and the item number in the low word. Item 3 of
    // menu 2333 comes back as 2333 * 65536 + 3, so index is 3 and items[2] is the choice.
    const long index = choice & 0xFFFF;
    if ((choice >> 16) == 0 || index < 1 || index > static_cast<long>(items.size())) return -1;
    const PixelMenuItem& chosen = items[static_cast<size_t>(index - 1)];
    return chosen.enabled && chosen.text != "(-" ? chosen.value : -1;
}

// Null when the unit table is not there or the slot is out of range. Callers must test the result,
// since the slot comes straight from the click box's value.
ONE_EDIT_PIXELUNIT* Unit(long slot) {
    if (!TheDarerIzuza.units || slot < 0 || slot >= kPixelUnitSlots) return nullptr;
    return &TheDarerIzuza.units[slot];
}
ONE_PIXEL_MIX* Mix(long m) {
    if (!TheDarerIzuza.mixes || m < 0 || m >= kDotlineMixes) return nullptr;
    return &TheDarerIzuza.mixes[m];
}

// What a drag moves, as it was when the button went down.
struct DragStart {
    int16_t a = 0, b = 0;
};
// Reads the fields that a drag of this id changes: a unit's start, a mix's position, a mix's size
// or the divider. The ids must stay matched with Restore, which writes the same fields back.
// Without a target the result is zeros, and Restore then writes nothing.
DragStart Remember(long id, long value) {
    if (id == 4102) {
        if (ONE_EDIT_PIXELUNIT* u = Unit(value)) return {u->xStart, u->yStart};
    } else if (id == 520) {
        if (ONE_PIXEL_MIX* m = Mix(value)) return {m->xPosition.load(), m->yPosition.load()};
    } else if (id == 521) {
        if (ONE_PIXEL_MIX* m = Mix(value)) return {m->readWidth.load(), m->readHeight.load()};
    } else if (id == 4123) {
        return {TheDarerIzuza.dividerPosition, 0};
    }
    return {};
}
void Restore(long id, long value, const DragStart& s) {
    if (id == 4102) {
        if (ONE_EDIT_PIXELUNIT* u = Unit(value)) u->xStart = s.a, u->yStart = s.b;
    } else if (id == 520) {
        if (ONE_PIXEL_MIX* m = Mix(value)) m->xPosition.store(s.a), m->yPosition.store(s.b);
    } else if (id == 521) {
        if (ONE_PIXEL_MIX* m = Mix(value)) m->readWidth.store(s.a), m->readHeight.store(s.b);
    } else if (id == 4123) {
        TheDarerIzuza.dividerPosition = s.a;
    }
}

// Follows the mouse while the button is held (a mouse-down or mouse-up event ends it); each move
// is applied from the drag's start.
void Drag(PixelLineClick click) {
    // Taken before the first HUDClickPixelLine call, which may already change these fields.
    const DragStart start = Remember(click.id, click.value);
    const platform::TbPoint first = platform::MouseGlobal();
    click.at = {first.h, first.v};
    PixelPoint last = click.at;
    bool moved = false;
    for (int steps = 0; steps < kMaxDragSteps; ++steps) {
        const platform::TbPoint m = platform::MouseGlobal();
        const PixelPoint now{m.h, m.v};
        if (now.x != last.x || now.y != last.y) {
            // click.at stays at the first point, so a step describes the whole travel. With the
            // start values put back, a travel of 5 and then of 8 counts as 8, not as 13.
            Restore(click.id, click.value, start);
            // The span points at the local now, so it is valid only until this pass of the loop
            // ends.
            click.drag = std::span<const PixelPoint>(&now, 1);
            HUDClickPixelLine(click);
            last = now;
            moved = true;
        }
        platform::TbEvent e;
        // The end is tested after the move is applied, so a position reached just before the
        // release still counts.
        if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
        if (!platform::MouseButtonIsDown()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!moved) {
        // A click without a move still picks the unit and rebuilds once.
        click.drag = {};
        HUDClickPixelLine(click);
    }
}

}  // namespace

// Scroller and locked clicks leave first, then the switch fills click for its id. Cases that
// return have made their own calls or have nothing to change; those that break reach the shared
// call at the end.
void ClickPixelLineBox(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long value1, long value2,
                       CGRect* box) {
    if (clickId == 4115 || clickId == 4116 || clickId == 4119) {
        float x = 0, y = 0;
        GetMultiHUDLastClick(output, &x, &y);
        HUDClickInGLScroller(output, static_cast<int32_t>(clickId), static_cast<int32_t>(value1),
                             static_cast<int32_t>(value2), box, x, y);
        return;
    }
    PixelLineClick click;
    click.id = static_cast<int32_t>(clickId);
    click.value = static_cast<int32_t>(value1);
    const THEPIXEL_LINES& d = TheDarerIzuza;
    const bool unitEdit = (clickId >= 4096 && clickId <= 4102) || clickId == 4122;
    // Locked: the click goes through as it is and changes nothing.
    if ((unitEdit && d.unitEditingLocked) || ((clickId == 520 || clickId == 521) && d.mixEditingLocked)) {
        HUDClickPixelLine(click);
        return;
    }
    // For the mix ids value1 is a mix number and this pointer has nothing to do with the click, so
    // only the unit cases may use it.
    ONE_EDIT_PIXELUNIT* unit = Unit(value1);
    switch (clickId) {
    case 4096:
    case 4097: click.choice = PopUpAtMouse(theCurrentDisplayedPixelLinePullDownMenu(d.currentUnit)); break;
    case 4098:
        if (unit) click.choice = PopUpAtMouse(ChoosePixelUnitTypeMenu(unit->kind));
        break;
    case 4099:
        if (unit) click.choice = PopUpAtMouse(ArtNetUniversePullDownMenu(unit->startUniverse));
        break;
    case 4100:
        if (unit) click.choice = PopUpAtMouse(DMXAddressPullDownMenu(unit->startChannel));
        break;
    case 4101:
        // k is null when there is no unit, and a kind without a direction opens no menu; choice
        // then keeps its default.
        if (const PIXELUNIT_KIND* k = unit ? FindDotlineUnitType(unit) : nullptr; k && k->directional)
            click.choice = PopUpAtMouse(ChoosePixelUnitOrientationMenu(unit->orientation));
        break;
    case 4122: {
        if (!unit || !Toolbox()) break;
        char* editedName = mystrdupNONULL(unit->name);
        const platform::TbPoint p = platform::MouseGlobal();
        // Rect runs top, left, bottom, right: a field 20 high and 100 wide with its top left
        // corner at the mouse.
        Rect rect{p.v, p.h, static_cast<short>(p.v + 20), static_cast<short>(p.h + 100)};
        platform::PortSaver keep;
        platform::SetCurrentPort(nullptr);
        SetDialogEditFonts(4, 23, 0, 0);
        EditNameWithUndo(&editedName, "Name", 0, &rect);
        // Copied into a string before the buffer is freed; a null result counts as an empty name.
        const std::string edited = editedName ? editedName : "";
        freeNULLCheck(&editedName);
        if (edited == unit->name) return;
        click.text = edited;
        break;
    }
    case 520:
    case 521:
    case 4102:
    case 4123:
        if (Toolbox()) {
            Drag(click);
            return;
        }
        break;
    case 4105: {
        if (!Toolbox() || output < 0 || output >= kMultiHudOutputs) break;
        // The window's size follows the pointer's travel from the click.
        const CGRect window = GetHudDrawState(output).viewport;
        // window is a copy, so resizing during the drag does not feed back into the sum. From 400
        // by 300, a pointer 50 right and 20 down of the start gives 450 by 320.
        const platform::TbPoint start = platform::MouseGlobal();
        const ORV_BUFFER_RECT& out = GetGLOutput(output)->bufferRect;
        click.outputWidth = out.width;
        click.outputHeight = out.height;
        PixelPoint size{static_cast<int32_t>(window.width), static_cast<int32_t>(window.height)};
        for (int steps = 0; steps < kMaxDragSteps; ++steps) {
            const platform::TbPoint m = platform::MouseGlobal();
            size = {static_cast<int32_t>(window.width) + (m.h - start.h), static_cast<int32_t>(window.height) + (m.v - start.v)};
            click.drag = std::span<const PixelPoint>(&size, 1);
            // Unlike Drag, this calls on the first pass too, so a click without travel hands over
            // the present size.
            HUDClickPixelLine(click);
            platform::TbEvent e;
            if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
            if (!platform::MouseButtonIsDown()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return;
    }
    default: break;
    }
    // Reached by menu choices, including the -1 of a cancelled menu, by edited names, by ids that
    // need no interaction, and by drags when the toolbox is not started.
    HUDClickPixelLine(click);
}

}  // namespace orv
