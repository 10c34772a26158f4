/*
 * Defines the HUD page and window kind registries once and hands each caller a reference to the
 * shared object.
 */
#include "hud/kit/hud_tables.h"

namespace orv {
namespace {
Registry<HUD_PAGE_DEF> gHudPages("HUD pages", Subsystem::HudKit);
Registry<MULTI_HUD_SCREENS> gHudWindowKinds("HUD window kinds", Subsystem::HudKit);
}  // namespace

Registry<HUD_PAGE_DEF>& HudPages() { return gHudPages; }
Registry<MULTI_HUD_SCREENS>& HudWindowKinds() { return gHudWindowKinds; }

}  // namespace orv
