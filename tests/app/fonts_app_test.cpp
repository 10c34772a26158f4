// The program's fonts at a first start: every name of the font table resolves through the
// program's own fontconfig file, and the face it reports (in the start-up log) is the one
// fc-match gives with that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }
fs::path Resources() { return orvtest::SourceDir() / "resources"; }

std::vector<std::string> FontLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    // Each line of the start-up log's file starts with its time stamp.
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(" FONT - "); at != std::string::npos) lines.push_back(line.substr(at + 1));
    return lines;
}

std::string FirstStart(const fs::path& app, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {"env", "-u", "DISPLAY", "ORVANETZ_LOOPBACK_ONLY=1"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {Program(), "--app-dir", app.string(), "--run-for", "0.5"});
    std::string out;
    EXPECT_EQ(orvtest::RunProgram(argv, 120, &out), 0) << out;
    // The font lines are start-up details: they are in the start-up log's file.
    return orvtest::ReadFile(app / "Library" / "Logs" / "startup.log");
}

TEST(ProgramFonts, AFirstStartResolvesEveryTableNameAsFcMatchDoesWithTheProgramsFile) {
    orvtest::TempDir dir;
    const std::string out = FirstStart(dir.path() / "app");
    const std::vector<std::string> lines = FontLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(out.find("missing font"), std::string::npos) << out;

    const std::string file = (Resources() / "fonts" / "orvanetz-fonts.conf").string();
    const std::regex drawn(R"re(^FONT - (.+) drawn in "(.+)" "(.+)" \((.+)\)$)re");
    std::map<std::string, std::string> faces;  // name -> "face|style"
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, drawn)) << line;
        const std::string name = m[1], face = m[2], style = m[3], pattern = m[4];
        EXPECT_TRUE(faces.emplace(name, face + "|" + style).second) << "reported twice: " << name;
        std::string given;
        ASSERT_EQ(orvtest::RunProgram({"env", "FONTCONFIG_FILE=" + file, "fc-match", "-f", "%{family[0]}|%{style[0]}",
                                       pattern},
                                      30, &given),
                  0)
            << given;
        EXPECT_EQ(given, face + "|" + style) << name << " (" << pattern << ")";
    }
    // Every family and PostScript name of the table is among them (names differing only in
    // case are one family and reported once).
    for (const char* name : {"chicago", "helvetica", "geneva", "times", "monaco", "courier", "Futura",
                             "Lucida Grande", "Gill Sans", "Arial", "Helvetica-Bold", "Helvetica-Oblique",
                             "Futura-Medium", "Futura-CondensedExtraBold", "Futura-CondensedMedium",
                             "GillSans-Light", "Helvetica Neue UltraLight", "Helvetica Neue Light",
                             "Helvetica Neue", "Apple LiGothic"})
        EXPECT_EQ(faces.count(name), 1u) << name << "\n" << out;
}

TEST(ProgramFonts, NamesNothingServesAreReportedOnceAndFallBack) {
    // Resources whose font file adds no names of its own: the system's rules alone.
    orvtest::TempDir dir;
    const fs::path resources = dir.path() / "resources";
    fs::create_directories(resources / "fonts");
    for (const auto& entry : fs::directory_iterator(Resources()))
        if (entry.path().filename() != "fonts") fs::create_directory_symlink(entry.path(), resources / entry.path().filename());
    orvtest::WriteFile(resources / "fonts" / "orvanetz-fonts.conf",
                       "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                       "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
    const std::string out = FirstStart(dir.path() / "app", {"ORVANETZ_RESOURCES=" + resources.string()});
    const std::vector<std::string> lines = FontLines(out);
    // Lucida Grande names a family column and a PostScript name of 4 rows: one line.
    int lucida = 0;
    for (const auto& line : lines)
        if (line.find("Lucida Grande") != std::string::npos) {
            ++lucida;
            EXPECT_EQ(line, "FONT - missing font - Lucida Grande");
        }
    EXPECT_EQ(lucida, 1) << out;
    EXPECT_NE(out.find("FONT - missing font - Helvetica Neue Light\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FONT - missing font - GillSans-Light\n"), std::string::npos) << out;
}

}  // namespace
