// Program texts generated from designs, compared byte for byte where the whole text matters and
// block by block elsewhere; the token substitution and the length limit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "colourfx/designs.h"

namespace {

using namespace orv;

// Makes a kind code from its four characters; the array of five also counts the closing zero, so a
// text of another length does not compile.
constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }

// A number as the substitution leaves it: digits, then blanks to the token's width.
std::string Pad(const std::string& digits, size_t width) { return digits + std::string(width - digits.size(), ' '); }

// The constants from here to kEnd are pieces of the generated text, in the order in which a full
// program holds them, with the effect blocks between kSample and kMixEnd. They are compared byte
// for byte, so tabs, blanks and line ends count.
const std::string kHead =
    "!!ARBfp1.0\n"
    "PARAM\tluminance_Conversion = { 0.3086, 0.6094, 0.0820, 1.0 };\n";
const std::string kHalf = "PARAM\tonehalf = { 0.5, 0.7071, 2.0, 1.4142 };\n";
const std::string kTemps =
    "TEMP\tinput;\nTEMP\toutput;\nTEMP\ttemp0,temp1;\nTEMP\tTexture0_coords;\nTEMP\ttempTexture0_coords;\n"
    "TEMP\tcrop0, text0InsideOutsideSwitch;\n";
const std::string kTexTemp = "TEMP\ttexture0_RECT, texture0_RECT_input;\n";
const std::string kCoords = "MOV\tTexture0_coords, fragment.texcoord[ 0 ];\n";
// Reads the texel into a register of its own, which the closing mix uses as the untouched picture.
const std::string kSampleIn = "TEX\ttexture0_RECT_input, Texture0_coords, texture[ 0 ], RECT;\n";
const std::string kSample =
    "TEX\ttexture0_RECT, Texture0_coords, texture[ 0 ], RECT;\nMOV\tinput, texture0_RECT;\nMOV\toutput, input;\n";
// LRP gives x * output + (1 - x) * untouched texel, with x from local 9: 1 shows the effect alone
// and 0 the layer as it was.
const std::string kMixEnd = "LRP\toutput, program.local[ " + Pad("9", 33) + " ].x, output, texture0_RECT_input;\n";
const std::string kEnd = "MUL\toutput, output, fragment.color;\n#\tOUTPUT\nMOV\tresult.color, output;\nEND\n";

// Works on design 0 of the process-wide designs, reset before and after each test so that no
// switch or kind is carried over.
class ColourFXDesignProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgrammableShaders();
        d = GetProgrammableShaderInfo(0);
    }
    void TearDown() override { ResetProgrammableShaders(); }
    // Runs the steps in the order that the text needs: the switches, the numbers of the locals,
    // then the text that uses both. `expectFits` says whether the text should fit the buffer; a
    // refused one comes back empty.
    std::string Generate(bool expectFits = true) {
        SetupShaderDisplayMasterEnables(d);
        AssignSubShaderResources(d);
        // 64 characters longer than the generator may use and filled with '#', so a write past the
        // limit changes one of them.
        std::array<char, kProgramTextSize + 64> text;
        text.fill('#');
        EXPECT_EQ(GenerateShaderString(d, text.data()), expectFits);
        // Nothing is written past the design's buffer.
        for (size_t i = kProgramTextSize; i < text.size(); ++i) EXPECT_EQ(text[i], '#');
        return text.data();
    }
    // Keys count from 5000, so the key minus 5000 is the index of the parameter. For the
    // coordinate stages the switch alone brings in the block, which is why the value may stay 0.
    void On(int32_t key, int32_t controllerValue = 0) {
        d->globalParams[static_cast<size_t>(key - 5000)].enableFlags = 1;
        d->globalParams[static_cast<size_t>(key - 5000)].controllerValue = controllerValue;
    }
    // Points into the library's own array, so the test does not own it, and it can still be used
    // after a reset.
    PROGRAMMABLE_SHADER_INFO* d = nullptr;
};

TEST_F(ColourFXDesignProgram, EmptyDesignDrawsTheFragmentColour) {
    // With no effect nothing reads the layer, so the sampling, the mix and the closing multiply
    // are all absent.
    EXPECT_EQ(Generate(), kHead + kHalf + kTemps + "#\tBODY no body text\nMOV\tresult.color, fragment.color;\nEND\n");
}

TEST_F(ColourFXDesignProgram, RGBAMixAlone) {
    d->subShaders[0].kind = K("dRGB");
    // The first local of the stack is 11. A block reads `input`, writes `output` and copies it
    // back to `input`, so the block after it goes on from its result.
    EXPECT_EQ(Generate(), kHead + kHalf + kTemps + kTexTemp + kCoords + kSampleIn + kSample +
                              "#\tBODY - RGB\nMUL\toutput, input, program.local[ " + Pad("11", 23) + " ];\n" +
                              "MOV\tinput, output;\n" + kMixEnd + kEnd);
}

TEST_F(ColourFXDesignProgram, RepeatedKindsAndTheirNumbers) {
    // Two box blurs: the second is suppressed and takes no locals; two RGBA mixes both write.
    d->subShaders[0].kind = K("blUR");
    d->subShaders[1].kind = K("blUR");
    d->subShaders[2].kind = K("dRGB");
    d->subShaders[3].kind = K("dRGB");
    const std::string text = Generate();
    // The flag has to be set by the steps before the text is written, as it also decides how the
    // locals are shared out.
    EXPECT_EQ(d->subShaders[1].flags & kSlotSuppressed, kSlotSuppressed);
    size_t count = 0;
    for (size_t at = text.find("#\tBODY - blur box"); at != std::string::npos; at = text.find("#\tBODY - blur box", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    // The first and the last find meet, so the name is declared no more than once; an ARB program
    // that declares a name twice does not load.
    EXPECT_EQ(text.find("PARAM\tfilter_row1"), text.rfind("PARAM\tfilter_row1"));
    // Locals start at 11 and the first blur takes 11 and 12. The suppressed one takes none, so the
    // two mixes get 13 and 14.
    EXPECT_EQ(d->subShaders[2].firstLocal, 13);
    EXPECT_NE(text.find("program.local[ " + Pad("13", 23) + " ]"), std::string::npos);
    EXPECT_NE(text.find("program.local[ " + Pad("14", 23) + " ]"), std::string::npos);
    EXPECT_NE(text.find("PARAM\tone = { 1.0, 1.0, 1.0, 0.0 };\n"), std::string::npos);
    // No token is left, however often it was used.
    EXPECT_EQ(text.find('<'), std::string::npos);
    EXPECT_EQ(text.find("kLOCAL"), std::string::npos);
}

// A blur alone still samples the layer: its text declares and loads what it reads.
TEST_F(ColourFXDesignProgram, BlurAloneSamplesTheLayer) {
    d->subShaders[0].kind = K("blr2");
    const std::string text = Generate();
    EXPECT_NE(text.find(kTexTemp + kCoords + kSampleIn + kSample + "#\tBODY - blur linear"), std::string::npos);
}

TEST_F(ColourFXDesignProgram, ChannelSwapLines) {
    // This kind keeps its channel sources in parameters 4 to 7, and a source that is none or
    // unknown adds no line. Such a channel keeps the sampled texel, since the sampling ends by
    // copying `input` to `output`.
    d->subShaders[0].kind = K("rdAL");
    d->subShaders[0].params[4].controllerValue = 1003;  // red from green
    d->subShaders[0].params[5].controllerValue = 0;     // none: nothing
    // This source is an inverted one: blue becomes 1 - red, so the line is a SUB and not a MOV.
    d->subShaders[0].params[6].controllerValue = 1006;
    d->subShaders[0].params[7].controllerValue = 77;    // no row: nothing
    const std::string text = Generate();
    EXPECT_NE(text.find(kSample + "#\tBODY channel swap\nMOV\toutput.r, input.g;\nSUB\toutput.b, 1, input.r;\n"
                                  "MOV\tinput, output;\n" + kMixEnd),
              std::string::npos)
        << text;
}

TEST_F(ColourFXDesignProgram, CoordinateStagesFollowTheirSwitches) {
    d->subShaders[0].kind = K("iRGB");
    On(kGlobalXTile, 1000);
    std::string text = Generate();
    EXPECT_NE(text.find("#\tTILE_TEXTURE_COORDS\n"), std::string::npos);
    for (const char* absent : {"#MODIFY_TEXTURE_COORDS", "#\tCROP_TEXTURE_COORDS", "#\tROLLSHIFT", "#\tROTATE", "#\tQUANTISE"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    // Turns the tile switch off again; without this the last check of this part, that no tile
    // block is there, would fail.
    ResetProgrammableShaders();
    d->subShaders[0].kind = K("iRGB");
    On(kGlobalXShift, 100);
    text = Generate();
    const size_t modify = text.find("#MODIFY_TEXTURE_COORDS - shift zoom\n");
    // Two blocks share the heading, so the search includes the first instruction. The one with SLT
    // has to come after the untouched sample, the one with SUB before the multiply by the fragment
    // colour.
    const size_t cropIn = text.find("#\tCROP_TEXTURE_COORDS\nSLT");
    const size_t cropOut = text.find("#\tCROP_TEXTURE_COORDS\nSUB");
    ASSERT_NE(modify, std::string::npos);
    ASSERT_NE(cropIn, std::string::npos);
    ASSERT_NE(cropOut, std::string::npos);
    EXPECT_LT(modify, text.find(kSampleIn));
    EXPECT_GT(cropIn, text.find(kSampleIn));
    EXPECT_LT(cropOut, text.find("MUL\toutput, output, fragment.color;"));
    EXPECT_EQ(text.find("#\tTILE"), std::string::npos);

    // Every stage at once, in its order.
    for (int32_t key : {kGlobalXZoom, kGlobalYRoll, kGlobalRotateSwirl, kGlobalYQuantise, kGlobalYTile}) On(key);
    // The x shift from above is still on, so together with the five keys just set each coordinate
    // stage has a switch.
    text = Generate();
    size_t last = 0;
    // The stages must come in this order, each heading beyond the one before. The comma in the
    // last entry matters: it finds the sample that feeds the effects and passes over
    // texture0_RECT_input, which is read earlier.
    for (const char* stage : {"#MODIFY", "#\tTILE", "#\tROLLSHIFT", "#\tROTATE", "#\tQUANTISE", "TEX\ttexture0_RECT,"}) {
        const size_t at = text.find(stage);
        ASSERT_NE(at, std::string::npos) << stage;
        EXPECT_GT(at, last) << stage;
        last = at;
    }
    EXPECT_EQ(text.find("kLOCAL"), std::string::npos);
}

TEST_F(ColourFXDesignProgram, MixModeEndsTheBody) {
    d->subShaders[0].kind = K("cbAL");
    // Mode 4 computes 1 - (1 - output) * (1 - untouched texel): two halves give 1 - 0.5 * 0.5 =
    // 0.75. It then sets alpha to 1, and the plain mix still follows.
    On(kGlobalMixMode, 4);
    EXPECT_NE(Generate().find("MOV\tinput, output;\nSUB\ttemp0, 1.0, output;\nSUB\ttemp1, 1.0, texture0_RECT_input;\n"
                              "MUL\ttemp0, temp0, temp1;\nSUB\toutput, 1.0, temp0;\nMOV\toutput.a, 1.0;\n" + kMixEnd + kEnd),
              std::string::npos);
    // Off, or a value no row has: the plain mix.
    d->globalParams[kGlobalMixMode - 5000].controllerValue = 12;
    EXPECT_NE(Generate().find("MOV\tinput, output;\n" + kMixEnd + kEnd), std::string::npos);
}

TEST_F(ColourFXDesignProgram, TooLongAChainIsRefused) {
    for (auto& s : d->subShaders) s.kind = K("kyLM");
    // A text that does not fit leaves an empty string and not a cut one, so half a program can't
    // reach GL.
    EXPECT_EQ(Generate(false), "");
    // Drawn as an empty design instead, text generated once per context.
    const char* text = nullptr;
    // The first argument is the context's slot and the second the design; handing out a text sets
    // programBuilt for that slot.
    GetShaderStringAndTypeForProgrammableColourFX(2, 0, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("MOV\tresult.color, fragment.color;"), std::string::npos);
    EXPECT_EQ(d->programBuilt[2], 1);
    // Cleared so that the pointer from the first call can't pass for a new one. With programBuilt
    // set, the second call leaves it alone.
    text = nullptr;
    GetShaderStringAndTypeForProgrammableColourFX(2, 0, &text);
    EXPECT_EQ(text, nullptr);
    // Slot 5 and design 50 are the first ones outside 0..4 and 0..49, and both leave the pointer
    // null.
    GetShaderStringAndTypeForProgrammableColourFX(5, 0, &text);
    GetShaderStringAndTypeForProgrammableColourFX(0, 50, &text);
    EXPECT_EQ(text, nullptr);
}

TEST_F(ColourFXDesignProgram, SubstitutionKeepsTheLayout) {
    char text[] = "a <t> b <t> c <t><t><t><t><t><t><t><t><t><t> <u>";
    // A number takes exactly the width of its token: 7 becomes "7" and two blanks in place of
    // "<t>", and 12345 is cut to "123" for "<u>". A token must therefore be as wide as the largest
    // number it can stand for. In return the text keeps its length and can be changed in place.
    const SUBST_TOKEN tokens[] = {{"<t>", 7}, {"<u>", 12345}};
    const size_t before = std::strlen(text);
    SubstituteStrings(tokens, 2, text);
    EXPECT_EQ(std::strlen(text), before);
    EXPECT_STREQ(text, "a 7   b 7   c 7  7  7  7  7  7  7  7  7  7   123");
}

// The loaded text: runs of whole-colour scalings become one scaling by a fold local; the mix with
// the untouched texel goes while "FXmix" is off; everything else is the generated text.
TEST_F(ColourFXDesignProgram, TightenedTextFoldsScalingsAndDropsTheFixedMix) {
    // The two lines that a fold leaves behind. Its number is written without the padding that the
    // generated numbers have, which keeps the two apart in a search.
    auto scaling = [](int local) {
        return "MUL\toutput, input, program.local[ " + std::to_string(local) + " ];\nMOV\tinput, output;\n";
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> kinds;
        std::vector<std::vector<int32_t>> folds;  // from local 71 on
    };
    // Each of these kinds takes one local, counted from 11, and an empty slot takes none. In "two
    // runs" the saturation holds 13, so the runs are 11, 12 and 14, 15. Gamma ends a run, and so
    // does an invert: 1 - 0.5x is not 0.5(1 - x), so scalings can't be moved across it.
    const Case cases[] = {
        {"mix, balance, gamma", {K("dRGB"), K("cbAL"), K("gCol")}, {{11, 12}}},
        {"three in a row", {K("dRGB"), K("cbAL"), K("dRGB")}, {{11, 12, 13}}},
        {"broken by an invert", {K("dRGB"), K("iRGB"), K("dRGB")}, {}},
        {"a gap of an empty slot", {K("dRGB"), 0, K("cbAL")}, {{11, 12}}},
        {"two runs", {K("cbAL"), K("dRGB"), K("Satr"), K("dRGB"), K("dRGB")}, {{11, 12}, {14, 15}}},
        {"alone", {K("dRGB")}, {}},
    };
    for (const Case& c : cases) {
        ResetProgrammableShaders();
        for (size_t k = 0; k < c.kinds.size(); ++k) d->subShaders[k].kind = c.kinds[k];
        const std::string text = Generate();
        std::vector<DESIGN_LOCAL_FOLD> folds;
        const std::string tight = TightenDesignProgram(d, text.c_str(), &folds);
        // The loop below reads both lists by the same index, so their lengths must agree first.
        ASSERT_EQ(folds.size(), c.folds.size()) << c.what;
        for (size_t f = 0; f < folds.size(); ++f) {
            // Folds are numbered upwards from kFirstFoldLocal in the order of their runs.
            // `factors` tells the caller which locals to multiply to fill the fold's own.
            EXPECT_EQ(folds[f].local, kFirstFoldLocal + static_cast<int32_t>(f)) << c.what;
            EXPECT_EQ(folds[f].factors, c.folds[f]) << c.what;
            EXPECT_NE(tight.find(scaling(folds[f].local)), std::string::npos) << c.what;
            // The folded steps are gone, the run's first is replaced.
            for (int32_t l : folds[f].factors)
                EXPECT_EQ(tight.find("program.local[ " + Pad(std::to_string(l), 23) + " ];"), std::string::npos) << c.what;
        }
        EXPECT_EQ(tight.find(kMixEnd), std::string::npos) << c.what;
        EXPECT_EQ(tight.substr(tight.size() - kEnd.size()), kEnd) << c.what;
        if (c.folds.empty()) {
            // With nothing to fold, the generated text less its mix line must be left, byte for
            // byte.
            std::string expected = text;
            expected.erase(expected.find(kMixEnd), kMixEnd.size());
            EXPECT_EQ(tight, expected) << c.what;
        }
    }
    // "FXmix" switched on (whatever its value) keeps the mix; the other texts are untouched.
    ResetProgrammableShaders();
    d->subShaders[0].kind = K("dRGB");
    d->subShaders[1].kind = K("cbAL");
    On(kGlobalFXMix, 50);
    std::vector<DESIGN_LOCAL_FOLD> folds;
    const std::string tight = TightenDesignProgram(d, Generate().c_str(), &folds);
    EXPECT_NE(tight.find(kMixEnd + kEnd), std::string::npos);
    // The heading of the colour balance stays although its two lines went into the fold above it,
    // so the mix follows the heading directly.
    EXPECT_NE(tight.find("#\tBODY - RGB\n" + scaling(kFirstFoldLocal) + "#\tBODY - colour balance\n" + kMixEnd + kEnd),
              std::string::npos)
        << tight;
    // No folds asked for: nothing folded.
    EXPECT_EQ(TightenDesignProgram(d, Generate().c_str(), nullptr).find(scaling(kFirstFoldLocal)), std::string::npos);
}

}  // namespace
