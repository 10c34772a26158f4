// The HUD's own small pages: Screen Select (window 80), the list with which the operator shows and
// hides the HUD windows on an output; the overlay (window 96), the only window drawn while an
// output runs in a window, with its banner and two render-load bars; and the click side and
// highlight of the presets keyboard.
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

void HUDMultiHUDScreenSelect(ONEGLOUTPUT* output);
void HUDMultiHUDDotmuraID(ONEGLOUTPUT* output);
// The colour of a Screen Select button by the row's colour group (flags under 0xF80).
uint32_t ScreenSelectButtonTint(uint32_t flags);

// Presets keyboard: runs preset A on click id 12292 (source 2, mouse) and lights its key while the
// button is held; 12293 and 12294 pop up the preset's command menu for layers or mixes at the
// click; 12295 renames preset A in a field at the click; 29708 switches the edit lock; after any
// click no key is lit.
void HUDClickKeyboardPresets(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long a,
                             long b, CGRect* box);
// A preset run: its key stays lit for 15 draws of the presets page.
void HUDPresetSetCurrentActivePreset(int16_t preset);
// Once per draw of the presets page: counts the highlight down; the countdown left.
int16_t DoActiveHUDPresetMono();
int16_t GetHUDPresetActive();

// The presets page's edit lock (locked at start, not saved): while set, the keys' names and data
// strips open no editors.
void ToggleEditPresetLock();
bool GetEditPresetLock();
// Locked again, no key lit (tests).
void ResetPresetKeyboard();

}  // namespace orv
