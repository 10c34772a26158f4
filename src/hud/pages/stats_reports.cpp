#include "hud/pages/stats_reports.h"

#include "core/logs.h"
#include "hud/pages/performance_tests.h"
#include "platform/machine/machine.h"

namespace orv {

std::string CaptureToolText(const std::vector<std::string>& argv, bool* ran) {
    std::string out;
    bool truncated = false;
    const bool started = platform::machine::RunToolCapture(argv, 5000, 1 << 20, &out, &truncated);
    if (ran) *ran = started;
    if (!started) return {};
    for (char& c : out)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F) c = ' ';
    if (truncated) out += "\n(cut short)\n";
    return out;
}

void WriteToolOutput(std::FILE* file, const std::vector<std::string>& argv) {
    if (!file || argv.empty()) return;
    std::string command;
    for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
    bool ran = false;
    const std::string text = CaptureToolText(argv, &ran);
    std::fprintf(file, "\n%s\n", command.c_str());
    if (!ran) std::fprintf(file, "(%s is not available)\n", argv[0].c_str());
    else std::fputs(text.c_str(), file);
}

bool WriteTestReportDocument(const std::string&, const TEST_REPORT_DATA&) { return false; }
void PrintSystemProfile() {}
bool WriteSystemProfile(const std::string&) { return false; }
std::string GetLastProfilePath() { return {}; }

}  // namespace orv
