// The control surfaces' feedback: motor faders follow layer intensity, the select and page
// lights follow the current layer and page, the timecode display shows the current layer's
// frame and the Mackie LCD shows a page of text. Runs on the device real-time tick; everything
// goes out as cues of the MIDI controller device through the control-panel output buffer, and
// only what changed since it was last sent.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/midi_controller.h"
#include "engine/parameters.h"
#include "library/presets.h"
#include "sequencer/queues.h"

namespace orv {

namespace {

constexpr int kParamIntensity = 7;

// Zeroes the cue first, so fields not set here go out as 0. The cue is queued for the MIDI
// controller device, with the surface's unit as its ID.
void Queue(short unit, int16_t command, int16_t d1, int16_t d2, int16_t d3 = 0) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMidiControllerDevice;
    cue.DeviceID = unit;
    cue.Command = command;
    cue.Data1 = d1;
    cue.Data2 = d2;
    cue.Data3 = d3;
    PutCueInControlPanelOutputBuffer(&cue);
}

// A layer parameter in controller units (0 when the layer or parameter is not there).
int32_t ControllerValue(int layer, int parameter) {
    int32_t v = 0;
    if (!GetOrvIIIParamForController(layer, parameter, &v, nullptr)) return 0;
    return v;
}

// The same parameter as a float through the cue-edit lookup, with the label dropped. A failed
// lookup gives 0, which callers cannot tell from a real 0.
float InternalValue(int layer, int parameter) {
    float v = 0.0f;
    std::string label;
    if (!GetOrvIIIParamForCueEdit(layer, parameter, &v, &label)) return 0.0f;
    return v;
}

std::string Label(int layer, int parameter) {
    float v = 0.0f;
    std::string label;
    GetOrvIIIParamForCueEdit(layer, parameter, &v, &label);
    return label;
}

// Writes "%.6s " for strip s on a line (0 top, 1 bottom) of the LCD text.
void Strip(char* lcd, int line, int strip, const std::string& text) {
    // Six characters, a space and the terminator fill the eight bytes exactly. The copy leaves the
    // terminator out, so "12" writes three bytes and the rest of the seven-byte cell keeps the
    // zeros ComposePage put there.
    char cell[8];
    std::snprintf(cell, sizeof cell, "%.6s ", text.c_str());
    std::memcpy(lcd + line * 56 + strip * 7, cell, std::strlen(cell));
}

void Line(char* lcd, int line, const char* text) {
    // Cutting at 56 keeps a long top line from running into the bottom one, which starts at offset
    // 56.
    const size_t n = std::min<size_t>(std::strlen(text), 56);
    std::memcpy(lcd + line * 56, text, n);
}

std::string ValueText(int layer, int parameter) { return std::to_string(ControllerValue(layer, parameter)); }

// Rebuilds the whole text from zeros on each call, so nothing of the previous page lingers; an
// unknown page stays blank. Nothing is sent from here: SendLCD compares the result with what was
// sent.
void ComposePage(ONEMIDICONTROLLER* u) {
    SURFACE_STATE& s = u->surface;
    char* lcd = s.lcdText;
    std::memset(lcd, 0, sizeof s.lcdText);
    const int layer = s.currentLayer;
    char text[128];
    switch (s.page) {
        case 0:
            std::snprintf(text, sizeof text, "Mackie Midi controller v1.0 %s ", __DATE__);
            Line(lcd, 0, text);
            break;
        case 1: {
            int strip = 0;
            // Strips left without a row keep parameter 0. The other pages do not touch this table,
            // so it holds the assignment of the last time page 1 was composed.
            s.stripParameters.fill(0);
            for (const PAGE_PARAMETER_ROW& row : thePageParameters) {
                // Rows of the chosen group fill the strips in table order; from the ninth on they
                // are skipped.
                if (row.group != s.parameterGroup || strip >= 8) continue;
                s.stripParameters[static_cast<size_t>(strip)] = row.parameter;
                Strip(lcd, 0, strip, row.label ? std::string(row.label) : Label(layer, row.parameter));
                Strip(lcd, 1, strip, ValueText(layer, row.parameter));
                ++strip;
            }
            break;
        }
        case 2:
            std::snprintf(text, sizeof text, "Layer %d Library %3.0f -File %.25s", layer + 1, InternalValue(layer, 28),
                          ValueText(layer, 29).c_str());
            Line(lcd, 0, text);
            std::snprintf(text, sizeof text, "%.45s  Fr %5.0f", Label(layer, 42).c_str(), InternalValue(layer, 37));
            Line(lcd, 1, text);
            break;
        case 3: {
            // An index outside the table falls back to its first row instead of reading past the
            // end.
            const int index = s.singleParameterIndex >= 0 && s.singleParameterIndex < kPageParameterRows
                                  ? s.singleParameterIndex
                                  : 0;
            const PAGE_PARAMETER_ROW& row = thePageParameters[static_cast<size_t>(index)];
            std::snprintf(text, sizeof text, "Single Parameter Editing : %s  ",
                          row.label ? row.label : Label(0, row.parameter).c_str());
            Line(lcd, 0, text);
            // Here the strips stand for layers 0 to 7, all showing the one parameter, whereas on
            // page 1 they are parameters of one layer.
            for (int strip = 0; strip < 8; ++strip) Strip(lcd, 1, strip, ValueText(strip, row.parameter));
            break;
        }
        case 4:
        case 5: {
            // The first preset as shown, counted from 1: bank 2 on page 5 gives 2 * 16 + 9 = 41,
            // so the line reads 41->48.
            const int first = s.presetBank * 16 + (s.page == 4 ? 1 : 9);
            char last[64] = "";
            int16_t preset = 0, source = 0;
            // Until a last preset is reported, `last` stays empty and the line ends after the
            // range.
            if (GetLastActivatedPreset(&preset, &source)) {
                char name[256] = {};
                GetOrvaneIIIPresetName(preset, name);
                std::snprintf(last, sizeof last, "Last-%d-%.11s", preset + 1, name);
            }
            std::snprintf(text, sizeof text, "Page %d F%d->F%d -Presets %d->%d  %s", s.page,
                          s.page == 4 ? 1 : 9, s.page == 4 ? 8 : 16, first, first + 7, last);
            Line(lcd, 0, text);
            for (int strip = 0; strip < 8; ++strip) {
                char name[256] = {};
                // Preset numbers are zero-based in the library, hence the - 1: strip 0 of 41->48
                // asks for preset 40. A missing or empty name shows as "<".
                const bool named = GetOrvaneIIIPresetName(static_cast<int16_t>(first + strip - 1), name) && name[0];
                Strip(lcd, 1, strip, named ? std::string(name) : std::string("<"));
            }
            break;
        }
        default: break;
    }
}

// Sends the quarters of the LCD text that differ from what the surface shows.
void SendLCD(ONEMIDICONTROLLER* u, short unit) {
    const SURFACE_STATE& s = u->surface;
    for (int q = 0; q < 4; ++q) {
        // The cue carries an offset and a length, not the characters. The sent copy is not updated
        // here, so a differing quarter is queued again on each pass until that copy matches.
        if (std::memcmp(s.lcdText + 28 * q, s.lcdTextSent + 28 * q, 28) != 0)
            Queue(unit, kMidiCueLCD, static_cast<int16_t>(28 * q), 28);
    }
}

// Each fader has its own timer and last sent value, so the eight are throttled independently.
void MackieFaders(ONEMIDICONTROLLER* u, short unit, long now) {
    SURFACE_STATE& s = u->surface;
    for (int i = 0; i < 8; ++i) {
        // A fader looked at on tick 100 is next looked at on tick 116. The timer restarts even if
        // the value turns out unchanged, which limits the parameter lookups too.
        if (s.faderTimers[static_cast<size_t>(i)] + 15 >= now) continue;
        s.faderTimers[static_cast<size_t>(i)] = now;
        // An extender carries on with layers 8 to 15, while the fader number in the cue stays 0 to
        // 7.
        const int layer = i + (u->typeCode == kSurfaceMackieExtender ? 8 : 0);
        // Scaled up by 64, so 255 becomes 16320. The value must stay below 512 for the result to
        // fit the cue's 16-bit field.
        const long v = static_cast<long>(ControllerValue(layer, kParamIntensity)) << 6;
        if (v == s.faderValuesSent[static_cast<size_t>(i)]) continue;
        s.faderValuesSent[static_cast<size_t>(i)] = v;
        Queue(unit, kMidiCueSurfaceFader, static_cast<int16_t>(i), static_cast<int16_t>(v));
    }
}

}  // namespace

// Layer and page are compared with what the lights last showed, so an unchanged surface queues
// nothing.
void UpdateMackieSelectButtons(ONEMIDICONTROLLER* u, short unit) {
    SURFACE_STATE& s = u->surface;
    if (s.currentLayer != s.shownLayer) {
        // All eight go dark before the new one is lit, so the order of the cues matters: layer 2
        // ends with light 26 on.
        for (int i = 0; i < 8; ++i) Queue(unit, kMidiCueLightOn, static_cast<int16_t>(24 + i), 0);
        s.shownLayer = s.currentLayer;
        Queue(unit, kMidiCueLightOn, static_cast<int16_t>(24 + s.shownLayer), 127);
    }
    if (s.page != s.shownPage) {
        // Same scheme for the six page lights, 40 to 45.
        for (int j = 0; j < 6; ++j) Queue(unit, kMidiCueLightOn, static_cast<int16_t>(40 + j), 0);
        s.shownPage = s.page;
        Queue(unit, kMidiCueLightOn, static_cast<int16_t>(40 + s.page), 127);
    }
}

// Writes `text` from digit `first` on, queueing just the characters that differ from those last
// sent. Text running past the digit table is cut off.
void UpdateMackieTimecodeDigits(ONEMIDICONTROLLER* u, short unit, const char* text, short first) {
    SURFACE_STATE& s = u->surface;
    const int base = first < 10 ? 9 : 11;
    const size_t length = std::strlen(text);
    for (size_t p = 0, d = static_cast<size_t>(first); p < length && d < sizeof s.timecodeDigitsSent; ++p, ++d) {
        if (s.timecodeDigitsSent[d] == text[p]) continue;
        s.timecodeDigitsSent[d] = text[p];
        const int code = static_cast<unsigned char>(text[p]);
        // Control numbers fall as digits go right: from first 0, digit 0 is control 73 and digit 9
        // is 64; from first 10, digit 10 is 75 and digit 11 is 74. Characters from 64 up are
        // lowered by 64, so 'P' (80) goes out as 16 and '0' stays 48.
        Queue(unit, kMidiCueSurfaceControl, 0, static_cast<int16_t>(64 + base + first - static_cast<int>(d)),
              static_cast<int16_t>(code >= 64 ? code - 64 : code));
    }
}

void ManageMackieASCIIDisplay(short mode, ONEMIDICONTROLLER* u, short unit) {
    // Modes other than 0 do nothing.
    if (mode != 0 || u == nullptr) return;
    ComposePage(u);
    SendLCD(u, unit);
}

// One tick of feedback for a unit; the surface type picks which parts run. Each part has its own
// timers, in SurfaceTicks units, so calling this more often does not send more.
void DoControllerMidiRealTimeControllers(short unit) {
    ONEMIDICONTROLLER* u = GetMidiController(unit);
    if (u == nullptr) return;
    SURFACE_STATE& s = u->surface;
    const long now = SurfaceTicks();
    switch (u->typeCode) {
        case kSurfaceFaderBox:
            for (int j = 0; j < 8; ++j) {
                if (s.faderBoxTimers[static_cast<size_t>(j)] + 15 >= now) continue;
                s.faderBoxTimers[static_cast<size_t>(j)] = now;
                // Halved to suit a 7-bit control value: 255 becomes 127. Layers 0 to 7 go out on
                // controls 81 to 88.
                const long v = ControllerValue(j, kParamIntensity) >> 1;
                if (v == s.faderBoxValuesSent[static_cast<size_t>(j)]) continue;
                s.faderBoxValuesSent[static_cast<size_t>(j)] = v;
                Queue(unit, kMidiCueControl, static_cast<int16_t>(81 + j), static_cast<int16_t>(v));
            }
            break;
        case kSurfaceAlphaTrack:
            // One fader, tied to layer 0 whatever the current layer is, and looked at less often
            // than the Mackie faders: at least 46 ticks apart.
            if (s.faderTimers[0] + 45 < now) {
                s.faderTimers[0] = now;
                const long v = static_cast<long>(ControllerValue(0, kParamIntensity)) << 6;
                if (v != s.faderValuesSent[0]) {
                    s.faderValuesSent[0] = v;
                    Queue(unit, kMidiCueSurfaceFader, 0, static_cast<int16_t>(v));
                }
            }
            break;
        case kSurfaceMackie:
        case kSurfaceMackieExtender:
            MackieFaders(u, unit, now);
            // The lights and the timecode share this timer; the LCD below has its own.
            if (s.selectLightTimer + 5 < now) {
                UpdateMackieSelectButtons(u, unit);
                s.selectLightTimer = now;
                char text[16];
                const long frame = static_cast<long>(InternalValue(s.currentLayer, 37));
                // The double modulo keeps the frame at five digits without a sign: 123456 shows
                // 23456 and -1 shows 99999. The text is thus ten characters, filling digits 0 to
                // 9.
                std::snprintf(text, sizeof text, "PL   %05ld", (frame % 100000 + 100000) % 100000);
                UpdateMackieTimecodeDigits(u, unit, text, 0);
            }
            if (s.lcdTimer + 5 < now) {
                // The text is composed afresh on each of these passes, so parameter changes reach
                // the LCD without anyone announcing them.
                s.lcdTimer = now;
                ManageMackieASCIIDisplay(0, u, unit);
            }
            break;
        default: break;
    }
}

}  // namespace orv
