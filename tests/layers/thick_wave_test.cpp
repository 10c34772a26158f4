// The thick wave's strip and the strict UTF-8 decoder, the latter also against Python's strict
// decoder on 100,000 random texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "layers/thick_wave.h"
#include "support/test_support.h"

namespace {

using namespace orv;

TEST(ThickWave, StripOfAKnownWave) {
    // Samples 0, 1, 1 four floats apart: a rise and a flat part, 0.5 units a step.
    const float samples[9] = {0, 9, 9, 9, 1, 9, 9, 9, 1};
    // The count is of segments: two segments read three samples, at indexes 0, 4 and 8. The 9s
    // between them would show up in the result if the stride were ignored. The first x is -1 and
    // the values are scaled by 0.5.
    const auto v = ThickWaveVertices(samples, 2, 4, -1, 0.5f, 0, 0.5f, 10);
    // Four vertices per segment, a pair at each end.
    ASSERT_EQ(v.size(), 8u);
    const float k = 0.2f / std::sqrt(2.0f);  // thickness 10 x 0.02 along the rise's unit normal
    // The joint at (-0.5, 0.5) appears twice, first with the rise's normal and then with the flat
    // part's, because segments do not share vertices. On the flat part the normal is vertical, so
    // the pair is 0.5 - 0.2 and 0.5 + 0.2.
    const float expected[8][2] = {{-1 + k, -k}, {-1 - k, k}, {-0.5f + k, 0.5f - k}, {-0.5f - k, 0.5f + k},
                                  {-0.5f, 0.3f}, {-0.5f, 0.7f}, {0, 0.3f},           {0, 0.7f}};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(v[i][0], expected[i][0], 1e-6) << i;
        EXPECT_NEAR(v[i][1], expected[i][1], 1e-6) << i;
    }
    // Thickness 0: a strip of no width; dx 0: vertical segments' normals along x.
    for (const auto& p : ThickWaveVertices(samples, 2, 4, 0, 0.5f, 0, 1, 0)) EXPECT_NEAR(p[1], p[0] == 0 ? 0 : 1, 1e-6);
    // Thickness 50 x 0.02 gives an offset of 1, and with dx 0 it lies wholly along x, so the first
    // vertex moves from (0, 0) to (1, 0).
    const auto vertical = ThickWaveVertices(samples, 1, 4, 0, 0, 0, 1, 50);
    EXPECT_NEAR(vertical[0][0], 1.0f, 1e-6);
    EXPECT_NEAR(vertical[0][1], 0.0f, 1e-6);
    EXPECT_TRUE(ThickWaveVertices(nullptr, 3, 1, 0, 1, 0, 1, 1).empty());

    float zero[3] = {0, 0, 0}, v34[3] = {3, 4, 0};
    // A zero vector has no direction and must stay zero instead of being divided by its length;
    // {3, 4, 0} has length 5.
    ReduceToUnit(zero);
    ReduceToUnit(v34);
    EXPECT_EQ(zero[0] + zero[1] + zero[2], 0.0f);
    EXPECT_FLOAT_EQ(v34[0], 0.6f);
    EXPECT_FLOAT_EQ(v34[1], 0.8f);
}

TEST(Utf8Decoder, ListedCases) {
    struct Case {
        const char* text;
        int32_t code;  // -1: ill-formed
        int length;
    };
    // The ill-formed cases in order: overlong forms (C0 80, E0 80 80), the surrogate U+D800,
    // 0x110000 just past the last code point, a continuation byte on its own, a character cut
    // short, a lead byte that UTF-8 does not use, and a lead byte followed by a letter.
    for (const Case& c : {Case{"A", 65, 1}, Case{"\xC3\xA9", 233, 2}, Case{"\xE2\x82\xAC", 8364, 3}, Case{"\xF0\x9F\x98\x80", 128512, 4},
                          Case{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4}, Case{"\xC0\x80", -1, 0}, Case{"\xE0\x80\x80", -1, 0},
                          Case{"\xED\xA0\x80", -1, 0}, Case{"\xF4\x90\x80\x80", -1, 0}, Case{"\x80", -1, 0}, Case{"\xE2\x82", -1, 0},
                          Case{"\xF5\x80\x80\x80", -1, 0}, Case{"\xC3" "A", -1, 0}}) {
        int32_t code = -7;
        // On success the result points just past the character, so it can be fed straight back in;
        // on ill-formed input it is null.
        const char* next = utf8_iterate(c.text, &code);
        if (c.code < 0) {
            EXPECT_EQ(next, nullptr) << c.text;
        } else {
            EXPECT_EQ(next, c.text + c.length) << c.text;
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
    int32_t untouched = 5;
    const char* end = "";
    // At the terminator the pointer does not move and no code is written, so a decoding loop must
    // test for the end itself or it would never finish.
    EXPECT_EQ(utf8_iterate(end, &untouched), end);
    EXPECT_EQ(untouched, 5);
    struct First {
        int byte, length;
    };
    // Zero marks bytes that cannot start a character: continuation bytes, 0xC1, which could only
    // start an overlong form, and 0xF5 upwards.
    for (const First& f : {First{0x00, 1}, First{0x7F, 1}, First{0x80, 0}, First{0xBF, 0}, First{0xC1, 0}, First{0xC2, 2},
                           First{0xDF, 2}, First{0xE0, 3}, First{0xEF, 3}, First{0xF0, 4}, First{0xF4, 4}, First{0xF5, 0}, First{0xFF, 0}})
        EXPECT_EQ(utf8_check_first(static_cast<uint8_t>(f.byte)), f.length) << std::hex << f.byte;
}

// Random texts biased towards UTF-8's shapes (lead bytes followed by continuation bytes, the
// edges of every range), decoded by ours and by Python's strict decoder.
TEST(Utf8DecoderPeer, AgreesWithPythonOnRandomTexts) {
    // The fixed seed makes a failing text come back on the next run.
    std::mt19937 rng(20261214);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static constexpr int kEdges[] = {0x01, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                     0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::vector<std::string> texts;
    for (int n = 0; n < 100000; ++n) {
        std::string s;
        const int chars = pick(1, 6);
        for (int c = 0; c < chars; ++c) {
            // Out of ten characters about three are a lone edge byte, one is a random byte and six
            // are shaped like a multi-byte sequence.
            const int kind = pick(0, 9);
            if (kind < 3) {
                s += static_cast<char>(kEdges[pick(0, 19)]);
            } else if (kind < 4) {
                // Zero is left out here and in the other picks: our loop stops at a NUL, while
                // Python would decode on past it.
                s += static_cast<char>(pick(1, 255));
            } else {
                const int length = pick(2, 4);
                static constexpr int kLeads[5][2] = {{0, 0}, {0, 0}, {0xC0, 0xDF}, {0xE0, 0xEF}, {0xF0, 0xF7}};
                // The table is indexed by sequence length, so its first two rows are fillers. The
                // ranges deliberately include leads that are not allowed, such as 0xC0 and 0xF7.
                s += static_cast<char>(pick(kLeads[length][0], kLeads[length][1]));
                // One sequence in sixteen is a byte short, and below one following byte in eight
                // may have any value but zero.
                const int follow = length - 1 - (pick(0, 15) == 0 ? 1 : 0);
                for (int f = 0; f < follow; ++f) s += static_cast<char>(pick(0, 7) == 0 ? pick(1, 255) : pick(0x80, 0xBF));
            }
        }
        texts.push_back(s);
    }
    orvtest::TempDir dir;
    const auto input = dir.path() / "texts.hex", output = dir.path() / "decoded.txt";
    {
        // Hex keeps each text on one line even if it contains a newline byte. The enclosing block
        // closes the file before Python opens it.
        std::ofstream f(input);
        for (const auto& s : texts) {
            for (unsigned char c : s) f << std::hex << (c >> 4) << (c & 15);
            f << "\n";
        }
    }
    const std::string script =
        "import sys\n"
        "out = open(sys.argv[2], 'w')\n"
        "for line in open(sys.argv[1]):\n"
        "    try:\n"
        "        t = bytes.fromhex(line.strip()).decode('utf-8', 'strict')\n"
        "        out.write(' '.join(str(ord(c)) for c in t) + '\\n')\n"
        "    except UnicodeDecodeError:\n"
        "        out.write('ERR\\n')\n";
    const auto scriptPath = dir.path() / "decode.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is run.
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 '" + scriptPath.string() + "' '" + input.string() + "' '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    std::string expected;
    size_t valid = 0;
    for (const auto& s : texts) {
        ASSERT_TRUE(std::getline(in, expected));
        std::string ours;
        const char* p = s.c_str();
        while (p && *p) {
            int32_t code = 0;
            p = utf8_iterate(p, &code);
            if (p) ours += (ours.empty() ? "" : " ") + std::to_string(code);
        }
        // One bad sequence discards everything decoded before it, as the strict decoder raises an
        // error for the whole text.
        if (!p) ours = "ERR";
        else ++valid;
        ASSERT_EQ(ours, expected) << "text of " << s.size() << " bytes, first " << static_cast<int>(static_cast<uint8_t>(s[0]));
    }
    // Guards the generator: if nearly all texts were ill-formed, the two sides would agree on
    // errors and prove little.
    EXPECT_GT(valid, 10000u) << "a fair share of the texts are well formed";
}

}  // namespace
