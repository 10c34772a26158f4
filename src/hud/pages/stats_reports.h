// The reports of the statistics pages: the test report (three pages of a playback test's
// records), the system profile (the machine's facts, the logs, the timing graph and each
// output's picture), both as PDF documents of 520 x 750 points, and the outside tools whose
// output they carry.
//
// Threads: documents are written by the statistics worker; a tool runs with a fixed argument
// vector, at most 5 s and 1 MB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hud/pages/pdf_printing.h"
#include "shell/window/GenDrawing.h"

namespace orv {

struct TEST_REPORT_DATA;

// Writes the test report (TestPrinting): three pages, each over the template's page; false (and
// "Cant Save PDF" in the log) when it could not be made, in which case no file is left.
bool WriteTestReportDocument(const std::string& path, const TEST_REPORT_DATA& data);
// A tool's output (or why there is none) appended to an open text file.
void WriteToolOutput(std::FILE* file, const std::vector<std::string>& argv);
// A tool's output as text: at most 1 MB and 5 s ("(cut short)" at the end when cut); control
// bytes other than tab and line end become blanks. Empty with *ran false when it did not start.
std::string CaptureToolText(const std::vector<std::string>& argv, bool* ran = nullptr);

// "Make Profile": writes "Profile YYYYMMDD_HHMM.pdf" into the application folder, on the worker.
void PrintSystemProfile();
// The same, synchronously, into `path` (tests; the worker uses it). False when not made.
bool WriteSystemProfile(const std::string& path);
// The path the last profile went to (empty before the first).
std::string GetLastProfilePath();
// Tests: a profile whose only text source is `textSource` (with that line height, columns and
// tail), followed by `screens` capture pages of stand-in pictures and the timing graph page.
bool WriteSystemProfileForTest(const std::string& path, const std::string& textSource, int32_t lineHeight,
                               int32_t columns, long tail, int32_t screens);

// The timing log's graph page (over PDF document 2000) and a test report page's graph (page 1
// to 3: the records sorted by file, by size then codec, by layer performance), drawn into the
// current port.
void GraphLOG_PDF(int32_t page);
void GraphPerformancePDF(const TEST_REPORT_DATA& data, int32_t page);

}  // namespace orv
