// Update speeds, disc speed and the engineering options of the machine settings.
#include "remote/machine_options.h"

#include <array>
#include <atomic>
#include <cmath>

#include "colourfx/catalogue.h"
#include "core/logs.h"
#include "core/threads.h"
#include "devices/framework/device_table.h"
#include "engine/layer.h"
#include "engine/render.h"
#include "layers/planes.h"
#include "outputs/display_info.h"
#include "platform/toolbox/toolbox.h"
#include "remote/machine.h"
#include "remote/web_panels.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

// Builds the menus for playback rate, disc speed and engine options, and carries out what is
// chosen from them. A button handler builds a menu from the current settings, PopUpMachineMenu
// turns the user's pick into the item's value, and a Choose or Apply function decodes that value.
// The result goes into the shared record TheOIB, in some cases also to the render engine, and the
// device preferences are then saved. Menu values and the arithmetic that decodes them are a pair:
// change one and the other must follow.
constexpr short kMachineMenuId = 2336;
constexpr short kEngineeringMenuId = 2329;
// Caps lock, 0x0400 in the classic event modifiers, is left out of the mask, so it alone does not
// open the engineering menu.
constexpr uint32_t kModifierMask = 0x1B00;  // command, shift, option, control

// Screens and dividers count from 1 in the speed codes but from 0 at the display link: screen 2
// divided by 3 asks for (1, 2). A rate of zero or below becomes 25, so callers get a positive
// rate.
float LockedRate(int32_t screen, int32_t divider) {
    const float rate = GetDisplayLinkRefreshRate(static_cast<int16_t>(screen - 1), divider - 1);
    return rate > 0.0f ? rate : 25.0f;
}

void SaveMachineSettings() { SaveDevicePreferencesNow(kMachineControlDevice); }

// A item to the panel's menu and/or as a web option.
void AddItem(MachineMenu* menu, std::FILE* file, const std::string& text, int32_t value, bool marked) {
    if (menu) menu->push_back({text, value, marked, true});
    // The fourth argument is the item's state on the web page: 2 for marked, 0 for plain, and 1
    // for the separators written below.
    if (file) InsertHTMLCustomMenuItem(file, value, 0, marked ? 2 : 0, text.c_str());
}

// A separator carries value 0, which is also the code for 25 Hz. In the pop-up it is disabled, so
// PopUpMachineMenu does not return that 0 as a choice; on the web page state 1 sets it apart.
void AddSeparator(MachineMenu* menu, std::FILE* file) {
    if (menu) menu->push_back(MachineMenuSeparator());
    if (file) InsertHTMLCustomMenuItem(file, 0, 0, 1, "");
}

void ReloadMovies() { ResetAllCurrentlyLoadedMovies(); }

// The main thread's priority; a refused real-time request is reported once.
void SetMainThreadPriority(int16_t priority) {
    // Shared by all calls, so the refusal is logged once per run however often the option is
    // chosen.
    static std::atomic<bool> reportedRefusal{false};
    // The priority is applied to the current thread, so this must be called on the main thread.
    // Modes 0 and 1 both ask for 63 and differ in the second argument.
    switch (priority) {
    case 0: SetCurrentThreadPriority(63, 0); break;
    case 1: SetCurrentThreadPriority(63, 1); break;
    default: SetCurrentThreadPriority(96, 1); break;
    }
    // The exchange comes last in the condition, so the flag is set only when a real-time request
    // was in fact refused.
    if (priority == 2 && GetLastThreadPolicyRequest().result != 0 && !reportedRefusal.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Main Thread RT: refused by the system (error %d); the main thread runs on as before",
                   GetLastThreadPolicyRequest().result);
    // Stored even after a refusal, so the menu mark shows the mode asked for, not the one granted.
    TheOIB.mainThreadPriority.store(priority);
}

void DrawButton(Rect* rect, const std::string& text, bool pressed, uint32_t textColour) {
    if (rect == nullptr) return;
    // Drawing works on a copy, and the panel picture goes down first to cover the previous text.
    Rect r = *rect;
    GenDrawPicture(kOIBPanelPicture, 0x10000, &r, &r);
    DrawGenCGTextBox(0x1, text.c_str(), 0, &r, textColour, pressed ? 0xFF38DCDC : 0xFFE4D933, 0);
}

}  // namespace

// Lock-to-screen codes are tried first because their rate has to be asked from the display link;
// the fixed table is searched after that.
float GetUpdateSpeedRate(int32_t code) {
    int32_t screen = 0, divider = 0;
    if (GetLockToScreenCode(code, &screen, &divider)) return LockedRate(screen, divider);
    for (const UPDATE_SPEED_ROW& row : FixedUpdateSpeeds())
        if (row.code == code) return row.fps;
    return 25.0f;
}

// Inverts LockToScreenSpeedCode by trying all twelve pairs, so the encoding itself is defined in
// one place. Code 0 is 25 Hz and is kept from matching. Either output pointer may be null, and
// both targets stay untouched when the answer is false.
bool GetLockToScreenCode(int32_t code, int32_t* screen, int32_t* divider) {
    for (int32_t s = 1; s <= 4; ++s)
        for (int32_t d = 1; d <= 3; ++d)
            if (code != 0 && LockToScreenSpeedCode(s, d) == code) {
                if (screen) *screen = s;
                if (divider) *divider = d;
                return true;
            }
    return false;
}

void MakeFPSMenu(int32_t, MachineMenu* menu, std::FILE* file, int32_t current) {
    AddItem(menu, file, "25Hz - ", 0, current == 0);
    AddItem(menu, file, "30Hz - ", 10, current == 10);
    AddSeparator(menu, file);
    for (int32_t screen = 1; screen <= 4; ++screen) {
        for (int32_t d = 1; d <= 3; ++d) {
            char text[96];
            const int32_t code = LockToScreenSpeedCode(screen, d);
            // The rate is printed as the display link reports it, without LockedRate's fallback: a
            // rate of 0 shows as 0.00Hz, although playback at that code would use 25.
            const float rate = GetDisplayLinkRefreshRate(static_cast<int16_t>(screen - 1), d - 1);
            std::snprintf(text, sizeof text, "Lock To Screen %d divide %d - %.2fHz", screen, d, static_cast<double>(rate));
            AddItem(menu, file, text, code, current == code);
        }
    }
    AddSeparator(menu, file);
    for (const UPDATE_SPEED_ROW& row : FixedUpdateSpeeds()) {
        char text[32];
        // Code 43 gets a third decimal here; the other rates are rounded to two.
        std::snprintf(text, sizeof text, row.code == 43 ? "%.3f" : "%.2f", static_cast<double>(row.fps));
        AddItem(menu, file, text, row.code, current == row.code);
    }
}

std::string UpdateSpeedButtonText(int32_t code) {
    int32_t screen = 0, divider = 0;
    char text[64];
    if (GetLockToScreenCode(code, &screen, &divider)) std::snprintf(text, sizeof text, "Screen %d div %d", screen, divider);
    else std::snprintf(text, sizeof text, "Playback %.2f FPS", static_cast<double>(GetUpdateSpeedRate(code)));
    return text;
}

void ChooseUpdateSpeed(int32_t code) {
    // The record holds 16 bits, so codes must fit in that range.
    TheOIB.updateSpeedCode.store(static_cast<int16_t>(code));
    SetGLUpdateSpeedCode(code);
    // Raised after the new code is stored. The panel's update pass takes this flag and redraws the
    // speed button, which reads the stored code.
    TheOIB.speedChanged.store(1);
    if (code == 0 || code == 10) UpdateMonitorRefreshRates();
    SaveMachineSettings();
}

// With mode 2, which the engineering menu can set, neither item is marked.
MachineMenu MakeDiscSpeedMenu() {
    const int16_t mode = TheOIB.textureMode.load();
    return {{"Disc Speed SLOW - SATA - IDE", 22, mode == 0, true}, {"Disc Speed FAST - SCSI - SSD", 23, mode == 1, true}};
}

std::string DiscSpeedButtonText() {
    switch (TheOIB.textureMode.load()) {
    case 0: return "Disc - SLOW";
    case 1: return "Disc - FAST";
    default: return "Disc Speed - ultra-FAST (N/A)";
    }
}

void ChooseDiscSpeed(int32_t value) {
    if (value != 22 && value != 23) return;
    // 22 gives mode 0 and 23 gives mode 1. The mode is stored before the reload so that movies
    // loading again find the new value.
    TheOIB.textureMode.store(static_cast<int16_t>(value - 22));
    ReloadMovies();
    SaveMachineSettings();
}

// The values here are the case labels of ApplyEngineeringOption. Marks come from two places:
// buffer, storage, priority, YUV and driver options are read from TheOIB, the others are asked
// from the engine.
MachineMenu MakeEngineeringOptionsMenu() {
    const uint32_t fragment = GetglFragmentTextureMode();
    const int16_t triple = TheOIB.tripleBuffer.load(), texture = TheOIB.textureMode.load();
    const int16_t priority = TheOIB.mainThreadPriority.load(), yuv = TheOIB.yuvMovies.load();
    const int32_t wait = getLoadTextureWaitMode(), delay = getLoadTextureWaitLoopDelay();
    const int32_t swap = getLoopSwapBufferPoint(), task = getMoviesTaskType();
    const int32_t workAround = TheOIB.driverWorkAround.load();
    MachineMenu m;
    auto item = [&](int32_t value, const char* text, bool marked) { m.push_back({text, value, marked, true}); };
    item(28, "Shaders - ARB", fragment == 0x8804);
    item(29, "Shaders - ATI", fragment == 0x8200);
    m.push_back(MachineMenuSeparator());
    item(30, "Buffer - Double", triple == 0);
    item(31, "Buufer - Triple", triple == 1);
    m.push_back(MachineMenuSeparator());
    item(22, "PRIVATE - slow hard discs", texture == 0);
    item(23, "CACHED - fast discs only", texture == 1);
    item(24, "SHARED - test only", texture == 2);
    m.push_back(MachineMenuSeparator());
    item(25, "Main Thread normal", priority == 0);
    item(26, "Main Thread fixed 63", priority == 1);
    item(27, "Main Thread RT", priority == 2);
    m.push_back(MachineMenuSeparator());
    const char* waits[] = {"No wait", "Wait Max 3ms", "Wait Max 6ms", "Wait Max 9ms", "Wait Max 12ms"};
    // The index is both the offset from 111 and the engine's mode: mode 2 marks value 113, "Wait
    // Max 6ms".
    for (int i = 0; i < 5; ++i) item(111 + i, waits[i], wait == i);
    m.push_back(MachineMenuSeparator());
    const char* delays[] = {"No Delay wait", "Delay Half", "Delay Full"};
    for (int i = 0; i < 3; ++i) item(116 + i, delays[i], delay == i);
    m.push_back(MachineMenuSeparator());
    item(200, "Disable YUV", yuv == 0);
    // Tests for non-zero, so mode 2 marks both this item and the force item below.
    item(201, "Enable YUV", yuv != 0);
    item(202, "Force YUV ON", yuv == 2);
    m.push_back(MachineMenuSeparator());
    const char* swaps[] = {"swap pre f26 - test", "swap before - test", "swap after - test"};
    for (int i = 0; i < 3; ++i) item(300 + i, swaps[i], swap == i);
    m.push_back(MachineMenuSeparator());
    const char* tasks[] = {"Movies Task - nil", "Movies Task - forwards", "Movies Task - palindrome"};
    for (int i = 0; i < 3; ++i) item(303 + i, tasks[i], task == i);
    m.push_back(MachineMenuSeparator());
    // The stored value counts the other way round: 0 means the fix is enabled, 1 that it is
    // disabled.
    item(250, "ATI BUG 2011 Enable Fix", workAround == 0);
    item(251, "ATI BUG 2011 Disable Fix", workAround == 1);
    m.push_back(MachineMenuSeparator());
    // A first argument of 1 asks for the present state; 2, used in ApplyEngineeringOption, sets
    // it.
    item(252, "Enable multi-processor OpenGL", MultiProcessingOpenGLMode(1, 0) != 0);
    return m;
}

void ApplyEngineeringOption(int32_t value) {
    switch (value) {
    case 28: SetglFragmentTextureMode(0x8804); break;
    case 29: SetglFragmentTextureMode(0x8200); break;
    case 30: TheOIB.tripleBuffer.store(0); break;
    case 31: TheOIB.tripleBuffer.store(1); break;
    case 22: case 23: case 24:
        TheOIB.textureMode.store(static_cast<int16_t>(value - 22));
        ReloadMovies();
        break;
    case 25: case 26: case 27: SetMainThreadPriority(static_cast<int16_t>(value - 25)); break;
    case 111: case 112: case 113: case 114: case 115:
        // Kept in the record and also handed to the engine, which is where the menu reads its
        // mark: 113 stores 2 in both.
        TheOIB.textureLoadWaitMode.store(static_cast<int16_t>(value - 111));
        SetLoadTextureWaitMode(value - 111);
        break;
    case 116: case 117: case 118:
        TheOIB.textureLoadWaitLoopDelay.store(static_cast<int16_t>(value - 116));
        SetLoadTextureWaitLoopDelay(value - 116);
        break;
    case 200: TheOIB.yuvMovies.store(0); break;
    case 201: case 202:
        TheOIB.yuvMovies.store(static_cast<int16_t>(value - 200));
        ReloadMovies();
        break;
    case 300: case 301: case 302:
        TheOIB.swapPoint.store(static_cast<int16_t>(value - 300));
        SetLoopSwapBufferPoint(value - 300);
        break;
    case 303: case 304: case 305:
        TheOIB.moviesTaskType.store(static_cast<int16_t>(value - 303));
        SetMoviesTaskType(value - 303);
        break;
    case 250: case 251:
        TheOIB.driverWorkAround.store(value - 250);
        ReloadMovies();
        break;
    // One item serves as a switch: the present state is read and its opposite set.
    case 252: MultiProcessingOpenGLMode(2, MultiProcessingOpenGLMode(1, 0) ? 0 : 1); break;
    default: return;
    }
    // Values without a case have returned above, so they cause no save.
    SaveMachineSettings();
}

int32_t PopUpMachineMenu(const MachineMenu& menu, const Rect& rect) {
    if (menu.empty() || !platform::ToolboxStarted()) return -1;
    platform::Menu m;
    m.id = kMachineMenuId;
    // Separators are added too, so that positions in the toolkit's menu match those in the vector.
    for (const MACHINE_MENU_ITEM& item : menu) {
        platform::MenuItemDef def;
        def.text = item.text;
        def.enabled = item.enabled;
        if (item.marked) def.mark = platform::kCheckMark;  // the toolkit's check mark
        m.items.push_back(def);
    }
    Rect global = rect;
    // The rectangle is in panel coordinates, while the pop-up is placed in screen coordinates.
    LocalToGlobalRect(&global);
    // Kept on screen; the toolkit keeps it as the last pop-up menu shown.
    const long choice = platform::TrackPopUpMenuAt(m, platform::TbPoint{global.top, global.left}, 0);
    // The low 16 bits are the item's position counted from 1, and zero high bits mean nothing was
    // chosen. A result of 0x09200003 is the third item, menu[2].
    const long index = choice & 0xFFFF;
    if ((choice >> 16) == 0 || index < 1 || index > static_cast<long>(menu.size())) return -1;
    const MACHINE_MENU_ITEM& chosen = menu[static_cast<size_t>(index - 1)];
    // A disabled item counts as a dismissal. Since 0 is a real value, callers test for >= 0.
    return chosen.enabled ? chosen.value : -1;
}

short AccelerateMovieButtonPress(short message, short, Rect* rect, bool pressed) {
    if (message == 0 && rect) {
        MachineMenu menu;
        // The null file leaves out the web output, so the list fills the pop-up alone.
        MakeFPSMenu(0, &menu, nullptr, TheOIB.updateSpeedCode.load());
        const int32_t code = PopUpMachineMenu(menu, *rect);
        if (code >= 0) ChooseUpdateSpeed(code);
    } else if (message == 4) {
        DrawButton(rect, UpdateSpeedButtonText(TheOIB.updateSpeedCode.load()), pressed, 0xFF000000);
    }
    return 0;
}

short DiscSpeedButtonPress(short message, short, Rect* rect, bool pressed) {
    if (message == 0 && rect) {
        const int32_t value = PopUpMachineMenu(MakeDiscSpeedMenu(), *rect);
        if (value >= 0) ChooseDiscSpeed(value);
    } else if (message == 4) {
        DrawButton(rect, DiscSpeedButtonText(), pressed, 0xFF141414);
    }
    return 0;
}

// Answers 1 once the menu has been put up for the user, even if it was dismissed without a choice.
short doHiddenPrivateOptions(Rect* rect) {
    if (rect == nullptr || (GetKeyboardModifiers() & kModifierMask) == 0) return 0;
    MachineMenu menu = MakeEngineeringOptionsMenu();
    const int32_t value = PopUpMachineMenu(menu, *rect);
    if (value >= 0) ApplyEngineeringOption(value);
    (void)kEngineeringMenuId;
    return 1;
}

}  // namespace orv
