// The statistics pages' PDF reports read back with the poppler tools: the test report's three
// pages, the system profile's paging, footers, tails and capture pages, failures that leave no
// file; and the rounded rectangles the text boxes draw with.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/folders.h"
#include "hud/pages/performance_tests.h"
#include "hud/pages/stats_reports.h"
#include "hud/pages/stats_tabs.h"
#include "core/prefs.h"
#include "platform/machine/machine.h"
#include "support/settings_folder.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/GenDrawing.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

std::string Tool(const std::vector<std::string>& argv) {
    std::string out;
    orvtest::RunProgram(argv, 30, &out);
    return out;
}

class StatsReportsPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("pdfinfo") || !orvtest::HaveProgram("pdftotext"))
            GTEST_SKIP() << "needs pdfinfo and pdftotext (poppler-utils)";
        SetApplicationFolders(dir.path().string());
    }
    int Pages(const fs::path& pdf) {
        const std::string info = Tool({"pdfinfo", pdf.string()});
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    std::string Text(const fs::path& pdf, int first = 0, int last = 0) {
        std::vector<std::string> argv = {"pdftotext", "-layout"};
        if (first) argv.insert(argv.end(), {"-f", std::to_string(first), "-l", std::to_string(last)});
        argv.insert(argv.end(), {pdf.string(), "-"});
        return Tool(argv);
    }
    orvtest::TempDir dir;
};

// Three pages of 520 x 750 points whatever the records, each naming its sort order.
TEST_F(StatsReportsPeer, TestReportHasThreePagesOfItsSize) {
    TEST_REPORT_DATA data;
    data.layerCount = 1;
    data.testTypeName = "Layers Forwards - One File";
    for (int i = 0; i < 3; ++i) {
        ONE_FILE_STATS s;
        s.used = 1;
        s.layer = 1;
        s.fileOrder = static_cast<int16_t>(i);
        s.file = static_cast<int16_t>(i + 1);
        s.meanFrameTime = 5.0f + static_cast<float>(i);
        s.deviation = 1;
        s.codecName = "h264";
        std::snprintf(s.codecType, sizeof s.codecType, "avc1");
        data.records.push_back(s);
    }
    data.maxFileFolderIndex = 2;
    const fs::path pdf = dir.path() / "Test 20261215_1200.pdf";
    ASSERT_TRUE(WriteTestReportDocument(pdf.string(), data));
    EXPECT_EQ(Pages(pdf), 3);
    const std::string info = Tool({"pdfinfo", pdf.string()});
    EXPECT_NE(info.find("520 x 750 pts"), std::string::npos) << info;
    EXPECT_NE(Text(pdf, 1, 1).find("Page 1 - SORTED By File number"), std::string::npos) << Text(pdf, 1, 1);
    EXPECT_NE(Text(pdf, 3, 3).find("Page 3 - SORTED By layer performance"), std::string::npos);
    for (const char* row : {"001", "002", "003"}) EXPECT_NE(Text(pdf, 1, 1).find(row), std::string::npos) << Text(pdf, 1, 1);
    if (orvtest::HaveProgram("qpdf")) {
        EXPECT_NE(Tool({"qpdf", "--check", pdf.string()}).find("No syntax or stream encoding errors"), std::string::npos);
    }
    // A folder that cannot take the file: false and nothing left, no partial file either.
    const fs::path bad = dir.path() / "missing" / "Test.pdf";
    EXPECT_FALSE(WriteTestReportDocument(bad.string(), data));
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_FALSE(fs::exists(bad.string() + ".partial"));
}

// Pages by lines per page (670 / line height per column), the footers of each source's pages,
// the tail of a long log, one page per screen and the timing graph last.
TEST_F(StatsReportsPeer, ProfilePagesFootersTailsAndCaptures) {
    struct Case {
        int lines;
        int lineHeight, columns;
        long tail;
        int screens;
        int textPages;
    };
    const Case cases[] = {{0, 6, 1, 0, 0, 1}, {250, 6, 1, 0, 0, 3}, {250, 6, 3, 0, 2, 1}, {111, 6, 1, 0, 1, 2}};
    for (const Case& c : cases) {
        const fs::path source = dir.path() / "source.txt";
        {
            std::ofstream out(source);
            for (int i = 0; i < c.lines; ++i) out << "line " << i << "\n";
        }
        const fs::path pdf = dir.path() / "Profile.pdf";
        ASSERT_TRUE(WriteSystemProfileForTest(pdf.string(), source.string(), c.lineHeight, c.columns, c.tail, c.screens));
        const int total = c.textPages + c.screens + 1;
        EXPECT_EQ(Pages(pdf), total) << c.lines << " lines, " << c.screens << " screens";
        const std::string all = Text(pdf);
        for (int p = 1; p <= c.textPages; ++p)
            EXPECT_NE(all.find("override - " + std::to_string(p) + " of " + std::to_string(c.textPages)), std::string::npos)
                << c.lines << " page " << p;
        EXPECT_NE(all.find("Page 1 of " + std::to_string(total)), std::string::npos);
        for (int k = 1; k <= c.screens; ++k) EXPECT_NE(all.find("Screen " + std::to_string(k)), std::string::npos);
        EXPECT_NE(all.find("Performance graph - 1 of 1"), std::string::npos);
        if (c.lines == 250 && c.columns == 1) {
            EXPECT_NE(Text(pdf, 3, 3).find("line 249"), std::string::npos);
            EXPECT_EQ(Text(pdf, 3, 3).find("line 110 "), std::string::npos);
        }
    }
    // A 2 MB log shows only its last 50000 bytes.
    const fs::path big = dir.path() / "big.log";
    {
        std::ofstream out(big);
        for (int i = 0; out.tellp() < 2 * 1024 * 1024; ++i) out << "entry " << i << " ................................\n";
    }
    const fs::path pdf = dir.path() / "Tail.pdf";
    ASSERT_TRUE(WriteSystemProfileForTest(pdf.string(), big.string(), 6, 1, 50000, 0));
    const std::string text = Text(pdf);
    EXPECT_EQ(text.find("entry 1 "), std::string::npos);
    EXPECT_NE(text.find("entry "), std::string::npos);
    EXPECT_LE(Pages(pdf), 50000 / 40 / 111 + 3);
}

// The profile's "Hardware monitor" pages show what the Hardware tab's tool prints (the setting
// "hardwareMonitorTool"), and every page's header names the processor clock, or "unknown".
TEST_F(StatsReportsPeer, ProfileRunsTheHardwareTabsToolAndNamesTheClock) {
    orvtest::UseFreshSettingsFolder(dir.path());
    const fs::path tool = dir.path() / "my-sensors";
    std::ofstream(tool) << "#!/bin/sh\necho 'fan7-reading 2400 RPM'\n";
    fs::permissions(tool, fs::perms::owner_all);
    SaveCStringPreferences(kPrefsSettings, "hardwareMonitorTool", tool.string().c_str());
    EXPECT_EQ(HardwareMonitorTool(), tool.string());
    const fs::path pdf = dir.path() / "Profile.pdf";
    ASSERT_TRUE(WriteSystemProfile(pdf.string()));
    const std::string text = Text(pdf);
    EXPECT_NE(text.find("fan7-reading 2400 RPM"), std::string::npos);
    EXPECT_NE(text.find("Hardware monitor - 1 of 1"), std::string::npos);
    EXPECT_EQ(text.find("sensors is not available"), std::string::npos);
    const double mhz = platform::machine::ProcessorClockMHz();
    EXPECT_NE(text.find(platform::machine::ProcessorClockText(mhz)), std::string::npos);
    EXPECT_EQ(text.find(" 0Mhz"), std::string::npos);
}

// The reports are written on the stats worker while the main thread draws the windows: the
// worker's pages never become, or replace, the windows' current port (the two threads drawing
// through one port ended the program on "Make Profile").
TEST_F(StatsReportsPeer, AReportWrittenOnAWorkerLeavesTheWindowsPortAlone) {
    const fs::path source = dir.path() / "source.txt";
    std::ofstream(source) << "one line\n";
    platform::Port windows(16, 16);
    platform::SetCurrentPort(&windows);
    const fs::path pdf = dir.path() / "Profile.pdf";
    bool written = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        written = WriteSystemProfileForTest(pdf.string(), source.string(), 6, 1, 0, 0);
        done = true;
    });
    // What the main thread would draw with, all the while the worker writes.
    long elsewhere = 0;
    while (!done) elsewhere += platform::CurrentPort() != &windows ? 1 : 0;
    worker.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(elsewhere, 0) << "reads of the windows' port that found a page of the report";
    EXPECT_EQ(platform::CurrentPort(), &windows);
    EXPECT_EQ(Pages(pdf), 2);
    platform::SetCurrentPort(nullptr);
}

// Rounded rectangles: square corners for an oval of 0, the corners left clear otherwise, and the
// path beginning in the middle of the right edge.
TEST(RoundedRects, CornersAndPathStart) {
    platform::Port port(120, 80);
    cairo_t* cr = port.BeginVector();
    platform::draw::SetSourceRGBA(cr, 0, 0, 0, 1);
    fillRoundedRect(cr, CGRect{10, 10, 100, 60}, 20, 10);
    port.EndVector();
    EXPECT_EQ(port.PixelAt(11, 11), 0xFFFFFFu);   // a corner pixel stays clear
    EXPECT_EQ(port.PixelAt(108, 68), 0xFFFFFFu);
    EXPECT_EQ(port.PixelAt(60, 40), 0x000000u);   // the middle is filled
    EXPECT_EQ(port.PixelAt(60, 11), 0x000000u);   // so is the middle of an edge
    cr = port.BeginVector();
    platform::draw::SetSourceRGBA(cr, 1, 0, 0, 1);
    fillRoundedRect(cr, CGRect{10, 10, 100, 60}, 0, 10);
    port.EndVector();
    EXPECT_EQ(port.PixelAt(10, 10), 0xFF0000u);   // oval width 0: square corners
    cr = port.BeginVector();
    addRoundedRectToPath(cr, CGRect{10, 10, 100, 60}, 20, 10);
    double x = 0, y = 0;
    ASSERT_TRUE(platform::draw::CurrentPoint(cr, &x, &y));
    EXPECT_NEAR(x, 110, 1e-6);
    EXPECT_NEAR(y, 40, 1e-6);
    port.EndVector();
    EXPECT_EQ(DrawPDFFromID(12345, nullptr, 1, 0), 0);
}

}  // namespace
