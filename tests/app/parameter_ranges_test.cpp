// A parameter value means the same whichever input it comes from: web requests, OSC, DMX, cues,
// presets and another machine are all held to the range of the parameter's internal scale.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "control/osc.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/services.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "library/presets.h"
#include "remote/http_server.h"
#include "support/test_support.h"

namespace {

using namespace orv;

class ParameterRanges : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        EXPECT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        SetMaxOrvLayers(2, 32);
        for (int layer = 0; layer < 4; ++layer) ResetLayerParameters(0, layer);
        ResetPresetStore();
    }
    void TearDown() override {
        ResetPresetStore();
        UnwireProgram();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    // One web request, as the server hands it to the dispatch; answers the reply.
    static std::string Web(const std::string& url) {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* stream = open_memstream(&text, &size);
        handleRequest("GET", url.c_str(), 0, stream);
        std::fclose(stream);
        std::string reply(text, size);
        std::free(text);
        return reply;
    }
    // One OSC message with a float argument, as the OSC port receives it.
    static void Osc(const std::string& address, float value) {
        std::vector<uint8_t> d(address.begin(), address.end());
        d.resize((address.size() / 4 + 1) * 4, 0);
        for (char c : std::string(",f\0\0", 4)) d.push_back(static_cast<uint8_t>(c));
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<uint8_t>(bits >> shift));
        ReceiveOSCRemoteCommand(d.data(), static_cast<long>(d.size()));
    }
    static float Value(int index, int parameter) {
        float v = -12345.0f;
        EXPECT_TRUE(GetOrvIIIParamForCueEdit(index, parameter, &v, nullptr));
        return v;
    }
    static ONEORVANEIIICUEPARAMETER Entry(int parameter, int fadeType, float value, float value2 = 0.0f) {
        return ONEORVANEIIICUEPARAMETER{parameter, fadeType, value, value2, 0.0f, 0.0f, {0, 0}};
    }
    orvtest::TempDir dir;
};

TEST_F(ParameterRanges, EveryInputPathHoldsAValueToTheParametersRange) {
    struct Case {
        const char* what;
        std::function<void()> apply;
        int index;  // layer or mix, 0-based
        int parameter;
        float expected;
    };
    const ONEORVANEIIICUEPARAMETER bitsEntry = Entry(17, 1, 196608.0f);  // mixes 17 and 18
    const Case cases[] = {
        // Intensity: 0..1 inside, 0..255 for controllers.
        {"web above", [] { Web("/setparam/?Layer/Int/2=7"); }, 1, 7, 1.0f},
        {"web below", [] { Web("/setparam/?Layer/Int/2=-5"); }, 1, 7, 0.0f},
        {"web inside", [] { Web("/setparam/?Layer/Int/2=0.25"); }, 1, 7, 0.25f},
        {"osc above", [] { Osc("/Layer/Int/2", 300.0f); }, 1, 7, 1.0f},
        {"osc below", [] { Osc("/Layer/Int/2", -40.0f); }, 1, 7, 0.0f},
        {"cue above", [] { const auto e = Entry(7, 1, 7.0f); SetOrvIIIParamFromCue(1, &e); }, 1, 7, 1.0f},
        {"cue below", [] { const auto e = Entry(7, 1, -5.0f); SetOrvIIIParamFromCue(1, &e); }, 1, 7, 0.0f},
        {"preset above",
         [] {
             GetOrvanePreset(3)->layers[1].entries[0] = Entry(7, 1, 9.0f);
             RunOrvanePresetCommand(kPresetCmdRun, 3, 0, nullptr);
         },
         1, 7, 1.0f},
        {"other machine above", [] { SetOrvIIParamFromRemoteInput(1, 7, 7.0f); }, 1, 7, 1.0f},
        // Position: -20..20, where 0 is the middle.
        {"web x above", [] { Web("/setparam/?Layer/xpos/3=30"); }, 2, 14, 20.0f},
        {"web x below", [] { Web("/setparam/?Layer/xpos/3=-25.5"); }, 2, 14, -20.0f},
        {"osc x below", [] { Osc("/Layer/x/3", -9000.0f); }, 2, 14, -20.0f},
        // The in point of a 16-bit DMX channel pair with its upper word (parameter 80) at its top.
        {"dmx in point",
         [] {
             SetOrvIIIParamFromController(0, 80, 255);
             SetOrvIIIParamFromDMXInput(0, 30, true, 65535);
         },
         0, 30, 864000.0f},
        // A mix parameter: the mix's intensity, 0..1.
        {"web mix above", [] { Web("/setparam/?Mix/RawIntensity/1=3"); }, 0, 199, 1.0f},
        {"cue mix below", [] { const auto e = Entry(199, 1, -2.0f); SetOrvIIIParamFromCue(0, &e); }, 0, 199, 0.0f},
        // The mix-select mask is a set of bits, one per mix, not a quantity.
        {"cue mix mask", [bitsEntry] { SetOrvIIIParamFromCue(3, &bitsEntry); }, 3, 17, 196608.0f},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_FLOAT_EQ(Value(c.index, c.parameter), c.expected) << c.what;
    }
}

// A fade's both ends are held: a snap fade from -5 to 3 runs from 0 to 1 on intensity.
TEST_F(ParameterRanges, BothEndsOfACueFadeAreHeld) {
    const ONEORVANEIIICUEPARAMETER e = Entry(7, 3, -5.0f, 3.0f);
    SetOrvIIIParamFromCue(1, &e);
    const ONE_PARAMETER& slot = GetGLMovie(1)->parameters[7];
    EXPECT_FLOAT_EQ(slot.value.load(), 0.0f);
    EXPECT_FLOAT_EQ(slot.fadeTarget, 1.0f);
}

}  // namespace
