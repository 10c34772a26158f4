// Display information: the renderer log, EDID decoding, refresh measurement, and one display
// link per bound output that releases the render task every N refreshes when the update speed is
// locked to a display.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

namespace platform {
class SyntheticDisplayLink;
}

struct ORV_DISPLAY_LINK {
    int16_t outputIndex = 0;
    std::unique_ptr<platform::SyntheticDisplayLink> displayLink;
    uint8_t created = 0;
    double startTime = 0.0;
    std::atomic<double> refreshPeriod{0.0};  // seconds; 0 = not known yet
    uint8_t active = 0;
    int32_t started = 0;
    std::atomic<int32_t> refreshCount{0};
};

// Logs the renderer of the current context and sets the YUV acceleration default.
void DumpOpenGLInfo();
// The renderer-string rule on its own (last matching card name wins).
int32_t AccelerateDefaultForRenderer(const char* renderer, int32_t current);
int32_t GetAccelerateOnByDefault();
// Logs every display and its mode, then the renderer survey. Returns what FindTextureSize returns.
int32_t ShowScreenInformation();
// Renderer survey: logs the renderer of each display; sets the total video memory. Returns 0.
int32_t FindTextureSize();
int32_t GetTotalGraphicsMemoryMB();
// True once the renderer's driver told its video memory (else the total above is 0, not measured).
bool IsTotalGraphicsMemoryKnown();

// Decodes a 128-byte EDID base block into the monitor-section lines (each ends with a line
// feed). Returns 1 when the checksum or the header is wrong (the block is still decoded), else 0.
int parse_edid(const uint8_t* bytes, std::vector<std::string>* lines);
// Logs the EDID of outputs 0 and 1 when the system offers one (DRM connectors, in order).
void GetEDID();
// Where GetEDID reads the connectors (tests point it at a fixture folder).
void SetEdidSourceRoot(const std::string& root);

// Refresh measurement from a beam-position reader and a microsecond clock (both replaceable).
using BeamPositionReader = int32_t (*)(uint32_t displayID);
using MicrosecondReader = uint64_t (*)();
void SetRefreshMeasurementSources(BeamPositionReader beam, MicrosecondReader clock);
double MeasureScreenRefreshFrameRate(int16_t output);
// The scan line the display of an output is drawing now, from the beam-position reader (0 when the
// display tells none).
int32_t GetOutputDisplayBeamPosition(int16_t output);
// The mean of the qualifying differences of 30 stamps (10,000 < d < 20,000 microseconds).
double MeanRefreshPeriodFromStamps(const uint64_t* stamps, int count);
void MeasureScreenRefreshRate();
double GetScreenMeasuredRefreshRate(int16_t output);

// Display links.
ORV_DISPLAY_LINK* GetDisplayLinkRecord(int16_t output);
void InitDisplayLink();
void StopDisplayLink();
// One refresh of an output's link (what the link's thread calls).
void DisplayLinkOutputCallback(ORV_DISPLAY_LINK* record);
float GetDisplayLinkRefreshRate(int16_t output, int32_t divider);
void ResetDisplayLinkDisplayedRefresh();
void ResetDisplayLinkOutputCountTiming();
int32_t GetActiveDisplayCountForPDFOutput();

}  // namespace orv
