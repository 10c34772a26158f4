/*
 * Lays out the video inputs' options panel as blocks of drawable rows and applies the clicks made
 * on them. The builder walks the active channels and reads their current settings. It gives each
 * clickable item an id, a channel number and a value, and the click handler switches on that id to
 * write back into the same channel record. Both sides therefore share the id numbers and the
 * meaning of the value, and must change together. Nothing is cached between calls, so a changed
 * setting shows once the panel is built again.
 */
#include "liveinput/video_options.h"

#include "liveinput/capture_board.h"
#include "liveinput/frame_grabber.h"

#include <algorithm>
#include <cstdio>

#include "liveinput/video_input.h"

namespace orv {

namespace {

constexpr const char* kFormatNames[8] = {"Comp", "s-video", "rgb component", "rgb component-sync",
                                         "yuv component", "yuv component-sync", "tv tuner", "sdi"};

// The high byte comes first: 0x42475241 gives "BGRA". A code of 0 gives four NUL characters, which
// print as nothing through c_str().
std::string FourChars(uint32_t code) {
    std::string s(4, ' ');
    for (int k = 0; k < 4; ++k) s[static_cast<size_t>(k)] = static_cast<char>((code >> (24 - 8 * k)) & 0xFF);
    return s;
}

// Text beyond 95 characters is cut. Formats with a single %d simply ignore b.
std::string Format(const char* format, int a, int b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Callers store the new setting before calling this, so input 0 comes back up with it already in
// the channel record.
void Restart() {
    VideoInputOnOff(0, false);
    VideoInputOnOff(0, true);
}

}  // namespace

// The rate is 16.16 fixed point, with the whole frames in the high half. 0x00198000 splits into 25
// and 32768, and 32768 / 65535 * 100 truncates to 50, so it reads "25.50". Bytes are shown in
// decimal megabytes: 20736000 reads "20.7MBps".
std::string SGInfoRowText(const std::string& size, uint32_t pixelFormat, uint32_t fps1616, uint32_t bytesPerSecond) {
    char text[128];
    const int hundredths = static_cast<int>(static_cast<double>(fps1616 & 0xFFFF) / 65535.0 * 100.0);
    std::snprintf(text, sizeof text, "%s  %s %d.%2d fps %.1fMBps", size.c_str(), FourChars(pixelFormat).c_str(),
                  static_cast<int>(fps1616 >> 16), hundredths, bytesPerSecond * 0.000001);
    return text;
}

// y runs downwards from top, and each row lowers it by its own pitch, so the height depends on
// which rows appear. A single switched-off channel takes 10 + 25 + 5, and the closing 30 makes the
// height 70; with no channels it is 40.
std::vector<SG_OPTION_BLOCK> BuildSGOptionsPanel(float x, float top, float width, float* height) {
    std::vector<SG_OPTION_BLOCK> blocks;
    const float x0 = x + 2;
    float y = top - 10;
    const int32_t active = GetTotalActiveSGMultiChannelInputs();
    for (int32_t i = 0; i < active; ++i) {
        MULTI_CHANNEL_INPUT* c = GetSGMultiChannelIndex(i, nullptr);
        // A skipped channel leaves no block, so a block's place in the list can differ from its
        // channel number; b.channel keeps the real one.
        if (!c) continue;
        SG_OPTION_BLOCK b;
        b.channel = i;
        std::string title, size = Format("%dx%d", c->width, c->height);
        bool info = true;
        switch (c->sourceKind) {
        case kSourceFrameGrabber: title = Format("%d LFG Direct API %d ON", i + 1, c->frameGrabberInput + 1); size = "Full"; b.active = true; break;
        // A copy has no picture information of its own to show, so its size is cleared and the
        // information row is left out.
        case kSourceCopy: title = Format("%d ", i + 1) + c->sourceName + " - " + c->sourceInputName; size.clear(); b.active = true; info = false; break;
        case kSourceBoard: title = Format("%d Phoenix %d ON", i + 1, c->boardInput + 1); b.active = true; break;
        case kSourceSDI: title = Format("%d decklink %d ON", i + 1, c->sdiInput + 1); b.active = true; break;
        default:
            if (c->on && c->sourceKind == kSourceGrabber) {
                title = Format("%d ", i + 1) + c->sourceName + " - " + c->sourceInputName;
                b.active = true;
            } else {
                // Reached for a grabber channel that is not on as well as for a channel without a
                // source. b.active is left unset, which also drops the setting rows further down.
                title = Format("%d Video Input Off", i + 1);
                info = false;
            }
        }
        b.items.push_back({"", 0, 0, 0, 0, x0 + 2, y + 5, 14, 14, b.active});  // the lamp
        b.items.push_back({title, 17155, i, 0, 0x1919997F, x0 + 25, y + 5, width - 30, 14});
        y -= 25;
        if (info) {
            b.items.push_back({SGInfoRowText(size, c->pixelFormat, 0, 0), 0, i, 0, 0x19193366, x0 + 10, y, 180, 14});
            b.items.push_back({Format("%d", c->frameCount), 0, i, 0, 0x33CC3399, x0 + 190, y, 50, 14});
            // Bit 4 of the frame count flips every 16 frames: lit for frames 16 to 31, dark for 32
            // to 47. The lamp blinks while frames arrive and freezes when they stop.
            b.items.push_back({"", 0, i, 0, 0, x0 + 242, y + 2, 10, 10, (c->frameCount & 16) != 0});
            y -= 25;
        }
        // The boards' rows: the type (a pop-up), the input's switch and the board's last errors.
        if (c->sourceKind == kSourceFrameGrabber) {
            const int32_t n = c->frameGrabberInput;
            b.items.push_back({std::string("Type ") + GetLFGTypeName(n), 16396, i, 0, 0x19193366, x0 + 10, y, 150, 14});
            // This item carries the grabber's own number n in the channel field, where the other
            // rows carry the panel channel i.
            SG_OPTION_ITEM on{LFGInputIsOn(n) ? "Input ON" : "Input OFF", 17152, n, 0, 0, x0 + 165, y, 80, 14};
            on.on = LFGInputIsOn(n) != 0;
            b.items.push_back(on);
            y -= 20;
            // A null or empty error takes no row, so the panel only grows when there is something
            // to report.
            for (const char* error : {GetLFGInitError(n), GetTMGInitError(n)})
                if (error && error[0]) {
                    b.items.push_back({std::string(error), 0, i, 0, 0x66191966, x0 + 10, y, width - 20, 14});
                    y -= 18;
                }
        } else if (c->sourceKind == kSourceBoard) {
            b.items.push_back({std::string("Config ") + GetPHXTypeName(c->boardInput), 17157, i, 0, 0x19193366, x0 + 10, y,
                               width - 20, 14});
            y -= 20;
            char errors[256] = {};
            if (GetPHXError_s(c->boardInput, errors)[0]) {
                b.items.push_back({std::string(errors), 0, i, 0, 0x66191966, x0 + 10, y, width - 20, 14});
                y -= 18;
            }
        }
        if (c->sourceKind != kSourceCopy && c->sourceKind != kSourceBoard && c->sourceKind != kSourceFrameGrabber &&
            c->sourceKind != kSourceSDI) {
            // L is the running x offset within a row and also tells whether the row holds
            // anything: y moves down only when L is above 0, so an empty row takes no space.
            float L = 0;
            uint32_t standards = 0;
            if (c->capture) standards = c->capture->standards();
            struct Std {
                const char* name;
                uint32_t bit;
                int32_t value;
            };
            // The device's bit and the stored format value differ: PAL is bit 2 but value 1, NTSC
            // bit 1 but value 3. A mask of 3 puts PAL at x0 + 10 and NTSC at x0 + 55. Without a
            // capture object the mask is 0 and no button appears.
            for (const Std& s : {Std{"PAL", 2, 1}, Std{"NTSC", 1, 3}, Std{"SECAM", 4, 2}}) {
                if (!(standards & s.bit)) continue;
                b.items.push_back({s.name, 16395, i, s.value, c->format == s.value ? 0x56DD266Bu : 0x38B591BFu, x0 + 10 + L, y, 40, 14});
                L += 45;
            }
            if (L > 0) y -= 25;
            L = 0;
            if (b.active && c->sourceKind == kSourceGrabber) {
                for (int32_t k = 0; k < c->inputCount; ++k) {
                    // The capture layer reports no per-input format: every input reads as composite.
                    b.items.push_back({std::to_string(k + 1) + " " + kFormatNames[0], 16384, i, k,
                                       k == c->currentInput ? 0x3333FFFFu : 0x19193333u, x0 + 10 + L, y, 80, 14});
                    L += 85;
                }
                if (L > 0) y -= 25;
                L = 0;
            }
            if (b.active) {
                struct Ctl {
                    const char* format;
                    int control, id;
                };
                // Controls are 16-bit, and dividing by 655 turns them into percent: 32768 reads 50
                // and 65535 reads 100. The ids must agree with kControl in the click handler.
                for (const Ctl& k : {Ctl{"Bright %d%%", 0, 16398}, Ctl{"Cont %d%%", 1, 16399}, Ctl{"Sat %d%%", 4, 16400},
                                     Ctl{"Hue %d%%", 2, 16401}}) {
                    if (!c->controlAvailable[k.control]) continue;
                    b.items.push_back({Format(k.format, c->currentControls[k.control] / 655), k.id, i, 0, 0x66197FFF, x0 + 10 + L, y, 50, 14});
                    L += 55;
                }
                if (c->controlAvailable[3]) {
                    // The controls above have not stepped past their row yet, so y drops before
                    // sharpness is drawn. Setting L to 1 makes the step below happen for this row
                    // too.
                    y -= 25;
                    L = 1;
                    b.items.push_back({Format("Sharp %d%%", c->currentControls[3] / 655), 16402, i, 0, 0x66197FFF, x0 + 10 + L, y, 50, 14});
                }
                if (L > 0) y -= 25;
            }
        }
        if (b.active) {
            b.items.push_back({"Deinterlace", 16397, i, 0, 0, x0 + 10, y, 88, 14, (c->bufferFlags & 0x9) != 0});
            y -= 25;
            // The crop and FX switches of input 0 decide for every channel's block.
            if (GetIsVideoCropInputOn(0)) {
                // The value sent with each item, 0 to 3 here and 4 and 5 for the offsets, indexes
                // the field table f in the click handler, so both orders must match.
                const int32_t crops[4] = {c->topCrop, c->bottomCrop, c->leftCrop, c->rightCrop};
                const char* labels[4] = {"Top", "Bot", "Left", "Right"};
                for (int k = 0; k < 4; ++k)
                    b.items.push_back({std::string(labels[k]) + " " + std::to_string(crops[k]), 16403, i, k, 0, x0 + 10 + 60.0f * k, y, 58, 14});
                y -= 25;
                b.items.push_back({"Left " + std::to_string(c->leftOffset), 16404, i, 4, 0, x0 + 10, y, 58, 14});
                b.items.push_back({"Top " + std::to_string(c->topOffset), 16404, i, 5, 0, x0 + 70, y, 58, 14});
                y -= 25;
            }
            if (GetIsVideoInputFXOn(0)) {
                b.items.push_back({std::string("fx ") + (c->inputFX[4] == 1 ? "Smear 1" : "Col fx"), 16645, i, c->inputFX[4], 0, x0 + 10, y - 25, 180, 16});
                y -= 25;
                if (c->inputFX[4] == 1) {
                    b.items.push_back({"mix " + std::to_string(c->inputFX[5]), 16646, i, 10, 0, x0 + 10, y - 25, 78, 14});
                    y -= 25;
                }
                b.items.push_back({"col FX " + std::to_string(c->inputFX[0]), 16641, i, 6, 0, x0 + 10, y - 25, 58, 14});
                y -= 25;
                const char* rgb[3] = {"R", "G", "B"};
                for (int k = 0; k < 3; ++k)
                    b.items.push_back({std::string(rgb[k]) + " " + std::to_string(c->inputFX[1 + k]), 16642 + k, i, 7 + k, 0,
                                       x0 + 10 + 60.0f * k, y - 25, 58, 14});
                y -= 25;
            }
        }
        y -= 5;
        blocks.push_back(std::move(b));
    }
    if (height) *height = top - y + 30;
    return blocks;
}

// Returns true only when the click restarted input 0. v is the value the item was built with,
// while choice is what the user picked or entered; the input and standard buttons use v alone.
bool HUDClickVideoInputOption(int32_t clickId, int32_t channel, int32_t v, int32_t choice) {
    MULTI_CHANNEL_INPUT* c = GetSGMultiChannelIndex(channel, nullptr);
    if (!c) return false;
    switch (clickId) {
    case 16384:
        if (c->capture) c->capture->SelectInput(v);
        c->currentInput = c->source = static_cast<int16_t>(v);
        Restart();
        return true;
    case 16395:
        SetSGMultiInputFormatStandard(channel, v);
        // A value outside 1 to 3 keeps the stored format, though the restart still follows.
        c->format = v >= 1 && v <= 3 ? v : c->format;
        Restart();
        return true;
    case 16397: {
        // The old state is read before the bits change, so choosing the current state again causes
        // no restart.
        const bool was = (c->bufferFlags & 1) != 0;
        const bool on = choice == 1;
        // 0x11 is kBufferFieldMode and kBufferHalfWidth together; the two are set and cleared as a
        // pair.
        if (on) c->bufferFlags |= 0x11;
        else c->bufferFlags &= static_cast<uint16_t>(~0x11u);
        if (on != was) Restart();
        return on != was;
    }
    case 16398: case 16399: case 16400: case 16401: case 16402: {
        // Maps the consecutive ids to control numbers: 16400 is saturation, control 4, and 16402
        // is sharpness, control 3. choice is the raw 16-bit level, not the percentage shown, so
        // half is 32768.
        static constexpr int kControl[5] = {0, 1, 4, 2, 3};
        SGVDSetControl(c, kControl[clickId - 16398], static_cast<uint16_t>(std::clamp(choice, 0, 65535)));
        return false;
    }
    case 16403: case 16404: {
        int32_t* f[6] = {&c->topCrop, &c->bottomCrop, &c->leftCrop, &c->rightCrop, &c->leftOffset, &c->topOffset};
        // The check must precede the table access. Crops are then held to 0 to 2500, while offsets
        // may go down to -2000.
        if (v < 0 || v > 5) return false;
        *f[v] = std::clamp(choice, v < 4 ? 0 : -2000, 2500);
        return false;
    }
    case 16641: c->inputFX[0] = std::max(0, choice); c->clearRequest = 1; return false;
    case 16642: case 16643: case 16644: case 16646: {
        // 16642 to 16644 give indexes 1 to 3 for red, green and blue, and 16646 gives 5, the smear
        // mix. Index 4, the smear switch, has its own case below.
        const int k = clickId == 16646 ? 5 : 1 + (clickId - 16642);
        c->inputFX[k] = std::clamp(choice, 0, 255);
        c->clearRequest = 1;
        return false;
    }
    case 16645: c->inputFX[4] = choice == 1 ? 1 : 0; return false;
    case 17155: SGInputSelectInputDeviceFromDeviceListMenu(&GetSGInputPanel(0)->capture, c, choice); return false;
    default: return false;
    }
}

}  // namespace orv
