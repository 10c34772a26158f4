/*
 * Writes reports as PDF files through a small print job, and draws page 1 of stored PDF documents
 * into the current port. A print settles the page format first, then a loop begins the document,
 * calls the document's draw function for each page and ends the document, through a table of step
 * functions that share one job record. The error held in that record decides at the end whether
 * the file is finished or dropped. The performance-test document and the table of stored PDFs
 * outlive the calls that use them, each under its own mutex.
 */
#include "hud/pages/pdf_printing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/folders.h"
#include "core/logs.h"
#include "hud/pages/stats_reports.h"
#include "platform/pdf/pdf.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

namespace {

constexpr double kTestPaperWidth = 520, kTestPaperHeight = 750;
constexpr int32_t kTestPages = 3;
constexpr const char* kPerformanceFolder = "pdf for performance tests";
constexpr const char* kTestTemplateName = "performance graph v3 290907.pdf";

// ---- The PDF documents drawn by number -------------------------------------------------------

enum : int32_t { kPDFResource = 1, kPDFInApplication = 2, kPDFScaleToWidth = 4, kPDFAbsolutePath = 8 };

// document and loadState together tell three states apart: null and 0 is not read yet, set and 0
// is ready to draw, null and non-zero has failed for good.
struct ONE_PDF_DOCUMENT {
    int32_t id;
    const char* name;
    const char* folder;
    int32_t flags;
    std::shared_ptr<platform::pdf::PdfFile> document;  // read on first use, kept
    int32_t pageCount = 0;
    float artBox[4] = {};  // x, y, width, height of page 1, origin (0, 0) when read
    int16_t loadState = 0;  // 0 until a read fails, then its error
};

// The screen captures are written by the system profile as "screenN.pdf" files. The original
// place for them, a fixed path of the shared temporary folder, is unsafe on a multi-user Linux
// machine (anyone may put a file there first): their "absolute path" is taken inside the
// application folder's own Temp folder instead (ScreenCapturePDFFolder).
std::mutex gPDFsLock;
ONE_PDF_DOCUMENT thePDFs[5] = {
    {2000, "performance graph v2 261106.pdf", kPerformanceFolder, kPDFResource, nullptr, 0, {}, 0},
    {3000, "screen1.pdf", "", kPDFAbsolutePath | kPDFScaleToWidth, nullptr, 0, {}, 0},
    {3001, "screen2.pdf", "", kPDFAbsolutePath | kPDFScaleToWidth, nullptr, 0, {}, 0},
    {3002, "screen3.pdf", "", kPDFAbsolutePath | kPDFScaleToWidth, nullptr, 0, {}, 0},
    {3003, "screen4.pdf", "", kPDFAbsolutePath | kPDFScaleToWidth, nullptr, 0, {}, 0},
};

// Reads one entry: 0, 2004 without the folder it lives in, -1 when it does not read or has no
// page.
int32_t MyLoadPDFDocument(ONE_PDF_DOCUMENT* entry) {
    if (!entry->name || !entry->folder) return -1;
    std::string path;
    // By flags in the order 8, 1, 2: a later one wins.
    if (entry->flags & kPDFAbsolutePath) {
        const std::string folder = ScreenCapturePDFFolder();
        if (folder.empty()) return kPrintNoResources;
        path = folder + "/" + entry->name;
    }
    if (entry->flags & kPDFResource) {
        const std::string resources = ResourcesFolder();
        if (resources.empty()) return kPrintNoResources;
        // Id 2000 gives "<resources>/pdf for performance tests/performance graph v2 261106.pdf";
        // an empty folder adds no extra slash.
        path = resources + "/" + (*entry->folder ? std::string(entry->folder) + "/" : std::string()) + entry->name;
    }
    if (entry->flags & kPDFInApplication) {
        const std::string app = ApplicationFolder();
        if (app.empty()) return kPrintNoResources;
        path = app + "/" + entry->name;
    }
    std::string error;
    std::shared_ptr<platform::pdf::PdfFile> document = platform::pdf::PdfFile::Open(path, &error);
    // The entry is filled only past this check, so a failed read leaves its document null and its
    // page count 0.
    if (!document || document->PageCount() < 1) return -1;
    const platform::pdf::PdfBox box = document->PageBox(1);
    entry->document = std::move(document);
    // Counted through the entry, because the local pointer was emptied by the move just above.
    entry->pageCount = entry->document->PageCount();
    entry->artBox[0] = 0;
    entry->artBox[1] = 0;
    entry->artBox[2] = static_cast<float>(box.width);
    entry->artBox[3] = static_cast<float>(box.height);
    return 0;
}

// ---- The print job's steps: a PDF file written with the platform's writer ------------------

int32_t BeginDocument(PDF_PRINT_JOB* job) {
    std::string why;
    std::unique_ptr<platform::pdf::PdfDocument> pdf = platform::pdf::PdfDocument::Create(
        job->path, job->format.paperWidth, job->format.paperHeight, job->title, &why);
    if (!pdf) {
        // job->pdf stays null here, which is how the later steps know that no writer exists.
        job->why = why;
        return job->error = kPrintIOError;
    }
    job->pdf = std::move(pdf);
    job->pagesBegun = 0;
    return 0;
}

int32_t BeginPage(PDF_PRINT_JOB* job) {
    if (!job->pdf) return job->error = kPrintIOError;
    // The writer opens its first page itself.
    if (job->pagesBegun > 0) job->pdf->NextPage();
    ++job->pagesBegun;
    return 0;
}

// Page changes happen in BeginPage, so ending a page has nothing to do and cannot fail.
int32_t EndPage(PDF_PRINT_JOB*) { return 0; }

// A job that met an error leaves no file, not even a partial one.
int32_t EndDocument(PDF_PRINT_JOB* job) {
    if (!job->pdf) return 0;
    // Taking the writer out of the job means it is released on every return below, and a second
    // call finds no writer and answers 0.
    std::shared_ptr<platform::pdf::PdfDocument> pdf = std::move(job->pdf);
    // An empty page range also ends here: with no page begun the file is dropped, yet the status
    // is 0 because no step failed.
    if (job->error != 0 || job->pagesBegun == 0) return 0;  // dropped: the writer removes its file
    std::string why;
    if (!pdf->Finish(&why)) {
        job->why = why;
        return job->error = kPrintIOError;
    }
    return 0;
}

// ---- The performance-test document -------------------------------------------------------------

std::mutex gTestDocumentLock;
// Once made it is kept, guarded by gTestDocumentLock. Its records pointer is borrowed from the
// caller and set only while TestPrinting prints.
std::unique_ptr<PDF_PRINT_DOCUMENT> ourDataP;

int32_t MakeDocumentWithTemplate(const std::string& templatePath, bool haveFolder, PDF_PRINT_DOCUMENT* d) {
    // Draw function, page count and paper are set before the first check that can fail, so a
    // document returned with an error status can still be printed, only without its template.
    d->drawPage = MyPageDrawProc;
    d->pageCount = kTestPages;
    d->paperWidth = kTestPaperWidth;
    d->paperHeight = kTestPaperHeight;
    if (!haveFolder) return kPrintNoResources;
    std::error_code ec;
    // The error_code form of exists answers false instead of throwing, so a path that cannot be
    // examined counts as a missing template.
    if (templatePath.empty() || !std::filesystem::exists(templatePath, ec)) return kPrintTemplateMissing;
    std::string why;
    std::shared_ptr<platform::pdf::PdfFile> t = platform::pdf::PdfFile::Open(templatePath, &why);
    if (!t) return kPrintTemplateUnreadable;
    if (t->PageCount() < 1) return 0;  // a template without pages is left out
    const platform::pdf::PdfBox box = t->PageBox(1);
    d->templateDoc = std::move(t);
    d->templateBox[0] = 0;
    d->templateBox[1] = 0;
    d->templateBox[2] = static_cast<float>(box.width);
    d->templateBox[3] = static_cast<float>(box.height);
    return 0;
}

}  // namespace

const PrintingProcs gMyPrintingProcsNoStatusDialog = {BeginDocument, BeginPage, EndPage, EndDocument};

std::string ScreenCapturePDFFolder() {
    const std::string app = ApplicationFolder();
    // An empty application folder is passed on as empty, which MyLoadPDFDocument tests for; adding
    // the folder name to it would give a path at the root of the file system.
    return app.empty() ? app : app + "/" + kTemporaryFolderName;
}

int32_t MyGetDocumentNumPagesInDoc(const PDF_PRINT_DOCUMENT* document) { return document ? document->pageCount : 0; }

MyDrawPageProcPtr GetMyDrawPageProc(const PDF_PRINT_DOCUMENT* document) { return document ? document->drawPage : nullptr; }

void SetPageFormatOnPrivateData(PDF_PRINT_DOCUMENT* document, PDF_PAGE_FORMAT* format) {
    if (!document || !format) return;
    // The paper (top 0, left 0, bottom height, right width) when the document names one.
    if (document->paperWidth != 0) {
        format->paperWidth = document->paperWidth;
        format->paperHeight = document->paperHeight;
    }
    document->pageFormat = true;
}

bool GetPageFormatFromPrivateData(const PDF_PRINT_DOCUMENT* document, PDF_PAGE_FORMAT* format) {
    if (!document || !document->pageFormat || !format) return false;
    format->paperWidth = document->paperWidth;
    format->paperHeight = document->paperHeight;
    return true;
}

int32_t MySetupPageFormatForPrinting(PDF_PRINT_JOB* job, PDF_PRINT_DOCUMENT* document, PDF_PAGE_FORMAT* outFormat) {
    PDF_PAGE_FORMAT format;
    // Succeeds from the second print of a document on; the first print finds pageFormat false and
    // builds the format below.
    if (GetPageFormatFromPrivateData(document, &format)) {
        if (format.paperWidth <= 0 || format.paperHeight <= 0) {
            document->pageFormat = false;
            return job->error = kPrintIOError;
        }
        *outFormat = format;
        return 0;
    }
    // The job's default: US Letter, then the document's own paper.
    format = PDF_PAGE_FORMAT{612, 792};
    // For the test document this replaces 612 x 792 with 520 x 750; a document whose paper width
    // is 0 keeps US Letter here.
    SetPageFormatOnPrivateData(document, &format);
    const bool valid = format.paperWidth > 0 && format.paperHeight > 0;
    std::printf("PMSessionValidatePageFormat %s (%d)\n", valid ? "valid" : "changed", valid ? 0 : 1);
    // The four rectangles are the same paper size, in the order top, left, bottom, right, since
    // this format has neither margins nor scaling.
    std::printf("adjusted paper rect %.1f %.1f %.1f %.1f\n", 0.0, 0.0, format.paperHeight, format.paperWidth);
    std::printf("unadjusted paper rect %.1f %.1f %.1f %.1f\n", 0.0, 0.0, format.paperHeight, format.paperWidth);
    std::printf("adjusted page rect %.1f %.1f %.1f %.1f\n", 0.0, 0.0, format.paperHeight, format.paperWidth);
    std::printf("unadjusted page rect %.1f %.1f %.1f %.1f\n", 0.0, 0.0, format.paperHeight, format.paperWidth);
    std::printf("scale %.1f\n", 100.0);
    if (!valid) {
        // SetPageFormatOnPrivateData has already marked the format as made, so the mark is taken
        // back and the next print builds it again.
        document->pageFormat = false;
        return job->error = kPrintIOError;
    }
    *outFormat = format;
    return 0;
}

int32_t MyDoPrintLoop(PDF_PRINT_JOB* job, const PDF_PAGE_FORMAT& format, PDF_PRINT_SETTINGS* settings,
                      PDF_PRINT_DOCUMENT* document, const PrintingProcs& procs) {
    const int32_t pages = MyGetDocumentNumPagesInDoc(document);
    const int32_t first = settings->firstPage;
    int32_t last = settings->lastPage;
    // Only the upper end is held: pages 1 to 10 of a 3-page document become 1 to 3, while a first
    // page of 4 leaves the loop without a single pass.
    if (last > pages) last = pages;
    settings->lastPage = last;
    job->format = format;
    job->title = settings->jobName;
    int32_t result = procs.beginDocument(job);
    if (result == 0) {
        const MyDrawPageProcPtr draw = GetMyDrawPageProc(document);
        for (int32_t page = first; page <= last && result == 0 && job->error == 0; ++page) {
            result = procs.beginPage(job);
            if (result != 0) break;
            {
                // The inner block ends the saver's life before endPage runs, so the page's port is
                // current only while the page is drawn.
                platform::PortSaver keep;
                platform::Port* port = job->pdf->PagePort();
                platform::SetCurrentPort(port);
                const CGRect bounds{0, 0, static_cast<float>(port->Width()), static_cast<float>(port->Height())};
                if (draw) result = draw(document, bounds, page);
            }
            // Runs even when drawing failed, so that begin and end stay paired; its own status
            // counts only if the drawing's was 0, which keeps the earliest error.
            const int32_t ended = procs.endPage(job);
            if (result == 0) result = ended;
        }
        // EndDocument looks at job->error alone, so a drawing error must be copied there first;
        // otherwise the half-drawn file would be finished and kept.
        if (result != 0 && job->error == 0) job->error = result;
    }
    // The end of the document in every case: it finishes the file, or drops it after an error.
    const int32_t ended = procs.endDocument(job);
    // A failure to finish the file shows up only here, and it never replaces an earlier error.
    if (result == 0) result = ended;
    if (result == 0) result = job->error;
    return result;
}

void DoErrorAlert(int32_t error, const char* key) {
    if (error == 0 || error == kPrintCancelled) return;
    char text[256];
    std::snprintf(text, sizeof text, "%s %d", key ? key : "", static_cast<int>(error));
    std::printf("%s\n", text);
    printToLog(kLogWrite, kLogStartup, 0, 0, "ALERT stop - %s\n", text);
}

int32_t MyMakePDFDocument(const std::string& jobName, PDF_PRINT_DOCUMENT* document, const std::string& path) {
    PDF_PRINT_JOB job;
    job.path = path;
    PDF_PAGE_FORMAT format;
    int32_t result = MySetupPageFormatForPrinting(&job, document, &format);
    if (result == 0) {
        PDF_PRINT_SETTINGS settings;
        settings.jobName = jobName;
        settings.firstPage = 1;
        settings.lastPage = MyGetDocumentNumPagesInDoc(document);
        result = MyDoPrintLoop(&job, format, &settings, document, gMyPrintingProcsNoStatusDialog);
    }
    // Only beginning or finishing the file fills in a reason. A bad page format or a failed page
    // has none and is reported by DoErrorAlert alone.
    if (result != 0 && !job.why.empty())
        printToLog(kLogWrite, kLogStartup, 0, 0, "Cant Save PDF %s (%s)\n", path.c_str(), job.why.c_str());
    DoErrorAlert(result, "Cant Save PDF");
    return result;
}

int32_t MakeTestDocument(const std::string& templatePath, std::unique_ptr<PDF_PRINT_DOCUMENT>* out) {
    auto d = std::make_unique<PDF_PRINT_DOCUMENT>();
    // The folder counts as present, so kPrintNoResources cannot come back; an empty path answers
    // kPrintTemplateMissing. The caller gets the document in either case.
    const int32_t status = MakeDocumentWithTemplate(templatePath, true, d.get());
    *out = std::move(d);
    return status;
}

int32_t MakeNewDocument() {
    std::lock_guard<std::mutex> lock(gTestDocumentLock);
    if (ourDataP) return kPrintDocumentExists;
    // Stored before the template is looked for, so a missing template is not searched for again:
    // the next call answers kPrintDocumentExists.
    ourDataP = std::make_unique<PDF_PRINT_DOCUMENT>();
    const std::string resources = ResourcesFolder();
    const std::string templatePath =
        resources.empty() ? resources : resources + "/" + kPerformanceFolder + "/" + kTestTemplateName;
    return MakeDocumentWithTemplate(templatePath, !resources.empty(), ourDataP.get());
}

int32_t MyPageDrawProc(PDF_PRINT_DOCUMENT* document, const CGRect&, int32_t page) {
    if (!document) return 0;
    if (document->templateDoc) {
        const platform::pdf::PdfBox box{document->templateBox[0], document->templateBox[1], document->templateBox[2],
                                        document->templateBox[3]};
        // A template that does not draw is only noted on the console; the graph still follows and
        // the page counts as drawn.
        if (!document->templateDoc->DrawFirstPage(platform::CurrentPort(), box, 1, 1, 0))
            std::printf("got an error from QDBeginCGContext\n");
    }
    if (document->records) GraphPerformancePDF(*document->records, page);
    return 0;
}

int32_t TestPrinting(const std::string& path, const TEST_REPORT_DATA& data) {
    // MakeNewDocument takes gTestDocumentLock itself and std::mutex is not recursive, so this call
    // has to return before the lock below is taken. A non-zero status does not stop the print,
    // because ourDataP is set whatever happened to the template.
    const int32_t made = MakeNewDocument();
    if (made != 0 && made != kPrintDocumentExists)
        printToLog(kLogWrite, kLogStartup, 0, 0, "Test report template not drawn (%d)\n", static_cast<int>(made));
    std::lock_guard<std::mutex> lock(gTestDocumentLock);
    // The lock is held for the whole print, so a second report waits instead of swapping the
    // records between pages. The pointer is cleared afterwards because the caller owns the data.
    ourDataP->records = &data;
    const int32_t result = MyMakePDFDocument("Tests", ourDataP.get(), path);
    ourDataP->records = nullptr;
    return result;
}

int32_t DrawPDFFromID(int32_t id, const CGRect*, float scale, float angle) {
    // Held through both the read and the drawing, so two threads cannot load the same entry twice
    // or change its box during a draw.
    std::lock_guard<std::mutex> lock(gPDFsLock);
    ONE_PDF_DOCUMENT* entry = nullptr;
    for (ONE_PDF_DOCUMENT& e : thePDFs)
        if (e.id == id && e.loadState == 0) {
            entry = &e;
            break;
        }
    if (!entry) return 0;
    if (!entry->document) {
        // The read's error is kept in loadState but not handed to the caller; -1 comes only from a
        // missing port or a failed drawing.
        entry->loadState = static_cast<int16_t>(MyLoadPDFDocument(entry));
        if (entry->loadState != 0) return 0;
    }
    platform::Port* port = platform::CurrentPort();
    if (!port) return -1;
    platform::pdf::PdfBox box{entry->artBox[0], entry->artBox[1], entry->artBox[2], entry->artBox[3]};
    double sx = scale, sy = scale, rotation = angle;
    if ((entry->flags & kPDFScaleToWidth) && entry->artBox[2] > 0) {
        // Fits the page's width to the port, in place of the caller's scale and angle: a 512 point
        // wide page in a 1024 wide port is drawn at 2.0 both ways. The width test above keeps the
        // division from meeting 0.
        sx = sy = static_cast<double>(port->Width()) / entry->artBox[2];
        rotation = 0;
        entry->artBox[1] = 150;
        box.y = 150;
    }
    return entry->document->DrawFirstPage(port, box, sx, sy, rotation) ? 0 : -1;
}

}  // namespace orv
