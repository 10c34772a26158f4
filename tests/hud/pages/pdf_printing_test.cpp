// The reports' PDF printing read back into pixels: the test report's pages drawn over their
// template (and without one), the print loop's page range and failures, and the PDF documents
// drawn by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "hud/pages/pdf_printing.h"
#include "hud/pages/performance_tests.h"
#include "hud/pages/stats_reports.h"
#include "platform/pdf/pdf.h"
#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A one-page PDF of width x height points, drawn with Cairo (origin top-left).
template <typename Draw>
void WritePdf(const fs::path& path, double width, double height, Draw draw) {
    std::string error;
    auto doc = platform::pdf::PdfDocument::Create(path.string(), width, height, "t", &error);
    ASSERT_TRUE(doc) << error;
    cairo_t* cr = doc->PagePort()->BeginVector();
    draw(cr);
    doc->PagePort()->EndVector();
    ASSERT_TRUE(doc->Finish(&error)) << error;
}

// Page 1 of a PDF read back into a port of its size in points, one pixel a point.
std::unique_ptr<platform::Port> Render(const fs::path& pdf) {
    std::string error;
    auto file = platform::pdf::PdfFile::Open(pdf.string(), &error);
    EXPECT_TRUE(file) << error;
    if (!file) return nullptr;
    const platform::pdf::PdfBox box = file->PageBox(1);
    auto port = std::make_unique<platform::Port>(static_cast<int>(box.width), static_cast<int>(box.height));
    EXPECT_TRUE(file->DrawFirstPage(port.get(), box, 1, 1, 0));
    return port;
}

// Near a colour: anti-aliased edges aside, the middle of a line or a bar keeps its colour.
bool Near(uint32_t a, uint32_t b) {
    auto d = [](uint32_t x, uint32_t y, int s) { return std::abs(static_cast<int>((x >> s) & 0xFF) - static_cast<int>((y >> s) & 0xFF)); };
    return d(a, b, 16) < 40 && d(a, b, 8) < 40 && d(a, b, 0) < 40;
}

// One file on layer 1 measured at 20 ms (deviation 2 ms): its bar spans x 259.2 .. 268.8 of the
// page, y 75 .. 79 upward (the port's rows 671 .. 675).
TEST_REPORT_DATA OneMeasuredFile() {
    TEST_REPORT_DATA data;
    data.layerCount = 1;
    data.testTypeName = "Layers Forwards - One File";
    ONE_FILE_STATS s;
    s.used = 1;
    s.layer = 1;
    s.fileOrder = 0;
    s.file = 1;
    s.meanFrameTime = 20;
    s.deviation = 2;
    s.codecName = "h264";
    data.records.push_back(s);
    data.maxFileFolderIndex = 0;
    return data;
}

class PdfPrinting : public ::testing::Test {
protected:
    void SetUp() override { SetApplicationFolders(dir.path().string()); }
    orvtest::TempDir dir;
};

// The template's page 1 lies under each page at scale 1, in the page's own space: a red line at
// 20 ms (x 264) shows above and below the file's bar, and the bar is drawn over it. Without a
// template (missing, or one without pages) the same pages show the graphs alone.
TEST_F(PdfPrinting, TestPagesDrawTheirGraphsOverTheTemplate) {
    const fs::path withLine = dir.path() / "template.pdf";
    WritePdf(withLine, 520, 750, [](cairo_t* cr) {
        platform::draw::SetSourceRGBA(cr, 1, 0, 0, 1);
        platform::draw::Rectangle(cr, 263, 750 - 700, 2, 700 - 72);  // x 264, from y 72 up to 700
        platform::draw::Fill(cr);
    });
    // A PDF whose page tree is empty.
    const fs::path noPages = dir.path() / "empty.pdf";
    {
        std::ofstream out(noPages, std::ios::binary);
        const std::string objs[] = {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                                    "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"};
        std::string body = "%PDF-1.4\n";
        std::vector<size_t> offsets;
        for (const std::string& o : objs) offsets.push_back(body.size()), body += o;
        const size_t xref = body.size();
        body += "xref\n0 3\n0000000000 65535 f \n";
        for (size_t o : offsets) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
            body += line;
        }
        body += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        out << body;
    }
    struct Case {
        const char* name;
        fs::path templatePath;
        std::vector<int32_t> statuses;  // what making the document may answer
        bool line;
    };
    const Case cases[] = {
        {"template", withLine, {0}, true},
        {"missing", dir.path() / "nowhere.pdf", {kPrintTemplateMissing}, false},
        // poppler reads an empty page tree as a document of no pages, or not at all.
        {"no pages", noPages, {0, kPrintTemplateUnreadable}, false},
    };
    const TEST_REPORT_DATA data = OneMeasuredFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PDF_PRINT_DOCUMENT> doc;
        const int32_t status = MakeTestDocument(c.templatePath.string(), &doc);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end()) << status;
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->templateDoc != nullptr, c.line);
        doc->records = &data;
        const fs::path out = dir.path() / (std::string("Test ") + c.name + ".pdf");
        ASSERT_EQ(MyMakePDFDocument("Tests", doc.get(), out.string()), 0);
        std::string error;
        auto read = platform::pdf::PdfFile::Open(out.string(), &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->PageCount(), 3);
        auto page = Render(out);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->Width(), 520);
        ASSERT_EQ(page->Height(), 750);
        // The template's line away from the bar (y 400 and 690 upward).
        EXPECT_EQ(Near(page->PixelAt(264, 750 - 400), kRed), c.line) << std::hex << page->PixelAt(264, 350);
        EXPECT_EQ(Near(page->PixelAt(264, 750 - 690), kRed), c.line);
        // The bar, over the line where they cross, and beside it.
        for (int x : {261, 264, 267}) {
            const uint32_t bar = page->PixelAt(x, 750 - 77);
            // The bars are filled at half strength: over white they are pale, never white.
            EXPECT_NE(bar, kWhite) << x << " " << std::hex << bar;
            EXPECT_FALSE(Near(bar, kRed)) << x << " " << std::hex << bar;
        }
        EXPECT_EQ(page->PixelAt(300, 750 - 400), kWhite);
    }
}

// The shipped templates (drawn by the build into the resources) are found and drawn under the
// report and the timing graph: their zero line at x 360 runs up the page.
TEST_F(PdfPrinting, ShippedTemplatesAreFoundInTheResources) {
    const fs::path v3 = fs::path(ResourcesFolder()) / "pdf for performance tests" / "performance graph v3 290907.pdf";
    const fs::path v2 = fs::path(ResourcesFolder()) / "pdf for performance tests" / "performance graph v2 261106.pdf";
    if (ResourcesFolder().empty() || !fs::exists(v3) || !fs::exists(v2)) GTEST_SKIP() << "no built resources folder";
    for (const fs::path& t : {v3, v2}) {
        std::string error;
        auto file = platform::pdf::PdfFile::Open(t.string(), &error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->PageCount(), 1);
        EXPECT_DOUBLE_EQ(file->PageBox(1).width, 520);
        EXPECT_DOUBLE_EQ(file->PageBox(1).height, 750);
    }
    // A report of the shipped program: its pages lie over the template (the zero line at x 360
    // and the 16.7 ms guide at x 280, green, where no bar is), with the bars over them.
    TEST_REPORT_DATA data = OneMeasuredFile();
    data.layerCount = 2;
    for (int i = 1; i < 12; ++i) {
        ONE_FILE_STATS s = data.records[0];
        s.fileOrder = static_cast<int16_t>(i);
        s.file = static_cast<int16_t>(i + 1);
        s.layer = static_cast<int16_t>(1 + i % 2);
        s.meanFrameTime = 8.0f + 2.5f * static_cast<float>(i);
        data.records.push_back(s);
        data.maxFileFolderIndex = i;
    }
    const fs::path report = dir.path() / "Test 20261217_2300.pdf";
    ASSERT_EQ(TestPrinting(report.string(), data), 0);
    if (const char* keep = std::getenv("ORV_KEEP_TEST_REPORT")) fs::copy_file(report, keep, fs::copy_options::overwrite_existing);
    auto page = Render(report);
    ASSERT_TRUE(page);
    EXPECT_LT(page->PixelAt(360, 750 - 400) & 0xFF, 0x80u) << std::hex << page->PixelAt(360, 750 - 400);
    const uint32_t guide = page->PixelAt(280, 750 - 500);
    EXPECT_GT((guide >> 8) & 0xFF, (guide >> 16) & 0xFF) << std::hex << guide;
    EXPECT_NE(page->PixelAt(264, 750 - 77), kWhite);

    // 2000 drawn into a page-sized port: the axis at x 360, nothing left of the graph's margin.
    platform::Port port(520, 750);
    platform::SetCurrentPort(&port);
    EXPECT_EQ(DrawPDFFromID(2000, nullptr, 1, 0), 0);
    platform::SetCurrentPort(nullptr);
    EXPECT_LT(port.PixelAt(360, 750 - 300) & 0xFF, 0x80u) << std::hex << port.PixelAt(360, 750 - 300);
    EXPECT_EQ(port.PixelAt(5, 750 - 300), kWhite);
}

// By number: an id not in the table draws nothing and answers 0; a screen capture that is not
// there draws nothing, and is not looked for again once it failed; one that is there is scaled
// to the port's width with its box raised to y 150.
TEST_F(PdfPrinting, DocumentsDrawnByNumber) {
    platform::Port port(200, 400);
    platform::SetCurrentPort(&port);
    const uint64_t before = port.DrawCount();
    EXPECT_EQ(DrawPDFFromID(12345, nullptr, 1, 0), 0);
    EXPECT_EQ(port.DrawCount(), before);
    EXPECT_EQ(port.PixelAt(100, 200), kWhite);

    const fs::path folder = ScreenCapturePDFFolder();
    EXPECT_EQ(folder, (dir.path() / "Temp").string());
    EXPECT_EQ(DrawPDFFromID(3000, nullptr, 1, 0), 0);  // no screen1.pdf
    fs::create_directories(folder);
    auto blue = [](cairo_t* cr) {
        platform::draw::SetSourceRGBA(cr, 0, 0, 1, 1);
        platform::draw::Rectangle(cr, 0, 0, 100, 50);
        platform::draw::Fill(cr);
    };
    WritePdf(fs::path(folder) / "screen1.pdf", 100, 50, blue);
    WritePdf(fs::path(folder) / "screen2.pdf", 100, 50, blue);
    EXPECT_EQ(DrawPDFFromID(3000, nullptr, 1, 0), 0);
    EXPECT_EQ(port.PixelAt(100, 50), kWhite) << "a failed capture is read again";

    // 100 x 50 points at (0, 150) upward, scaled by 200 / 100: x 0 .. 200, y 300 .. 400 upward,
    // the port's top 100 rows.
    EXPECT_EQ(DrawPDFFromID(3001, nullptr, 1, 0), 0);
    platform::SetCurrentPort(nullptr);
    EXPECT_TRUE(Near(port.PixelAt(100, 50), kBlue)) << std::hex << port.PixelAt(100, 50);
    EXPECT_TRUE(Near(port.PixelAt(190, 10), kBlue));
    EXPECT_EQ(port.PixelAt(100, 150), kWhite);
    EXPECT_EQ(port.PixelAt(100, 390), kWhite);
}

// The loop prints the settings' range lowered to the document's pages, writing the last page
// back; an error from a page ends the print there and leaves no file; a file that cannot be made
// is an error with nothing drawn.
std::vector<int32_t> gDrawn;
int32_t gFailOn = 0;
int32_t CountingPage(PDF_PRINT_DOCUMENT*, const CGRect& rect, int32_t page) {
    gDrawn.push_back(page);
    EXPECT_EQ(rect.width, 520);
    EXPECT_EQ(rect.height, 750);
    return page == gFailOn ? 7 : 0;
}

TEST_F(PdfPrinting, PrintLoopPagesAndErrors) {
    PDF_PRINT_DOCUMENT doc;
    doc.drawPage = CountingPage;
    doc.pageCount = 3;
    doc.paperWidth = 520;
    doc.paperHeight = 750;
    PDF_PRINT_JOB job;
    job.path = (dir.path() / "loop.pdf").string();
    PDF_PAGE_FORMAT format;
    ASSERT_EQ(MySetupPageFormatForPrinting(&job, &doc, &format), 0);
    EXPECT_EQ(format.paperWidth, 520);
    EXPECT_EQ(format.paperHeight, 750);
    PDF_PRINT_SETTINGS settings;
    settings.firstPage = 1;
    settings.lastPage = 9999;
    settings.jobName = "Tests";
    gDrawn.clear();
    gFailOn = 0;
    EXPECT_EQ(MyDoPrintLoop(&job, format, &settings, &doc, gMyPrintingProcsNoStatusDialog), 0);
    EXPECT_EQ(settings.lastPage, 3);
    EXPECT_EQ(gDrawn, (std::vector<int32_t>{1, 2, 3}));
    std::string error;
    auto read = platform::pdf::PdfFile::Open(job.path, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->PageCount(), 3);

    // Page 2 fails: page 3 is not drawn, its error is the result, and no file (nor a partial one).
    PDF_PRINT_JOB failing;
    failing.path = (dir.path() / "failing.pdf").string();
    settings.lastPage = 9999;
    gDrawn.clear();
    gFailOn = 2;
    EXPECT_EQ(MyDoPrintLoop(&failing, format, &settings, &doc, gMyPrintingProcsNoStatusDialog), 7);
    EXPECT_EQ(gDrawn, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(fs::exists(failing.path));
    EXPECT_FALSE(fs::exists(failing.path + ".partial"));

    // A folder that is not there: the first step's error, no page drawn.
    gDrawn.clear();
    gFailOn = 0;
    EXPECT_EQ(MyMakePDFDocument("Tests", &doc, (dir.path() / "missing" / "x.pdf").string()), kPrintIOError);
    EXPECT_TRUE(gDrawn.empty());
}

}  // namespace
