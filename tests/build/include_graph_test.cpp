// The libraries include only what the build declares they depend on, and only platform layers
// include system and outside libraries' headers.
#include "build/include_graph.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

using namespace orvtest::graph;
namespace fs = std::filesystem;

// Turns a list of problems into failure text, with two spaces before each entry and a newline
// after it. For example, {"a", "b"} gives "  a\n  b\n", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

// What the tests on the real source tree share. Parse errors are kept here rather than raised
// while loading, so a test can report them as an ordinary failure.
struct RealTree {
    Graph graph;
    std::vector<Allowed> allowed;
    std::vector<SourceFile> files;
    std::vector<std::string> errors;
};

// The tree is read on the first call and kept in a function-local static, so later tests get the
// same object without walking the disk again. It is const because the tests share it: a change
// made by one would show in the others.
const RealTree& Tree() {
    static const RealTree tree = [] {
        RealTree t;
        const fs::path src = orvtest::SourceDir() / "src";
        // Both parsers are handed the same error list, so one check of it covers the two CMake
        // files and the allow-list.
        t.graph = ParseGraph(orvtest::ReadFile(src / "CMakeLists.txt"), orvtest::ReadFile(src / "platform" / "CMakeLists.txt"),
                             &t.errors);
        t.allowed = ParseAllowList(orvtest::ReadFile(orvtest::SourceDir() / "tests" / "build" / "include_allow.txt"), &t.errors);
        for (const auto& e : fs::recursive_directory_iterator(src)) {
            const std::string ext = e.path().extension().string();
            // The extension includes its dot and is compared by exact case, so a file ending in .H
            // or .cc is not read. Directories and the CMakeLists.txt files are passed over here
            // too.
            if (!e.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".cpp")) continue;
            // Paths are stored relative to src with forward slashes on any platform, so
            // src/core/logs.h becomes core/logs.h. That is the form the planted files below use,
            // and the leading directory is what ties a file to its library.
            t.files.push_back({fs::relative(e.path(), src).generic_string(), orvtest::ReadFile(e.path())});
        }
        return t;
    }();
    return tree;
}

TEST(IncludeGraph, TheDeclaredGraphReadsAndHasEveryLibrary) {
    const RealTree& t = Tree();
    EXPECT_TRUE(t.errors.empty()) << Joined(t.errors);
    // These names must be present, but the list is not exhaustive: a further library in the build
    // does not fail the test. ByTarget gives null for a name that is not declared.
    for (const char* target : {"orv_core", "orv_shell", "orv_devices_framework", "orv_engine", "orv_layers", "orv_outputs",
                               "orv_library", "orv_control", "orv_sequencer", "orv_remote", "orv_wiring",
                               "orv_platform_net", "orv_platform_toolbox"})
        EXPECT_NE(t.graph.ByTarget(target), nullptr) << target;
    // Guards against a walk that finds little or nothing, which would leave the include checks
    // with hardly anything to object to. Exactly 100 files still fails.
    EXPECT_GT(t.files.size(), 100u);
}

TEST(IncludeGraph, EveryIncludeOfTheTreeFollowsTheGraph) {
    const RealTree& t = Tree();
    // Collects the line numbers of the allow-list entries that some file needed. The whole tree
    // goes through one call, so an entry counts as needed if a single file anywhere relies on it.
    std::set<int> used;
    const auto problems = CheckIncludes(t.graph, t.allowed, t.files, &used);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    // A line of the allow-list that nothing needs any more goes.
    for (const Allowed& a : t.allowed)
        EXPECT_TRUE(used.count(a.line)) << "include_allow.txt line " << a.line << " (" << a.header << ") is not needed";
}

TEST(IncludeGraph, EachLibraryLinksExactlyWhatItIncludes) {
    // All the files are passed together because a declared link can only be called unneeded once
    // every file of its library has been looked at.
    const auto problems = CheckDeclarations(Tree().graph, Tree().files);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// Planted files, checked against the real graph and allow-list: each must give the fault named
// (an empty text: no fault).
TEST(IncludeGraph, PlantedIncludesAreCaught) {
    // The planted files exist only as text, but the graph is the real one, so the cases depend on
    // it: the sequencer case, for instance, holds only while orv_sequencer does not declare
    // orv_engine.
    const RealTree& t = Tree();
    struct Case {
        const char* path;
        const char* text;
        const char* fault;
    };
    // Each faulty text holds a single include, since the loop below accepts exactly one problem
    // per case. A passing text may hold several.
    const Case cases[] = {
        {"core/x.cpp", "#include \"engine/render.h\"\n", "orv_core includes \"engine/render.h\" of orv_engine"},
        {"core/x.cpp", "#include <sys/socket.h>\n", "<sys/socket.h> outside src/platform/"},
        {"core/x.h", "  #  include   <ifaddrs.h>  // spaced out\n", "<ifaddrs.h> outside src/platform/"},
        {"shell/x.cpp", "#include <cairo.h>\n", "<cairo.h> outside src/platform/"},
        {"core/x.cpp", "#include <curl/curl.h>\n", "<curl/curl.h> outside src/platform/"},  // allowed in one file only
        {"engine/x.cpp", "#include \"layers/register.h\"\n", "orv_engine includes \"layers/register.h\" of orv_layers"},
        {"sequencer/x.cpp", "#include \"engine/engine.h\"\n", "of orv_engine, which it does not declare"},
        {"platform/net/x.cpp", "#include \"core/logs.h\"\n", "platform layer orv_platform_net includes orv_core"},
        {"platform/net/x.cpp", "#include \"platform/gl/gl.h\"\n", "orv_platform_net includes \"platform/gl/gl.h\""},
        {"nowhere/x.cpp", "#include <vector>\n", "belongs to no library"},
        {"core/x.cpp", "#include \"nowhere/y.h\"\n", "belongs to no declared library"},
        // What passes: platform layers name system headers, everyone names the standard library,
        // layers names OpenGL, a library names its own files and its dependencies.
        {"platform/net/x.cpp", "#include <sys/socket.h>\n#include <ifaddrs.h>\n", ""},
        {"core/x.cpp", "#include <vector>\n#include <cstdint>\n#include <stdint.h>\n#include \"core/logs.h\"\n", ""},
        {"layers/x.cpp", "#include <GL/gl.h>\n#include \"engine/render.h\"\n#include \"core/prefs.h\"\n", ""},
        {"core/x.cpp", "// #include <sys/socket.h>\n/* #include \"engine/render.h\" */\n", ""},
    };
    for (const Case& c : cases) {
        // Each case is checked as a tree of one file. The set of used allow-list lines is left
        // out, since one file says nothing about which entries are needed.
        const auto problems = CheckIncludes(t.graph, t.allowed, {{c.path, c.text}});
        // Tests the first character, so the fault must be an empty string and not null when none
        // is expected.
        if (*c.fault == 0) {
            EXPECT_TRUE(problems.empty()) << c.path << ": " << c.text << Joined(problems);
        } else {
            // An assertion rather than an expectation, because the next line reads problems[0]. It
            // also stops the test at the first case with a wrong count.
            ASSERT_EQ(problems.size(), 1u) << c.path << ": " << c.text << Joined(problems);
            EXPECT_NE(problems[0].find(c.fault), std::string::npos) << problems[0];
        }
    }
}

// A small declared graph of its own: the declaration faults and the link-what-you-include rules.
TEST(IncludeGraph, DeclarationFaultsAreCaught) {
    const std::string platform = "orv_platform(net)\norv_platform(gl LIBS PkgConfig::GL orv_platform_net)\n";
    std::vector<std::string> errors;
    // The text holds awkward forms on purpose: a declaration's opening inside a comment, a
    // declaration split over two lines, and a CMake variable among the dependencies. None of them
    // may raise an error.
    const Graph g = ParseGraph(
        "orv_subsystem(NAME core DIR core PRIVATE orv_platform_net)  # comment orv_subsystem(\n"
        "orv_subsystem(NAME shell DIR shell\n  PUBLIC orv_core PRIVATE orv_platform_gl ${CMAKE_DL_LIBS})\n"
        "orv_subsystem(NAME engine DIR engine PUBLIC orv_shell PRIVATE orv_core)\n",
        platform, &errors);
    EXPECT_TRUE(errors.empty()) << Joined(errors);
    ASSERT_NE(g.ByTarget("orv_shell"), nullptr);
    // Compares the whole set, so neither the CMake variable nor the PUBLIC orv_core may appear
    // among the private dependencies.
    EXPECT_EQ(g.ByTarget("orv_shell")->privateDeps, std::set<std::string>{"orv_platform_gl"});
    // A file in a nested directory must lead to the very same library object as a lookup by target
    // name, since the pointers themselves are compared.
    EXPECT_EQ(g.ForFile("platform/gl/a/b.cpp"), g.ByTarget("orv_platform_gl"));

    struct Case {
        std::vector<SourceFile> files;
        const char* fault;
    };
    // The first case is the faultless base: six declared links, each used by one include, PUBLIC
    // ones from a header and PRIVATE ones from a source. Each later case departs from it in one
    // respect, so a new link in the graph needs an include in every case.
    const Case cases[] = {
        {{{"core/a.cpp", "#include \"platform/net/sockets.h\"\n"},
          {"shell/a.h", "#include \"core/a.h\"\n"},
          {"shell/a.cpp", "#include \"platform/gl/gl.h\"\n"},
          {"engine/a.h", "#include \"shell/a.h\"\n"},
          {"engine/a.cpp", "#include \"core/a.h\"\n"},
          {"platform/gl/a.cpp", "#include \"platform/net/sockets.h\"\n"}},
         ""},
        {{{"shell/a.h", "#include \"core/a.h\"\n"}, {"shell/a.cpp", "#include \"platform/gl/gl.h\"\n"},
          {"engine/a.h", "#include \"shell/a.h\"\n#include \"core/a.h\"\n"},
          {"core/a.cpp", "#include \"platform/net/sockets.h\"\n"}, {"platform/gl/a.cpp", "#include \"platform/net/sockets.h\"\n"}},
         "orv_engine links orv_core PRIVATE but its headers include it: make it PUBLIC"},
        {{{"shell/a.cpp", "#include \"core/a.h\"\n#include \"platform/gl/gl.h\"\n"}, {"engine/a.h", "#include \"shell/a.h\"\n"},
          {"engine/a.cpp", "#include \"core/a.h\"\n"},
          {"core/a.cpp", "#include \"platform/net/sockets.h\"\n"}, {"platform/gl/a.cpp", "#include \"platform/net/sockets.h\"\n"}},
         "orv_shell links orv_core PUBLIC but only its sources include it: make it PRIVATE"},
        {{{"shell/a.h", "#include \"core/a.h\"\n"}, {"shell/a.cpp", "#include \"platform/gl/gl.h\"\n"},
          {"engine/a.h", "#include \"shell/a.h\"\n"}, {"engine/a.cpp", "#include \"core/a.h\"\n"},
          {"core/a.cpp", "#include \"platform/net/sockets.h\"\n"}, {"platform/gl/a.cpp", "#include <GL/gl.h>\n"}},
         "orv_platform_gl links orv_platform_net but none of its files includes it: drop it"},
        // A library with no files keeps what it plans to use (here: platform/gl has no file).
        {{{"shell/a.h", "#include \"core/a.h\"\n"}, {"shell/a.cpp", "#include \"platform/gl/gl.h\"\n"},
          {"engine/a.h", "#include \"shell/a.h\"\n"}, {"engine/a.cpp", "#include \"core/a.h\"\n"},
          {"core/a.cpp", "#include \"platform/net/sockets.h\"\n"}},
         ""},
    };
    for (const Case& c : cases) {
        const auto problems = CheckDeclarations(g, c.files);
        if (*c.fault == 0) {
            EXPECT_TRUE(problems.empty()) << Joined(problems);
        } else {
            ASSERT_EQ(problems.size(), 1u) << Joined(problems);
            // Compares the full message, unlike the planted cases above, so rewording it in the
            // checker means changing it here.
            EXPECT_EQ(problems[0], c.fault);
        }
    }

    // A dependency on a library declared later (an upward or circular link), a platform layer
    // that links one of ours, and an allow-list line that says nowhere.
    errors.clear();
    // Only orv_core's link is out of order. The link back from orv_shell is accepted because
    // orv_core comes first, so the loop gives one error, and the platform layer gives the second.
    ParseGraph("orv_subsystem(NAME core DIR core PRIVATE orv_shell)\norv_subsystem(NAME shell DIR shell PUBLIC orv_core)\n",
               "orv_platform(net LIBS orv_core)\n", &errors);
    ASSERT_EQ(errors.size(), 2u) << Joined(errors);
    EXPECT_EQ(errors[0], "orv_core depends on orv_shell, which is not declared before it");
    EXPECT_EQ(errors[1], "orv_platform_net links orv_core: a platform layer links only platform layers");
    errors.clear();
    const auto allowed = ParseAllowList("# comment\nGL/  *  # OpenGL\ncurl/curl.h\n", &errors);
    ASSERT_EQ(allowed.size(), 2u);
    EXPECT_EQ(allowed[0].header, "GL/");
    EXPECT_EQ(allowed[0].line, 2);
    ASSERT_EQ(errors.size(), 1u);
}

}  // namespace
