// Calls from the control inputs up into subsystems built on top of them (outputs and mixes,
// pixel mapping, the web server, the statistics pages). Each is a seam table (core/seam.h) that
// its owner fills from its register.cpp; until then every entry runs its default, which does
// nothing (or answers the plain value given below) and, where a missing owner loses something
// the user asked for, says so once in the start-up log.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/seam.h"

namespace orv {

// Outputs and mixes: the mix personalities.
struct ControlMixSeam : SeamTable {
    ControlMixSeam();
    SeamFn<void()> RegisterMixDMXInput;
};

// Pixel mapping: the Art-Net network status.
struct ControlPixelMapSeam : SeamTable {
    ControlPixelMapSeam() : SeamTable("ControlPixelMap", Subsystem::Control) {}
    // This machine's Art-Net address (host order); 0 lets the node use its own setting.
    SeamFn<uint32_t()> GetMachineArtnetTCPIPfAddress{this, "GetMachineArtnetTCPIPfAddress"};
    SeamFn<int32_t(int32_t result)> SetArtnetSendError{this, "SetArtnetSendError"};
    SeamFn<bool()> GetIsDotmuraOn{this, "GetIsDotmuraOn"};
};

// A web template tag's handler: the text at the tag and the page being written.
using WebMetaCommandHandler = int32_t (*)(const char* tag, std::FILE* file);

// Web server: template tags and the HTML controls of web panels.
struct ControlWebSeam : SeamTable {
    ControlWebSeam();
    SeamFn<void(const char* tag, WebMetaCommandHandler handler, int32_t flags)> AddWebMetaCommand;
    SeamFn<void(std::FILE* file, int32_t flags, int32_t device, int32_t unit, int32_t command, int32_t extra)>
        InsertHTMLCustomMenuPrologue;
    SeamFn<void(std::FILE* file, int32_t value1, int32_t value2, int32_t flags, const char* text)>
        InsertHTMLCustomMenuItem;
    SeamFn<void(std::FILE* file)> InsertHTMLCustomMenuEpilogue;
    SeamFn<void(std::FILE* file, const char* text, int32_t device, int32_t unit, int32_t command, int32_t value,
                int32_t highlighted, int32_t style, const char* updateDivision /* null: none */)>
        InsertHTMLDeviceCommandButton;
    SeamFn<void(const char* tag, std::FILE* file)> ProcessWebControllerCommandsList;
    // A script object `name` whose "keys" member lists the key texts.
    SeamFn<void(std::FILE* file, const char* name, const char* const* keys, int32_t count)>
        WriteInlineJavascriptPreferenceKeys;
};

// Statistics pages: Art-Net arrival timing.
struct ControlStatsSeam : SeamTable {
    ControlStatsSeam() : SeamTable("ControlStats", Subsystem::Control) {}
    SeamFn<void(int32_t universe)> LogAndTimeArtnetInput{this, "LogAndTimeArtnetInput"};
    SeamFn<void(int32_t operation, int32_t timer)> glPerformance{this, "glPerformance"};
    // Whether the playback test holds the DMX inputs off (their settings then save the state
    // before the test).
    SeamFn<bool()> PerformanceTestHoldsDMXInputs{this, "PerformanceTestHoldsDMXInputs"};
};

// Layer transport (the HUD's transport buttons): stop, play, loop, in/out frame, fast wind,
// by the transport command code (8193 stop, 8194 play, 8196 loop, 8208 in, 8209 out,
// 8448 fast forward, 8704 fast reverse) on a 0-based layer.
struct ControlTransportSeam : SeamTable {
    ControlTransportSeam();
    SeamFn<void(int16_t layer, int32_t code)> DoTransportButtons;
};

// The SMPTE timecode readers: a desk's hour offset (parameter 1, clamped to 0..31) and frame
// offset (parameter 2) of reader 0 or 1.
struct ControlTimecodeSeam : SeamTable {
    ControlTimecodeSeam();
    SeamFn<void(int16_t reader, int16_t parameter, bool sixteenBit, int32_t value)> SetSMPTEParamFromDMXInput;
};

// The MIDI devices' cue editor: edits the command data of a MIDI cue in place over the cell;
// answers non-zero when it changed the cue.
struct THE_SEQ_CUE;
struct ControlMidiEditorSeam : SeamTable {
    ControlMidiEditorSeam();
    SeamFn<short(THE_SEQ_CUE* cue, void* rect)> EditStandardMidiType;
};

ControlMixSeam& ControlMix();
ControlMidiEditorSeam& ControlMidiEditor();
ControlTimecodeSeam& ControlTimecode();
ControlTransportSeam& ControlTransport();
ControlPixelMapSeam& ControlPixelMap();
ControlWebSeam& ControlWeb();
ControlStatsSeam& ControlStats();

// Puts every seam back to its defaults (tests).
void ResetControlSeams();

}  // namespace orv
