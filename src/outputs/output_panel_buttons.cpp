// The output panel's buttons.
#include "outputs/output_panel_buttons.h"

#include <array>

#include "devices/framework/device_table.h"
#include "outputs/output_device.h"
#include "outputs/stages.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

namespace {

OutputPanelActionsSeam gActions;

constexpr long kDisplayIndexBase = 600;

constexpr std::array<std::array<const char*, 2>, 4> kFullScreenKeys{{{"A", "S"}, {"D", "F"}, {"G", "H"}, {"J", "K"}}};
constexpr std::array<std::array<const char*, 2>, 4> kHUDKeys{{{"Q", "W"}, {"Z", "X"}, {"U", "I"}, {"M", ","}}};

bool HUDOn(int16_t output) { return OutputDeviceServices().GetOrvaneHUDScreen(output) != 0; }

void Press(int16_t output, int16_t command) {
    OutputPanelActions().ControlPanelButtonPressSeqCue(kOutputDevice, output, command, 0, 0);
}

// Pops the items up at the rectangle; answers the chosen item's value, -1 for none.
long PopUp(const std::vector<OUTPUT_PANEL_MENU_ITEM>& items, const void* rect) {
    if (!platform::ToolboxStarted()) return -1;
    platform::Menu menu;
    menu.id = 2336;
    for (const auto& item : items)
        menu.items.push_back({item.text == "(-" ? "-" : item.text, 0, item.text != "(-",
                              static_cast<char>(item.checked ? 0x12 : 0)});
    platform::TbPoint at{0, 0};
    if (rect != nullptr) {
        const auto* r = static_cast<const platform::TbRect*>(rect);
        at = {r->top, r->left};
    }
    const short chosen = static_cast<short>(platform::TrackPopUpMenu(menu, at, 0) & 0xFFFF);
    if (chosen < 1 || chosen > static_cast<short>(items.size())) return -1;
    return items[static_cast<size_t>(chosen - 1)].value;
}

}  // namespace

OutputPanelActionsSeam& OutputPanelActions() { return gActions; }

std::vector<OUTPUT_PANEL_MENU_ITEM> FullScreenMenuItems(int16_t output) {
    const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (stage == nullptr) return {};
    const bool full = stage->fullScreen.load() != 0;
    const bool hud = HUDOn(output);
    const bool locked = OutputPanelActions().GetIsMixLocked(0) != 0;
    std::vector<OUTPUT_PANEL_MENU_ITEM> items = {
        {"Full Screen On", 0, full},   {"Full Screen Off", 1, !full}, {"(-", -1, false},
        {"HUD On", 3, hud},            {"HUD Off", 4, !hud},          {"(-", -1, false},
        {"Mix Lock On", 5, locked},    {"Mix Lock Off", 6, !locked},  {"(-", -1, false},
        {"Goto Full Screen At Startup", 2, stage->gotoFullScreenAtStartup != 0},
    };
    const int16_t screens = GetOrvaneIIIStageCount();
    if (screens > 2) {
        items.push_back({"(-", -1, false});
        for (int16_t i = 0; i < screens; ++i)
            items.push_back({"UseDisplayIndex " + std::to_string(i + 1), kDisplayIndexBase + i, stage->useDisplayIndex == i});
    }
    return items;
}

void FullScreenMenuChoice(int16_t output, long value) {
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (stage == nullptr) return;
    switch (value) {
    case 0: Press(output, 1); break;  // full screen on
    case 1: Press(output, 2); break;  // full screen off
    case 2: stage->gotoFullScreenAtStartup = stage->gotoFullScreenAtStartup ? 0 : 1; break;
    case 3: Press(output, 6); break;  // HUD on
    case 4: Press(output, 5); break;  // HUD off
    case 5: Press(output, 20); break;  // mix lock on
    case 6: Press(output, 19); break;  // mix lock off
    default:
        if (value >= kDisplayIndexBase && value < kDisplayIndexBase + 4) stage->useDisplayIndex = static_cast<int32_t>(value - kDisplayIndexBase);
        break;
    }
}

std::vector<OUTPUT_PANEL_MENU_ITEM> HUDMenuItems(int16_t output) {
    const bool hud = HUDOn(output);
    return {{"HUD On", 3, hud}, {"HUD Off", 4, !hud}};
}

void HUDMenuChoice(int16_t output, long value) {
    if (value == 3) Press(output, 6);
    else if (value == 4) Press(output, 5);
}

const char* FullScreenKeyLetter(int16_t output, int which) {
    if (output < 0 || output > 3 || which < 0 || which > 1) return "";
    return kFullScreenKeys[static_cast<size_t>(output)][static_cast<size_t>(which)];
}

const char* HUDKeyLetter(int16_t output, int which) {
    if (output < 0 || output > 3 || which < 0 || which > 1) return "";
    return kHUDKeys[static_cast<size_t>(output)][static_cast<size_t>(which)];
}

short PreviewButtonPress(short message, short, int16_t output, const void* rect) {
    if (message != 0 && message != 14) return 0;
    const long value = PopUp(FullScreenMenuItems(output), rect);
    if (value >= 0) FullScreenMenuChoice(output, value);
    if (ONEORV3STAGE* stage = GetOrvaneIIIStage(output)) stage->settingsChanged = 1;
    SaveDevicePreferencesNow(kOutputDevice);
    return 0;
}

short HUDOnOffButtonPress(short message, short, int16_t output, const void* rect) {
    if (message != 0 && message != 14) return 0;
    const long value = PopUp(HUDMenuItems(output), rect);
    if (value >= 0) HUDMenuChoice(output, value);
    SaveDevicePreferencesNow(kOutputDevice);
    return 0;
}

}  // namespace orv
