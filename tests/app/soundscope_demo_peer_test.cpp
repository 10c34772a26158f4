// The sound-visualiser plug-in in the shipped program on a copy of the demo folder: sox makes
// sine WAV files, the sound input plays one (ORVANETZ_SOUND_INPUT=file:), preset 1 puts the
// counting movie on layer 1 and the web server sets its geometry FX to one of the plug-in's
// effects; output 1's picture is read from the capture file. README.md describes the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_program.h"
#include "support/test_support.h"

namespace {

// Centre of the brightest columns (FX 221: one line per spectrum bin); -1 when no column stands
// out as a line at least 60 rows tall.
double BrightColumnCentre(const orvtest::CapturedPicture& p) {
    std::vector<long> sums(static_cast<size_t>(p.width), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) sums[static_cast<size_t>(x)] += p.at(x, y)[0];
    const long top = *std::max_element(sums.begin(), sums.end());
    if (top < 60 * 255) return -1;
    double weighted = 0, total = 0;
    for (int x = 0; x < p.width; ++x)
        if (sums[static_cast<size_t>(x)] > top / 2) {
            weighted += static_cast<double>(x) * static_cast<double>(sums[static_cast<size_t>(x)]);
            total += static_cast<double>(sums[static_cast<size_t>(x)]);
        }
    return weighted / total;
}

// Rows of the picture that a level bar (FX 228) fills across at least a third of the width.
int BarRows(const orvtest::CapturedPicture& p) {
    int rows = 0;
    for (int y = 0; y < p.height; ++y) {
        int lit = 0;
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            lit += (c[0] | c[1] | c[2]) != 0;
        }
        rows += lit > p.width / 3;
    }
    return rows;
}

// Runs the demo with `wav` as the sound input and, for each FX id, sets layer 1's geometry FX and
// measures the picture once it is steady (the same measure twice, half a second apart).
std::vector<double> Measure(const std::string& wav, const std::vector<int>& fxIds, std::string* log) {
    orvtest::DemoProgram demo;
    std::vector<double> results;
    if (!demo.StartCapturing({"ORVANETZ_SOUND_INPUT=file:" + wav, demo.WithoutHudArtwork()})) return results;
    if (!demo.WaitForOutput("Start-up finished in", 120)) {
        *log = demo.Output();
        return results;
    }
    const int port = demo.WaitForWebServer();
    orvtest::HttpGet(port, "/commands/?RunPreset=1");
    for (int fx : fxIds) {
        orvtest::HttpGet(port, "/setparam/?Layer/VisualFX/1=" + std::to_string(fx));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        double last = -2, value = -1;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const orvtest::CapturedPicture p = orvtest::ReadCapturedPicture(demo.capture());
            if (!p.valid()) continue;
            value = fx == 221 ? BrightColumnCentre(p) : static_cast<double>(BarRows(p));
            if (value > 0 && std::fabs(value - last) <= 1.0) break;
            last = value;
        }
        results.push_back(value);
    }
    *log = demo.Output();
    return results;
}

TEST(SoundscopeDemoPeer, SpectrumColumnsAndLevelBarsFollowTheSoundInput) {
    if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::TempDir dir;
    auto make = [&](const std::string& name, const std::string& frequency, const std::string& volume) {
        const std::string path = (dir.path() / name).string();
        EXPECT_EQ(orvtest::RunProgram({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", path, "synth", "60", "sine",
                                       frequency, "vol", volume},
                                      60),
                  0);
        return path;
    };
    const std::string s1k = make("s1k.wav", "1000", "0.5"), s2k = make("s2k.wav", "2000", "0.5"),
                      s3k = make("s3k.wav", "3000", "0.5"), quiet = make("s1k-quarter.wav", "1000", "0.25");

    std::string log;
    const std::vector<double> first = Measure(s1k, {221, 228}, &log);
    ASSERT_EQ(first.size(), 2u) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_NE(log.find("advanced sound init  TfI1  "), std::string::npos);
    const double c1 = first[0];
    const double c2 = Measure(s2k, {221}, &log).at(0);
    const double c3 = Measure(s3k, {221}, &log).at(0);
    ASSERT_GT(c1, 0) << "no bright column for 1 kHz: no sound reached the plug-in?\n"
                     << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    ASSERT_GT(c2, 0) << "no bright column for 2 kHz";
    ASSERT_GT(c3, 0) << "no bright column for 3 kHz";
    // 1, 2 and 3 kHz lie evenly spaced along the spectrum.
    EXPECT_GT(c2 - c1, 5.0);
    EXPECT_NEAR((c3 - c2) / (c2 - c1), 1.0, 0.03) << c1 << " " << c2 << " " << c3;

    // The level bar of the 0.5 sine is twice as high as that of the 0.25 one.
    const double half = first[1];
    const double quarter = Measure(quiet, {228}, &log).at(0);
    ASSERT_GT(quarter, 0) << "no level bar";
    EXPECT_NEAR(half / quarter, 2.0, 0.06) << half << " rows against " << quarter;
}

}  // namespace
