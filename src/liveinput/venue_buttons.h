// The venue buttons of a client installation, shown along the bottom of the inputs HUD's video
// tab: eight "lake" faders, a test-packet toggle, the lake lock and four heave buttons that act
// while held. What their clicks do belongs to the client add-ons (devices/av), reached through
// the seam below; the HUD only draws the buttons with their click ids and passes the clicks on.
#pragma once

#include <cstdint>

#include "core/seam.h"

namespace orv {

namespace platform {
struct TbEvent;
}
struct CGRect;
struct MULTI_HUD_SCREENS;

// The venue buttons' click ids: 0x20000 the lake faders (value 1 to 8), 0x20001 the test-packet
// toggle, 0x20002 the lake lock, 0x20004 to 0x20007 heave down and up of the two axes.
enum : long {
    kClickVenueLake = 0x20000,
    kClickVenueTestPackets = 0x20001,
    kClickVenueLakeLock = 0x20002,
    kClickVenueHeaveFirst = 0x20004,
    kClickVenueHeaveLast = 0x20007
};

struct LiveInputVenueSeam : SeamTable {
    LiveInputVenueSeam() : SeamTable("LiveInputVenue", Subsystem::LiveInput) {}
    // A click on a venue button (main thread; the heave buttons return when the mouse is up).
    SeamFn<void(MULTI_HUD_SCREENS* window, int16_t output, platform::TbEvent* event, long clickId, long value1,
                long value2, CGRect* box)>
        HUDClickOrbHUD{this, "HUDClickOrbHUD"};
    // Whether a venue button shows lit (the test packets, the lock, a held heave).
    SeamFn<uint8_t(long clickId, long value)> VenueButtonLit{this, "VenueButtonLit"};
};
LiveInputVenueSeam& LiveInputVenue();

// True for the click ids the inputs HUD passes on to the venue buttons' handler (0x20003 is not one).
bool IsVenueButtonClick(long clickId);
// Draws the row of venue buttons with its bottom edge at `bottom` (HUD coordinates, y up).
void DrawVenueButtons(int16_t output, int16_t bottom);

}  // namespace orv
