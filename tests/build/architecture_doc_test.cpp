// docs/architecture.md names files and functions as `path:Function`; every one of them must still
// be there, so that a rename which forgets the tour of the source fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Reference {
    std::string file, function;
};

std::vector<Reference> References(const std::string& text) {
    std::vector<Reference> out;
    static const std::regex ref(R"(`((?:src|tests|bench|fuzz)/[A-Za-z0-9_./-]+\.(?:cpp|h)):([A-Za-z_][A-Za-z0-9_]*)`)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1].str(), (*it)[2].str()});
    return out;
}

// The function is defined or declared in the file: its name followed by an opening parenthesis
// (also as a member, `Class::Name(`).
bool NamesFunction(const std::string& source, const std::string& function) {
    const std::regex call("(^|[^A-Za-z0-9_])" + function + R"(\s*\()");
    return std::regex_search(source, call);
}

TEST(ArchitectureDoc, EveryFileAndFunctionItNamesExists) {
    const fs::path doc = orvtest::SourceDir() / "docs" / "architecture.md";
    const std::string text = orvtest::ReadFile(doc.string());
    ASSERT_FALSE(text.empty()) << doc;
    const std::vector<Reference> refs = References(text);
    ASSERT_FALSE(refs.empty()) << "the tour names no file:function";
    for (const Reference& r : refs) {
        const fs::path file = orvtest::SourceDir() / r.file;
        const std::string source = orvtest::ReadFile(file.string());
        EXPECT_FALSE(source.empty()) << r.file << " (named with " << r.function << ") is missing";
        if (!source.empty()) {
            EXPECT_TRUE(NamesFunction(source, r.function)) << r.file << " has no " << r.function;
        }
    }
}

TEST(ArchitectureDoc, TheCheckTellsARenamedFunctionFromAKeptOne) {
    const std::vector<Reference> refs = References("see `src/a.cpp:Run` and `src/b/c.h:Node` but not `x.cpp:Y`");
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].file, "src/b/c.h");
    EXPECT_EQ(refs[1].function, "Node");
    EXPECT_TRUE(NamesFunction("int ArtNetNode::Run(int x) {", "Run"));
    EXPECT_TRUE(NamesFunction("void Run (void);", "Run"));
    EXPECT_FALSE(NamesFunction("void RunAll();\nint Runner = 0;", "Run"));
}

}  // namespace
