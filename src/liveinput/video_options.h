// The video-input options list of the inputs HUD: one block per capture channel of video input 1
// with what it captures (title, size, pixel format, rate, frames) and its controls (standards,
// digitizer inputs, picture controls, field mode, crop and offset, input FX), and the actions of
// their clicks. Built as rows of texts, colours, click ids and values (the choice of a pop-up
// menu or the value of a fader arrives as an argument); the GL interface kit draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct SG_OPTION_ITEM {
    std::string text;
    int32_t clickId = 0;
    int32_t value1 = 0, value2 = 0;
    uint32_t fill = 0;
    float x = 0, y = 0, width = 0, height = 14;
    bool on = false;  // switches, lamps
};

struct SG_OPTION_BLOCK {
    int32_t channel = 0;
    bool active = false;
    std::vector<SG_OPTION_ITEM> items;
};

// The blocks of every channel of the maximum active channels, from the top line y downwards; the
// content height into *height.
std::vector<SG_OPTION_BLOCK> BuildSGOptionsPanel(float x, float y, float width, float* height);
// "%s  %s %d.%2d fps %.1fMBps" of the info row.
std::string SGInfoRowText(const std::string& size, uint32_t pixelFormat, uint32_t fps1616, uint32_t bytesPerSecond);
// The actions: `choice` the menu item chosen or the fader's value (ignored where neither applies).
// Answers whether video input 1 was restarted.
bool HUDClickVideoInputOption(int32_t clickId, int32_t channel, int32_t value2, int32_t choice);

}  // namespace orv
