/*
 * Keeps small groups of shared values that on-screen buttons, layers and pixel sources write and
 * other code reads through getters. Clicks enter at HUDClickOrbHUD, which flips a flag, holds a
 * position at -1 or 1 while the mouse is down, or opens a fader on one of eight numbers when the
 * lock is off; VenueButtonLit reads the flags and positions back for the button lights.
 * DrawMLMovementAdjust copies layer parameters into a fixture table that GetMLFixtureAdjust hands
 * out as copies. Most of the state is atomic value by value, so a reader can meet a group that is
 * only partly updated.
 */
#include "devices/av/client_addons.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/logs.h"
#include "engine/layer.h"
#include "engine/render.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

std::atomic<uint8_t> sendLundenTestPackets{0};
// Two of the six are driven by the buttons here: index 2 and index 5, each to -1, 0 or 1.
std::array<std::atomic<int32_t>, 6> sendPositions{};
// Starts locked, so the orb values cannot be edited until button 0x20002 has been clicked.
std::atomic<uint8_t> quarnLakeLock{1};
// orb1_xOffset, orb1_yOffset, orb1_scale, orb1_rotate, orb2_xOffset, orb2_yOffset, orb2_scale, orb2_rotate
std::array<int, 8> gOrbValues{};
// Per fixture: scale x, offset x, scale y, offset y, the order in which kGroupParams lists them
// after the fixture number.
std::array<std::array<std::atomic<float>, 4>, kMLFixtures> mlFixtures{};
std::array<std::atomic<float>, kZPABallonPixels> ZPABallonStore{};
std::atomic<uint8_t> overidePixel{0};
std::atomic<int16_t> overidePixelIndex{0};
std::atomic<uint32_t> lastOverideTime{0};
// Set by the first group skipped for a value that is no number. Drawing repeats constantly, and
// without it the log would get a line for every such group on every draw.
std::atomic<bool> gNonFiniteLogged{false};

// The layer parameters of the four groups: fixture number, then scale x, offset x, scale y, offset y.
constexpr int kGroupParams[4][5] = {{35, 36, 44, 45, 46}, {47, 48, 49, 50, 51}, {52, 53, 54, 55, 56}, {57, 58, 59, 60, 61}};

}  // namespace

uint8_t GetSendLundenTestPackets() { return sendLundenTestPackets.load() ? 1 : 0; }
void SetLundenTestPackets(uint8_t flag) { sendLundenTestPackets.store(flag); }

// Each id drives one position one way, and 0 is the release that stops both. Ids not listed change
// nothing.
void DoHeaveFromGUI(long clickId) {
    switch (clickId) {
        case 0:
            sendPositions[2].store(0);
            sendPositions[5].store(0);
            break;
        case 0x20004: sendPositions[2].store(-1); break;
        case 0x20005: sendPositions[2].store(1); break;
        case 0x20006: sendPositions[5].store(-1); break;
        case 0x20007: sendPositions[5].store(1); break;
        default: break;
    }
}

int32_t GetSendPosition(int index) {
    return index >= 0 && index < static_cast<int>(sendPositions.size()) ? sendPositions[static_cast<size_t>(index)].load() : 0;
}
uint8_t GetQuarnLakeLock() { return quarnLakeLock.load(); }
// Counts from 1, as the click values do: which 1 reads gOrbValues[0]. Anything outside 1 to 8
// gives 0.
int32_t GetOrbValue(int which) { return which >= 1 && which <= 8 ? gOrbValues[static_cast<size_t>(which - 1)] : 0; }

void Lunden_CreateUDPSocket() {}
void SearchForDMXAnimateFiles() {}
void MakeLundenControlWindow() {}
void MakeZPAControlWindow() {}

void HUDClickOrbHUD(MULTI_HUD_SCREENS*, int16_t output, platform::TbEvent* event, long clickId, long clickValue,
                    long secondValue, CGRect* box) {
    switch (clickId) {
        case 0x20000: HUDClickQuarnLakeButton(output, event, clickId, clickValue, secondValue, box); return;
        // The getter returns only 0 or 1, so the subtraction flips the flag properly even if it
        // was set to some other nonzero value.
        case 0x20001: SetLundenTestPackets(static_cast<uint8_t>(1 - GetSendLundenTestPackets())); return;
        case 0x20002: quarnLakeLock.store(quarnLakeLock.load() ? 0 : 1); return;
        case 0x20004:
        case 0x20005:
        case 0x20006:
        case 0x20007: {
            DoHeaveFromGUI(clickId);
            // Held: until the first mouse-down or mouse-up event, or the button found up.
            if (platform::ToolboxStarted()) {
                platform::TbEvent e;
                const uint32_t mask = (1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp);
                // Blocks here while the button is held, which is what keeps the position at -1 or
                // 1. Besides a mouse event, a raised button or a quit request ends the loop, so a
                // missed mouse-up cannot hold it forever.
                for (;;) {
                    if (platform::TakePendingEvent(mask, e)) break;
                    if (!platform::MouseButtonIsDown() || platform::QuitRequested()) break;
                }
            }
            // Runs on every way out of the hold and brings both positions back to 0. Without the
            // toolkit there is no hold, and the position returns to 0 at once.
            DoHeaveFromGUI(0);
            return;
        }
        default: return;
    }
}

void HUDClickQuarnLakeButton(int16_t output, platform::TbEvent*, long, long clickValue, long, CGRect* box) {
    if (quarnLakeLock.load()) return;
    // A value outside 1 to 8 names no orb value: nothing is edited.
    if (clickValue < 1 || clickValue > 8 || box == nullptr) return;
    int* value = &gOrbValues[static_cast<size_t>(clickValue - 1)];
    const ONEGLOUTPUT* o = GetGLOutput(output);
    const int height = o != nullptr ? o->bounds.bottom - o->bounds.top : 0;
    // The box is measured from the bottom of the output and the fader's rectangle from the top, so
    // y is turned over. With an output 1080 high, a box at y 100 and 40 high runs from 940 to 980.
    Rect r = platform::MakeRect(static_cast<int>(box->x), static_cast<int>(height - box->y - box->height),
                                static_cast<int>(box->x + box->width), static_cast<int>(height - box->y));
    // The value's address is passed twice: as the number the fader edits and as the user data
    // through which LakeEditCallBack finds it again.
    NewGLEditMovingFader(2, &r, value, -2000, 2000, LakeEditCallBack, value);
}

intptr_t LakeEditCallBack(ONE_MOVINGFADER* fader, short message) {
    if (fader == nullptr || message != 1 || fader->userData == nullptr) return 0;
    *static_cast<int*>(fader->userData) = std::clamp(fader->value, -2000, 2000);
    return 0;
}

// Reads the state itself and not the clicks, so a position button is lit only while its position
// is held on that side.
uint8_t VenueButtonLit(long clickId, long) {
    switch (clickId) {
        case 0x20001: return GetSendLundenTestPackets();
        case 0x20002: return quarnLakeLock.load();
        case 0x20004: return sendPositions[2].load() < 0;
        case 0x20005: return sendPositions[2].load() > 0;
        case 0x20006: return sendPositions[5].load() < 0;
        case 0x20007: return sendPositions[5].load() > 0;
        default: return 0;
    }
}

// Copies each group of five layer parameters to the fixture its first value names. All five are
// read and tested before anything is stored, so a skipped group leaves the fixture's earlier
// values in place. When two groups name the same fixture, the later one wins.
void DrawMLMovementAdjust(ONEGLMOVIE* layer) {
    if (layer == nullptr) return;
    for (const auto& group : kGroupParams) {
        float v[5];
        bool finite = true;
        for (int i = 0; i < 5; ++i) {
            v[i] = layer->parameters[static_cast<size_t>(group[i])].value.load();
            finite = finite && std::isfinite(v[i]);
        }
        if (!finite) {
            // A group with a value that is no number (a broken cue or remote value) is skipped.
            if (!gNonFiniteLogged.exchange(true))
                printToLog(kLogWrite, kLogCommands, 0, 0, "ML movement: a group with a value that is no number skipped\n");
            continue;
        }
        // Fixture numbers count from 1 and lose their fraction: 3.7 becomes 3 and index 2, while
        // 0.5 becomes 0 and is skipped. The range is tested as a double, before the cast, so a
        // huge number cannot overflow the index.
        const double n = std::trunc(static_cast<double>(v[0])) - 1.0;
        if (n < 0 || n > kMLFixtures - 1) continue;
        auto& entry = mlFixtures[static_cast<size_t>(n)];
        for (int i = 0; i < 4; ++i) entry[static_cast<size_t>(i)].store(v[i + 1]);
    }
}

// Writes the parameter's label into name, which must have room for nine characters with the ending
// zero. Other selectors leave name untouched, and the result is 0 either way.
int32_t GetMLMoveExtendedInformation(int16_t selector, ONEGLMOVIE*, char* name, char*) {
    static const char* const kFour[4] = {"scale x", "offset x", "scale y", "offset y"};
    if (name == nullptr) return 0;
    const char* text = nullptr;
    if (selector == 5) {
        text = "ID1 x";
    } else if (selector == 6) {
        text = "scale x";
    } else if (selector >= 13 && selector <= 30) {
        // "fx 3" to "fx 20": parameter 3 + (selector - 13) of the twenty, five to a group.
        const int p = selector - 13 + 2;  // 0-based among the twenty
        // The remainder picks the place in the group and the quotient the group. Selector 13 gives
        // p 2 and "offset x"; selector 16 gives p 5, the start of the second group, and "ID2 x".
        const int within = p % 5;
        static const char* const kIds[4] = {"ID1 x", "ID2 x", "ID3 x", "ID4 x"};
        text = within == 0 ? kIds[p / 5] : kFour[within - 1];
    }
    if (text != nullptr) std::strcpy(name, text);
    return 0;
}

// The fixture range and the order of the parameters are written out in this text, so a change to
// kGroupParams or kMLFixtures has to be made here by hand.
int32_t WriteVisFXMLMoveModifierHTML(unsigned long, std::FILE* file, unsigned long) {
    if (file == nullptr) return 0;
    std::fputs("<h2>ML movement</h2>\n"
               "<p>Draws nothing. Each time its layer is drawn it stores movement adjustments for up to four of the "
               "twenty movement fixtures of the pixel mapping (fixture numbers 1 to 20, the number read from the "
               "unit's name).</p>\n"
               "<table>\n"
               "<tr><th>Parameters</th><th>Use</th></tr>\n"
               "<tr><td>ID1 x, ID2 x, ID3 x, ID4 x (FX 1, fx 6, fx 11, fx 16)</td><td>the fixture number of each group; "
               "outside 1 to 20 the group is skipped</td></tr>\n"
               "<tr><td>scale x, offset x, scale y, offset y</td><td>the gain and shift of the fixture's two channels "
               "about the centre level 128</td></tr>\n"
               "</table>\n",
               file);
    return 0;
}

// Returns a copy kept per thread. The pointer stays usable after the call, but the next call on
// the same thread overwrites what it points to, so two fixtures cannot be compared through two
// pointers.
const ML_FIXTURE_ADJUST* GetMLFixtureAdjust(int32_t index) {
    if (index < 0 || index >= kMLFixtures) return nullptr;
    thread_local ML_FIXTURE_ADJUST copy;
    for (int i = 0; i < 4; ++i) copy[static_cast<size_t>(i)] = mlFixtures[static_cast<size_t>(index)][static_cast<size_t>(i)].load();
    return &copy;
}

bool GetMLFixtureAdjustWhole(int16_t index, int32_t* gain1, int32_t* offset1, int32_t* gain2, int32_t* offset2) {
    const ML_FIXTURE_ADJUST* a = GetMLFixtureAdjust(index);
    if (a == nullptr) return false;
    // Truncated toward zero; values beyond the 32-bit range stop at its ends.
    auto whole = [](float f) {
        const double t = std::trunc(static_cast<double>(f));
        // Written as a negated test so that a value that is no number also ends here and gives the
        // lowest integer; casting it would be undefined.
        if (!(t > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
        if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(t);
    };
    // Each result is optional; a null pointer skips it.
    if (gain1) *gain1 = whole((*a)[0]);
    if (offset1) *offset1 = whole((*a)[1]);
    if (gain2) *gain2 = whole((*a)[2]);
    if (offset2) *offset2 = whole((*a)[3]);
    return true;
}

// Source 1 writes at once and holds its pixel against source 0 for ten output frames. After an
// override at frame 100, source 0 is refused up to frame 110; at 111 its value is stored and the
// hold ends. Only one pixel is held at a time, so an override of another pixel moves the hold
// there.
void PutInZPABallonStore(uint32_t source, int16_t pixelIndex, float value) {
    if (pixelIndex < 0 || pixelIndex >= kZPABallonPixels) return;
    const uint32_t now = GetOrvaneOutputFrameCount();
    if (source == 1) {
        // Frame and pixel are stored before the flag, so a thread that sees a newly raised flag
        // also finds the frame and pixel that belong to it.
        lastOverideTime.store(now);
        overidePixelIndex.store(pixelIndex);
        overidePixel.store(1);
    } else if (source == 0 && overidePixel.load() && overidePixelIndex.load() == pixelIndex) {
        if (!(now > lastOverideTime.load() + 10)) return;
        overidePixel.store(0);
    }
    ZPABallonStore[static_cast<size_t>(pixelIndex)].store(value);
}

float GetZPABallonValue(int pixelIndex) {
    return pixelIndex >= 0 && pixelIndex < kZPABallonPixels ? ZPABallonStore[static_cast<size_t>(pixelIndex)].load() : 0.0f;
}

// Returns everything to its starting value, which for the lock is 1 and not 0.
void ResetClientAddOnsForTests() {
    sendLundenTestPackets.store(0);
    for (auto& p : sendPositions) p.store(0);
    quarnLakeLock.store(1);
    gOrbValues.fill(0);
    for (auto& e : mlFixtures)
        for (auto& v : e) v.store(0.0f);
    for (auto& v : ZPABallonStore) v.store(0.0f);
    overidePixel.store(0);
    overidePixelIndex.store(0);
    lastOverideTime.store(0);
    gNonFiniteLogged.store(false);
}

}  // namespace orv
