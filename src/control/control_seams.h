// Calls from the control inputs up into subsystems built on top of them (outputs and mixes,
// pixel mapping, the web server, the statistics pages). Each of those fills in its struct when it
// registers at start-up; until then every entry is a default that does nothing (or answers the
// plain value given below) and says so once in the start-up log.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

// Outputs and mixes: the mix personalities.
struct ControlMixSeam {
    void (*RegisterMixDMXInput)();
};

// Pixel mapping: the Art-Net network status.
struct ControlPixelMapSeam {
    // This machine's Art-Net address (host order); 0 lets the node use its own setting.
    uint32_t (*GetMachineArtnetTCPIPfAddress)();
    int32_t (*SetArtnetSendError)(int32_t result);
    bool (*GetIsDotmuraOn)();
};

// Web server: template tags and the HTML controls of web panels.
struct ControlWebSeam {
    void (*AddWebMetaCommand)(const char* tag, int32_t (*handler)(const char* tag, std::FILE* file), int32_t flags);
    void (*InsertHTMLCustomMenuPrologue)(std::FILE* file, int32_t flags, int32_t device, int32_t unit, int32_t command,
                                         int32_t extra);
    void (*InsertHTMLCustomMenuItem)(std::FILE* file, int32_t value1, int32_t value2, int32_t flags, const char* text);
    void (*InsertHTMLCustomMenuEpilogue)(std::FILE* file);
    void (*InsertHTMLDeviceCommandButton)(std::FILE* file, const char* text, int32_t device, int32_t unit,
                                          int32_t command, int32_t value, int32_t highlighted, int32_t style,
                                          const char* updateDivision /* null: none */);
    void (*ProcessWebControllerCommandsList)(const char* tag, std::FILE* file);
    void (*WriteInlineJavascriptPreferenceKeys)(std::FILE* file, const char* name, const char* const* keys,
                                                int32_t count);
};

// Statistics pages: Art-Net arrival timing.
struct ControlStatsSeam {
    void (*LogAndTimeArtnetInput)(int32_t universe);
    void (*glPerformance)(int32_t operation, int32_t timer);
};

void RegisterControlMix(const ControlMixSeam& seam);
void RegisterControlPixelMap(const ControlPixelMapSeam& seam);
void RegisterControlWeb(const ControlWebSeam& seam);
void RegisterControlStats(const ControlStatsSeam& seam);

const ControlMixSeam& ControlMix();
const ControlPixelMapSeam& ControlPixelMap();
const ControlWebSeam& ControlWeb();
const ControlStatsSeam& ControlStats();

// Puts every seam back to its defaults (tests).
void ResetControlSeams();

}  // namespace orv
