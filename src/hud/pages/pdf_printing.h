// PDF printing of the statistics pages' reports, and the PDF documents pages draw by number.
//
// A report is printed as a print job whose destination is a PDF file: a page format of a fixed
// paper size, a page range, and a print loop that calls the document's page-drawing function for
// each page with the page as the current port (origin bottom-left, y upward, as the text boxes
// draw with flag 0x80). The performance-test document draws its template's page 1 under each
// page, then the page's graph.
//
// The PDF documents drawn by number: 2000 the timing log graph's backdrop (a resource), 3000 to
// 3003 the screen captures of the system profile (files of the application folder's Temp
// folder). Each is read on first use and kept for the life of the process; one that did not read
// is never tried again and draws nothing.
//
// Threads: printing and drawing run on the thread that asks (the statistics worker for the
// reports); the PDF table and the test document are guarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/window/GenDrawing.h"

namespace orv::platform::pdf {
class PdfFile;
class PdfDocument;
}  // namespace orv::platform::pdf

namespace orv {

struct TEST_REPORT_DATA;
struct PDF_PRINT_DOCUMENT;

// Draws one page (from 1) into the current port; answers a status (0 when drawn).
using MyDrawPageProcPtr = int32_t (*)(PDF_PRINT_DOCUMENT* document, const CGRect& pageRect, int32_t page);

// The document being printed.
struct PDF_PRINT_DOCUMENT {
    bool pageFormat = false;                                // made and checked at the first print, kept
    std::shared_ptr<platform::pdf::PdfFile> templateDoc;   // page 1 drawn under each page; none without
    float templateBox[4] = {};                              // x, y, width, height of its page 1, origin (0, 0)
    MyDrawPageProcPtr drawPage = nullptr;
    double paperWidth = 0, paperHeight = 0;                 // points; applied when the width is not 0
    int32_t pageCount = 0;
    const TEST_REPORT_DATA* records = nullptr;              // the test document's records while it prints
};

// The page format a print uses: the paper in points.
struct PDF_PAGE_FORMAT {
    double paperWidth = 0, paperHeight = 0;
};

// The print settings: the page range (the loop lowers the last page to the document's count) and
// the job's name (the PDF's title).
struct PDF_PRINT_SETTINGS {
    int32_t firstPage = 1, lastPage = 1;
    std::string jobName;
};

// A print job into a PDF file; its error is the first one a step met.
struct PDF_PRINT_JOB {
    std::string path;
    std::shared_ptr<platform::pdf::PdfDocument> pdf;
    PDF_PAGE_FORMAT format;
    std::string title;
    int32_t error = 0;
    int32_t pagesBegun = 0;
    std::string why;  // the writer's reason for the error, for the log
};

// The four steps of a print job, in order: begin document, begin page, end page, end document.
struct PrintingProcs {
    int32_t (*beginDocument)(PDF_PRINT_JOB* job);
    int32_t (*beginPage)(PDF_PRINT_JOB* job);
    int32_t (*endPage)(PDF_PRINT_JOB* job);
    int32_t (*endDocument)(PDF_PRINT_JOB* job);
};
// The steps without any status dialog (every report prints so).
extern const PrintingProcs gMyPrintingProcsNoStatusDialog;

// Errors of the printing layer.
inline constexpr int32_t kPrintCancelled = 128;       // no alert for it
inline constexpr int32_t kPrintIOError = -36;         // the file could not be made or finished
inline constexpr int32_t kPrintDocumentExists = -108;
inline constexpr int32_t kPrintTemplateUnreadable = 2002;
inline constexpr int32_t kPrintTemplateMissing = 2003;
inline constexpr int32_t kPrintNoResources = 2004;

// Prints `document` into the PDF file at `path`; 0 or the first error, which it reports itself.
int32_t MyMakePDFDocument(const std::string& jobName, PDF_PRINT_DOCUMENT* document, const std::string& path);
// The page format to use: the document's, checked, or a new one of its paper size (stored in it).
int32_t MySetupPageFormatForPrinting(PDF_PRINT_JOB* job, PDF_PRINT_DOCUMENT* document, PDF_PAGE_FORMAT* outFormat);
// The page loop; the last page is lowered to the document's page count and written back.
int32_t MyDoPrintLoop(PDF_PRINT_JOB* job, const PDF_PAGE_FORMAT& format, PDF_PRINT_SETTINGS* settings,
                      PDF_PRINT_DOCUMENT* document, const PrintingProcs& procs);
int32_t MyGetDocumentNumPagesInDoc(const PDF_PRINT_DOCUMENT* document);
MyDrawPageProcPtr GetMyDrawPageProc(const PDF_PRINT_DOCUMENT* document);
void SetPageFormatOnPrivateData(PDF_PRINT_DOCUMENT* document, PDF_PAGE_FORMAT* format);
bool GetPageFormatFromPrivateData(const PDF_PRINT_DOCUMENT* document, PDF_PAGE_FORMAT* format);
// "Cant Save PDF" and the error number; nothing for 0 and for a cancelled print (128). The reports
// print on the statistics worker, where no alert may open: the text goes to the log there.
void DoErrorAlert(int32_t error, const char* key);

// The performance-test document (3 pages of 520 x 750 points over the template "performance graph
// v3 290907.pdf" of the resources' "pdf for performance tests"), made once: 0, -108 when made
// already, 2004 without the resources folder, 2003 without the template, 2002 when it does not
// read. The document is kept whatever the template's state; without one its pages show only the
// graphs.
int32_t MakeNewDocument();
// The same document with the template at `templatePath` (tests; empty: none), not kept.
int32_t MakeTestDocument(const std::string& templatePath, std::unique_ptr<PDF_PRINT_DOCUMENT>* out);
// The test document's page: the template's page 1 at scale 1, then the page's performance graph.
int32_t MyPageDrawProc(PDF_PRINT_DOCUMENT* document, const CGRect& pageRect, int32_t page);
// Writes the performance-test report of `data` to `path` ("Test YYYYMMDD_HHMM.pdf" beside the
// application folder's files); 0 or the print's error.
int32_t TestPrinting(const std::string& path, const TEST_REPORT_DATA& data);

// Draws page 1 of PDF document `id` into the current port (rect has no effect); 0, or the
// drawing's error. An id not in the table, or a document that did not read, draws nothing.
int32_t DrawPDFFromID(int32_t id, const CGRect* rect, float scale, float angle);
// The folder the screen captures 3000 to 3003 are read from: "screen1.pdf" .. "screen4.pdf" of
// the application folder's Temp folder.
std::string ScreenCapturePDFFolder();

}  // namespace orv
