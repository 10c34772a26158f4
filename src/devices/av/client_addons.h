// Small pieces built in for particular client installations, each hung on a hook of another part
// of the program: the motion-control test flag and heave values (set by HUD buttons, sent by
// nothing), the venue buttons of the inputs HUD (lake faders for two orbs, their lock, the test
// toggle, the heave buttons), the "ML movement" geometry FX whose parameters steer pixel
// mapping's movement fixtures, and the balloon display store that pixel mapping fills.
//
// Threads: the clicks on the main thread; the FX on the render task; the pixel mapping where it
// runs. The shared values are atomics.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace orv {

struct CGRect;

namespace platform {
struct TbEvent;
}
struct MULTI_HUD_SCREENS;
struct ONEGLMOVIE;
struct ONE_MOVINGFADER;

constexpr int kMLFixtures = 20;
constexpr int kZPABallonPixels = 2500;
constexpr int kMLMovementFX = 136;

// One fixture's movement adjustment: scale x, offset x, scale y, offset y (zeros: none).
using ML_FIXTURE_ADJUST = std::array<float, 4>;

uint8_t GetSendLundenTestPackets();
void SetLundenTestPackets(uint8_t flag);
void DoHeaveFromGUI(long clickId);
int32_t GetSendPosition(int index);  // the heave values are entries 2 and 5
uint8_t GetQuarnLakeLock();
// The orb values: 1 orb1_xOffset ... 8 orb2_rotate (0 for other numbers).
int32_t GetOrbValue(int which);

void Lunden_CreateUDPSocket();
void SearchForDMXAnimateFiles();
void MakeLundenControlWindow();
void MakeZPAControlWindow();

void HUDClickOrbHUD(MULTI_HUD_SCREENS* screens, int16_t output, platform::TbEvent* event, long clickId, long clickValue,
                    long secondValue, CGRect* box);
void HUDClickQuarnLakeButton(int16_t output, platform::TbEvent* event, long clickId, long clickValue, long secondValue,
                             CGRect* box);
intptr_t LakeEditCallBack(ONE_MOVINGFADER* fader, short message);
uint8_t VenueButtonLit(long clickId, long value);

void DrawMLMovementAdjust(ONEGLMOVIE* layer);
int32_t GetMLMoveExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* name, char* text);
int32_t WriteVisFXMLMoveModifierHTML(unsigned long code, std::FILE* file, unsigned long option);
// The entry of fixture index 0 to 19 (a copy), or null outside.
const ML_FIXTURE_ADJUST* GetMLFixtureAdjust(int32_t index);
// Pixel mapping's form: the entry as whole numbers (truncated toward zero); false outside 0..19.
bool GetMLFixtureAdjustWhole(int16_t index, int32_t* gain1, int32_t* offset1, int32_t* gain2, int32_t* offset2);

void PutInZPABallonStore(uint32_t source, int16_t pixelIndex, float value);
float GetZPABallonValue(int pixelIndex);  // 0 outside the store

void ResetClientAddOnsForTests();

}  // namespace orv
