// Every curl line of README.md, run against the program on a copy of the demo folder, gives the
// result its comment documents. A line is "curl ..." or "sleep S; curl ...", then "# " and the
// comment; the comment documents:
//   "NNN"        the HTTP status (curl -i), and with "no body" an empty body
//   1.000000     one printed value, exactly (values in the order the lines come)
//   about 0.5    one printed value within 0.2 of it (a fade part way)
//   no output    nothing printed
// The lines run one after another in order, as someone trying them would, a moment apart.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_program.h"

namespace {

struct ReadmeLine {
    std::string command, comment;
};

std::vector<ReadmeLine> CurlLines(const std::string& readme) {
    std::vector<ReadmeLine> lines;
    std::istringstream in(readme);
    const std::regex curl(R"(^(?:sleep [0-9.]+; )?curl .*)");
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_match(line, curl)) continue;
        const size_t hash = line.find(" # ");
        ReadmeLine l;
        l.command = line.substr(0, hash);
        l.comment = hash == std::string::npos ? "" : line.substr(hash + 3);
        lines.push_back(l);
    }
    return lines;
}

struct Expected {
    int status = 0;  // 0: not documented
    bool noBody = false, noOutput = false;
    std::vector<std::pair<double, double>> values;  // value, allowed difference
};

Expected ExpectedOf(const std::string& comment) {
    Expected e;
    std::smatch m;
    if (std::regex_search(comment, m, std::regex(R"rx("([0-9]{3})")rx"))) e.status = std::stoi(m[1]);
    e.noBody = comment.find("no body") != std::string::npos;
    e.noOutput = comment.find("no output") != std::string::npos;
    const std::regex value(R"((about )?(-?[0-9]+\.[0-9]+))");
    for (auto it = std::sregex_iterator(comment.begin(), comment.end(), value); it != std::sregex_iterator(); ++it)
        e.values.emplace_back(std::stod((*it)[2]), (*it)[1].matched ? 0.2 : 1e-6);
    return e;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST(DemoReadmePeer, EveryCurlLineGivesItsDocumentedResult) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    const auto lines = CurlLines(orvtest::ReadFile(orvtest::SourceDir() / "README.md"));
    ASSERT_GE(lines.size(), 5u) << "the README's curl examples were not found";

    orvtest::DemoProgram demo;
    // Capturing the output lets the start wait for the render task's first frames (the DMX
    // input's first values), as someone reading the README would before the first curl.
    ASSERT_TRUE(demo.StartCapturing());
    const int port = demo.WaitForWebServer();
    ASSERT_NE(port, 0) << demo.Output();

    bool first = true;
    for (const ReadmeLine& line : lines) {
        SCOPED_TRACE(line.command + "  # " + line.comment);
        // A moment between lines, except before a line that waits itself: its wait is the time
        // the README means (a fade half way after "sleep 1"), and a loaded machine adds enough
        // to it already.
        if (!first && line.command.rfind("sleep ", 0) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first = false;
        const Expected want = ExpectedOf(line.comment);
        ASSERT_TRUE(want.status || want.noOutput || !want.values.empty()) << "the comment documents no result";
        const std::string command =
            Replace(Replace(line.command, "127.0.0.1:8080", "127.0.0.1:" + std::to_string(port)), "curl ", "curl -sS ");
        std::string out;
        ASSERT_EQ(orvtest::RunProgram({"sh", "-c", command}, 30, &out), 0) << out;
        std::string body = out;
        if (want.status) {
            EXPECT_EQ(out.rfind("HTTP/1.0 " + std::to_string(want.status) + " ", 0), 0u) << out;
            const size_t crlf = out.find("\r\n\r\n"), lf = out.find("\n\n");
            ASSERT_TRUE(crlf != std::string::npos || lf != std::string::npos) << out;
            body = crlf != std::string::npos && crlf < lf ? out.substr(crlf + 4) : out.substr(lf + 2);
        }
        if (want.noBody) {
            EXPECT_EQ(body, "");
        }
        if (want.noOutput) {
            EXPECT_EQ(out, "");
        }
        if (!want.values.empty()) {
            std::istringstream in(body);
            std::vector<double> got;
            for (std::string v; std::getline(in, v);)
                if (!v.empty()) got.push_back(std::stod(v));
            ASSERT_EQ(got.size(), want.values.size()) << body;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], want.values[i].first, want.values[i].second) << "value " << i + 1 << "\n" << body;
        }
    }
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

}  // namespace
