/*
 * Builds the pop-up menu of a mix window, shows it and carries out the chosen item. DoMixLockMenu
 * turns the list from MixLockMenuItems into a platform menu, then passes the chosen item, counted
 * from 0, to DoMixLockMenuChoice. That function sets the lock, opens the options window or applies
 * a row of the layout table. The menu and the choice find a layout by its place in the same table,
 * so the fixed leading items and the item constants must stay in step. The mix being edited is one
 * atomic number shared by the outputs.
 */
#include "hud/kit/mix_lock.h"

#include <array>
#include <atomic>

#include "core/logs.h"
#include "hud/kit/multi_hud.h"
#include "outputs/mix_screens.h"
#include "platform/toolbox/toolbox.h"

namespace orv {
namespace {

// The edited mix of the Mixes options window, shared by all outputs.
std::atomic<int32_t> currentEditMix{0};

constexpr short kMixLockMenuID = 2401;
// Items before the layouts: unlock, lock, separator, options, separator.
constexpr int32_t kItemUnlock = 0, kItemLock = 1, kItemOptions = 3, kFirstLayoutItem = 5;
// The table also holds flag values with higher bits, such as 11, 33 and 35. Only these two bits
// are tested when a layout is applied: 33 sets the size alone, while 11 and 35 set size and
// position.
constexpr uint32_t kLayoutSize = 0x1, kLayoutPosition = 0x2;

// Row order is menu order, and a choice is looked up by row number, so separators are rows too.
// Inserting a row shifts the item number of every later one.
std::vector<MIX_WINDOW_LAYOUT> MakeLayouts() {
    std::vector<MIX_WINDOW_LAYOUT> t;
    // Flags of 0 mark a row that changes nothing; DoMixLockMenuChoice relies on this to ignore
    // separators.
    const auto sep = [&t] { t.push_back({"(-", 0, 0, 0, 0, 0}); };
    t.push_back({"move mix onscreen - 50, 50 ", 2, 50, 50, 0, 0});
    t.push_back({"move mix to top left - 0, 0", 2, 0, 0, 0, 0});
    sep();
    t.push_back({"size mix to 160 x 120", 1, 0, 0, 160, 120});
    t.push_back({"size mix to 320 x 240", 1, 0, 0, 320, 240});
    t.push_back({"size mix to 512 x 384", 1, 0, 0, 512, 384});
    t.push_back({"size mix to 640 x 480", 1, 0, 0, 640, 480});
    static constexpr std::array<std::array<int16_t, 2>, 12> kSizes = {{{720, 576}, {800, 450}, {800, 600},
                                                                       {1024, 768}, {1280, 720}, {1280, 800},
                                                                       {1280, 1024}, {1400, 1050}, {1440, 900},
                                                                       {1680, 1050}, {1920, 1080}, {1920, 1200}}};
    // Paired with kSizes by index, so both lists must keep the same order and length.
    static constexpr const char* kSizeTexts[12] = {
        "size mix to 720 x 576",   "size mix to 800 x 450",   "size mix to 800 x 600",   "size mix to 1024 x 768",
        "size mix to 1280 x 720",  "size mix to 1280 x 800",  "size mix to 1280 x 1024", "size mix to 1400 x 1050",
        "size mix to 1440 x 900",  "size mix to 1680 x 1050", "size mix to 1920 x 1080", "size mix to 1920 x 1200"};
    for (size_t i = 0; i < kSizes.size(); ++i) t.push_back({kSizeTexts[i], 33, 0, 0, kSizes[i][0], kSizes[i][1]});
    sep();
    t.push_back({"Single Screen 640x480", 3, 0, 0, 640, 480});
    t.push_back({"Single Screen 800x600", 35, 0, 0, 800, 600});
    t.push_back({"Single Screen 1024x768", 35, 0, 0, 1024, 768});
    t.push_back({"Single Screen 1280x1024", 35, 0, 0, 1280, 1024});
    sep();
    static constexpr const char* kDual[8] = {"Dual Head 1280x480 Left",  "Dual Head 1280x480 Right",
                                             "Dual Head 1600x600 Left",  "Dual Head 1600x600 Right",
                                             "Dual Head 2048x768 Left",  "Dual Head 2048x768 Right",
                                             "Dual Head 2560x1024 Left", "Dual Head 2560x1024 Right"};
    static constexpr std::array<std::array<int16_t, 2>, 4> kDualSizes = {{{1280, 480}, {1600, 600}, {2048, 768},
                                                                          {2560, 1024}}};
    for (size_t i = 0; i < 8; ++i) {
        // Two texts share one size, even for left and odd for right: i = 3 takes 1600 x 600 and
        // gives w = 800, x = 800. The cast is needed because the division yields int, and one auto
        // declaration can't deduce two different types for w and h.
        const auto w = static_cast<int16_t>(kDualSizes[i / 2][0] / 2), h = kDualSizes[i / 2][1];
        t.push_back({kDual[i], 3, static_cast<int16_t>(i % 2 ? w : 0), 0, w, h});
    }
    sep();
    static constexpr const char* kTriple[12] = {
        "Triple Head 1920x480 Left",   "Triple Head 1920x480 Centre",  "Triple Head 1920x480 Right",
        "Triple Head 2400x600 Left",   "Triple Head 2400x600 Centre",  "Triple Head 2400x600 Right",
        "Triple Head 3072x768 Left",   "Triple Head 3072x768 Centre",  "Triple Head 3072x768 Right",
        "Triple Head 3840x1024 Left",  "Triple Head 3840x1024 Centre", "Triple Head 3840x1024 Right"};
    static constexpr std::array<std::array<int16_t, 2>, 4> kTripleSizes = {{{1920, 480}, {2400, 600}, {3072, 768},
                                                                            {3840, 1024}}};
    for (size_t i = 0; i < 12; ++i) {
        const auto w = static_cast<int16_t>(kTripleSizes[i / 3][0] / 3), h = kTripleSizes[i / 3][1];
        // The remainder picks the screen: i = 5 takes 2400 x 600, so w = 800 and x = 800 * 2 =
        // 1600.
        t.push_back({kTriple[i], 11, static_cast<int16_t>(w * static_cast<int16_t>(i % 3)), 0, w, h});
    }
    sep();
    t.push_back({"Velmo-01 2048x1536 Top Left", 11, 0, 0, 1024, 768});
    t.push_back({"Velmo-01 2048x1536 Top Right", 11, 1024, 0, 1024, 768});
    t.push_back({"Velmo-01 2048x1536 Bottom Left", 11, 0, 768, 1024, 768});
    t.push_back({"Velmo-01 2048x1536 Bottom Right", 11, 1024, 768, 1024, 768});
    return t;
}

constexpr long kMixCount = 32;

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }

}  // namespace

const std::vector<MIX_WINDOW_LAYOUT>& GetMixWindowLayouts() {
    // Built on the first call and kept until the program ends, so references to the rows stay
    // valid.
    static const std::vector<MIX_WINDOW_LAYOUT> layouts = MakeLayouts();
    return layouts;
}

std::vector<MIX_LOCK_ITEM> MixLockMenuItems() {
    const bool locked = GetMixLocked() != 0;
    // These five entries must match kItemUnlock to kFirstLayoutItem. The lock state is read once
    // above, so exactly one of the first two is marked.
    std::vector<MIX_LOCK_ITEM> items = {
        {"Unlock Mixes", !locked}, {"Lock Mixes", locked}, {"(-", false}, {"Mix Options ...", false}, {"(-", false}};
    for (const MIX_WINDOW_LAYOUT& row : GetMixWindowLayouts()) items.push_back({row.text, false});
    return items;
}

// Together with ResetMixLock this is the only writer, which keeps the stored mix within 0 to 31.
// The log counts mixes from 1.
void SetCurrentEditMixOptions(ONEGLOUTPUT*, long mix) {
    if (mix < 0 || mix >= kMixCount) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Mix options: no mix %ld to edit; still editing mix %d\n", mix + 1,
                   static_cast<int>(currentEditMix.load()) + 1);
        return;
    }
    currentEditMix.store(static_cast<int32_t>(mix));
}

// A bad output changes nothing, but a refused mix still opens the window, which then shows the mix
// edited before.
void OpenMixEditOptions(int16_t output, int32_t mix) {
    if (!ValidOutput(output)) return;
    SetCurrentEditMixOptions(nullptr, mix);
    SetMultiHUDScreenOn(output, kHudIDMixes, true);
}

int32_t GetMixEditOptionsMix(int16_t) { return currentEditMix.load(); }

void DoMixLockMenuChoice(int16_t output, int32_t window, int32_t item) {
    switch (item) {
        case kItemUnlock: SetMixLocked(0, 0); return;
        case kItemLock: SetMixLocked(0, 1); return;
        case kItemOptions: OpenMixEditOptions(output, window - kHudIDFirstMix); return;
        default: break;
    }
    const std::vector<MIX_WINDOW_LAYOUT>& layouts = GetMixWindowLayouts();
    // Item 5 is row 0, the first layout; item 7 is row 2, a separator, which leaves through the
    // fields test below.
    const int32_t row = item - kFirstLayoutItem;
    if (row < 0 || row >= static_cast<int32_t>(layouts.size())) return;
    const MIX_WINDOW_LAYOUT& l = layouts[static_cast<size_t>(row)];
    uint32_t fields = 0;
    // The position flag becomes 0x3 and the size flag 0xC, so a size-only row passes 0xC and its
    // zero x and y are not selected.
    if (l.flags & kLayoutPosition) fields |= 0x3;
    if (l.flags & kLayoutSize) fields |= 0xC;
    if (fields == 0) return;  // a separator
    const CGRect rect{static_cast<float>(l.x), static_cast<float>(l.y), static_cast<float>(l.width),
                      static_cast<float>(l.height)};
    SetHUDPresetPosition(output, window, fields, &rect);
    RequestMultiHUDClear(output);
}

void DoMixLockMenu(int16_t output, int32_t window, Point at) {
    platform::Menu menu;
    menu.id = kMixLockMenuID;
    for (const MIX_LOCK_ITEM& item : MixLockMenuItems()) {
        platform::MenuItemDef def;
        // "(-" rows are separator lines, which the menus draw from "-".
        def.text = item.text == "(-" ? "-" : item.text;
        // Separators stay in the menu as disabled items, so its numbering still agrees with
        // MixLockMenuItems.
        def.enabled = item.text != "(-";
        def.mark = item.marked ? platform::kCheckMark : 0;
        menu.items.push_back(def);
    }
    const long chosen = platform::TrackPopUpMenu(menu, at, 0);
    // The result holds the menu ID in its high word and the item, counted from 1, in its low word;
    // 0 there means nothing was chosen. A low word of 6 becomes item 5, the first layout.
    if ((chosen >> 16) != kMixLockMenuID || (chosen & 0xFFFF) == 0) return;
    DoMixLockMenuChoice(output, window, static_cast<int32_t>(chosen & 0xFFFF) - 1);
}

// Only the edited mix returns to 0; the mixes lock is left as it is.
void ResetMixLock() {
    currentEditMix.store(0);
}

}  // namespace orv
