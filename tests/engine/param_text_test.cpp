// Parameter values as text: the forms of the parameters whose numbers mean something, and the
// information line of a loaded movie.
#include "engine/param_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "support/engine_test_support.h"

using namespace orv;

namespace {

class ParamText : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ResetEngineState(); }
    void TearDown() override { orvtest::ResetEngineState(); }

    static std::string Text(int32_t layer, int32_t parameter, float value) {
        char text[256];
        std::memset(text, '#', sizeof text);
        text[255] = '\0';
        EXPECT_TRUE(GetOrvIIIStringForController(layer, parameter, value, text)) << parameter;
        return text;
    }
    static void UseLibrary(int32_t layer, int32_t library) { SetOrvIIIParamFromController(layer, 28, library); }
};

TEST_F(ParamText, FilesOfTheLayerAndVideoInputLibraries) {
    struct Case {
        int32_t library;
        float file;
        const char* text;
    };
    const Case cases[] = {
        {254, 0, "Use Layer 1 Image"},  {254, 31, "Use Layer 32 Image"}, {254, 60, "Use Mix 1 Image"},
        {254, 91, "Use Mix 32 Image"},  {255, 0, "Video Input 1"},       {255, 19, "Video Input 20"},
        {255, 20, "Input 21"},
    };
    for (const Case& c : cases) {
        UseLibrary(2, c.library);
        EXPECT_EQ(Text(2, 29, c.file), c.text) << c.library << "/" << c.file;
    }
    // A file value that names neither a layer nor a mix leaves the caller's text.
    UseLibrary(2, 254);
    char text[256] = "as given";
    EXPECT_TRUE(GetOrvIIIStringForController(2, 29, 59, text));
    EXPECT_STREQ(text, "as given");
    SetMaxOrvLayers(2, 8);
    EXPECT_TRUE(GetOrvIIIStringForController(2, 29, 8, text));
    EXPECT_STREQ(text, "as given") << "layer 9 does not exist with 8 layers";

    // Without a media library the ordinary libraries have no names.
    UseLibrary(2, 3);
    EXPECT_EQ(Text(2, 28, 3), "3 no-lib");
    EXPECT_EQ(Text(2, 29, 7), "7 no-file");
    EXPECT_EQ(Text(2, 28, 254), "254 Use Layer");
    EXPECT_EQ(Text(2, 28, 255), "255 - Video Input");
}

TEST_F(ParamText, NamedAndFormattedValues) {
    struct Case {
        int32_t parameter;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {16, 999, "999 no-mode"},
        {16, 0, "0-InFrame"},
        {38, 0.002f, "Off"},  // its controller value truncates to 0
        {38, 0.004f, "1"},
        {39, 0, "Off"},
        {34, 0, "Strobe Off"},
        {5, 0.5f, "0.5000"},
        {14, -1.25f, "-1.2500"},
        {41, 29.97f, "30.0"},
        {11, 12345, "12345 no-fx"},
        {13, 250, "250 no-fx"},
        {1, 0, "100%"},
        {1, 1, "Pause"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(0, c.parameter, c.value), c.text) << c.parameter << "=" << c.value;
    // A parameter with no form of its own shows its controller value as a plain number.
    EXPECT_EQ(Text(0, 300, 1.0f), std::to_string(RescaleOrvIIIParamInCueInternalToController(300, 1.0f)));

    // Video input speed: the plain forms.
    UseLibrary(0, 255);
    EXPECT_EQ(Text(0, 1, 0), "100%");
    EXPECT_EQ(Text(0, 1, 7), "7");

    // The mix select: one letter per mix, shown or not.
    SetOrvIIILayerOutputEnableFromGUI(0, 3, 1);
    SetOrvIIILayerOutputEnableFromGUI(31, 3, 1);
    EXPECT_EQ(Text(3, 18, 0), "S" + std::string(30, 'D') + "S");

    // The mix parameters.
    EXPECT_EQ(Text(0, 113, 0.25f), "0.250");
    EXPECT_EQ(Text(0, 115, 0.125f), "12.5%");
    EXPECT_EQ(Text(0, 120, 1), "On");
    EXPECT_EQ(Text(0, 213, 0), "Off");
    EXPECT_EQ(Text(0, 112, 2), "N/A") << "no mix mode names without the mixes";
}

TEST_F(ParamText, ParametersWithoutARowAndMissingBuffersWriteNothing) {
    char text[256] = "as given";
    EXPECT_FALSE(GetOrvIIIStringForController(0, -1, 0, text));
    EXPECT_FALSE(GetOrvIIIStringForController(0, 100000, 0, text));
    EXPECT_STREQ(text, "as given");
    EXPECT_FALSE(GetOrvIIIStringForController(0, 16, 0, nullptr));
    EXPECT_FALSE(GetOrvIIIStringForCueEdit(0, 100000, 0, text));
}

TEST_F(ParamText, TheMovieInformationLine) {
    char text[256] = "";
    EXPECT_FALSE(GetGLMovieInfoString(0, text)) << "no movie open";
    EXPECT_FALSE(GetGLMovieInfoString(-1, text));
    EXPECT_FALSE(GetGLMovieInfoString(kMaxLayers, text));

    ONEGLMOVIE* m = GetGLMovie(0);
    ORV_MOVIE* const before = m->movie;
    m->movie = reinterpret_cast<ORV_MOVIE*>(m);  // any non-null handle: only its presence is read
    m->codecType = 0x61766331;                    // 'avc1'
    std::memset(m->imageDescription, 0, sizeof m->imageDescription);
    m->imageDescription[30] = 0x02;  // spatial quality 512: normal
    m->movieWidth = 640;
    m->movieHeight = 360;
    m->frameCount = 250;
    m->movieDuration = 10000;
    m->movieTime.scale = 1000;
    m->frameDuration = 40;
    EXPECT_TRUE(GetGLMovieInfoString(0, text));
    EXPECT_STREQ(text, "avc1(50%) 640x360 250f (10000 1000/40)");
    EXPECT_EQ(Text(0, 42, 0), "avc1(50%) 640x360 250f (10000 1000/40)");
    EXPECT_EQ(Text(0, 37, 0), "0-250");
    m->movie = before;
    m->frameCount = 0;
}

}  // namespace
