/*
 * Runs the file helpers on real temporary folders: atomic replacement, resolving a name inside a
 * base folder, finding the running program, and handing a path to an opener program. Failures
 * matter as much as successes here: a refused write must leave the old content and no stray file,
 * and a refused name must leave the output string as it was.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace orv::platform::files {
namespace {
namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    orvtest::TempDir dir;
    const fs::path file = dir.path() / "prefs.xml";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file.string(), "first", &error)) << error;
    EXPECT_EQ(orvtest::ReadFile(file), "first");

    ::chmod(file.c_str(), 0640);
    // The length is explicit because a plain C string would end at the zero byte: 6 + 1 + 9 = 16
    // bytes.
    ASSERT_TRUE(WriteFileAtomically(file.string(), std::string("second\0with zero", 16), &error)) << error;
    EXPECT_EQ(orvtest::ReadFile(file), std::string("second\0with zero", 16));
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

    ASSERT_TRUE(WriteFileAtomically(file.string(), "", &error)) << error;
    EXPECT_EQ(orvtest::ReadFile(file), "");

    // Three writes have gone to the same name, so a second entry could only be a leftover
    // temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);

    std::string data;
    EXPECT_TRUE(ReadWholeFile(file.string(), &data));
    EXPECT_FALSE(ReadWholeFile((dir.path() / "missing").string(), &data));
}

TEST(Files, FailedAtomicWriteKeepsTheOldFile) {
    orvtest::TempDir dir;
    std::string error;
    // The parent folder \"no\" does not exist, so there is nowhere to create the file.
    EXPECT_FALSE(WriteFileAtomically((dir.path() / "no" / "folder.txt").string(), "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WriteFileAtomically("", "x", &error));

    // The target is a folder: the rename fails, the folder and its content stay.
    const fs::path folder = dir.path() / "show";
    // The folder is not empty, so a rename of a plain file over it cannot succeed and any loss of
    // content would show.
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(WriteFileAtomically(folder.string(), "x", &error));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

TEST(Files, ResolveInsideFolder) {
    orvtest::TempDir dir;
    const fs::path base = dir.path() / "web";
    fs::create_directories(base / "a");
    // This link leads to the parent of the base: \"up/x\" looks like an inside name but lands
    // outside, so checking the text of the name alone would accept it.
    fs::create_directory_symlink(dir.path(), base / "up");
    fs::create_directory_symlink(base / "a", base / "alias");
    struct Case {
        const char* name;
        std::string expected;  // empty: refused
    };
    // Dots are worked out before the verdict: \"a/../b\" returns to the base and passes, while
    // \"a/../../x\" climbs one level above it and is refused. A leading slash counts as relative
    // to the base.
    const Case cases[] = {
        {"index.html", (base / "index.html").string()},
        {"a/b/c.txt", (base / "a" / "b" / "c.txt").string()},
        {"a/./b", (base / "a" / "b").string()},
        {"a/../b", (base / "b").string()},
        {"/abs/x", (base / "abs" / "x").string()},
        {"", base.string()},
        {"alias/x", (base / "alias" / "x").string()},  // a link that stays inside
        {"..", ""},
        {"../web2/x", ""},
        {"a/../../x", ""},
        {"up/x", ""},
        {"up", ""},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(ResolveInsideFolder(base.string(), c.name, &out), !c.expected.empty()) << c.name;
        EXPECT_EQ(out, c.expected.empty() ? "untouched" : c.expected) << c.name;
    }
    std::string out;
    EXPECT_FALSE(ResolveInsideFolder("", "x", &out));
    // Eight bytes with a zero in second place; a view is needed to carry the part after the zero.
    EXPECT_FALSE(ResolveInsideFolder(base.string(), std::string_view("a\0/../..", 8), &out));
    // A sibling folder whose name starts like the base is not inside it.
    fs::create_directories(dir.path() / "webx");
    // \"web\" is a prefix of \"webx\", so a bare string prefix test would let this through.
    EXPECT_FALSE(ResolveInsideFolder(base.string(), "../webx/y", &out));
}

TEST(Files, ProgramPlace) {
    EXPECT_TRUE(fs::is_regular_file(ProgramPath()));
    EXPECT_EQ(fs::path(ProgramPath()).parent_path().string(), ProgramFolder());
}

TEST(Files, OpenerGetsThePathAsOneArgumentWithoutAShell) {
    orvtest::TempDir dir;
    const fs::path opener = dir.path() / "opener";
    const fs::path record = dir.path() / "record";
    // The script prints its argument count and then each argument, every item followed by a bar.
    // It writes to a .tmp name and renames it, so the record exists only once it is complete.
    orvtest::WriteFile(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record.string() + ".tmp\"\nmv \"" +
                                   record.string() + ".tmp\" \"" + record.string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    const std::string tricky = (dir.path() / "a file; touch pwned $(id).mov").string();
    ASSERT_TRUE(OpenWithDesktop(tricky, opener.string()));
    // The opener runs as a separate process, so its record may appear late; this waits up to about
    // 500 * 10 ms = 5 s.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(record));
    // A count of 1 shows that the spaces, semicolon and $(id) stayed inside a single argument.
    EXPECT_EQ(orvtest::ReadFile(record), "1|" + tricky + "|");
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));

    EXPECT_FALSE(OpenWithDesktop(tricky, (dir.path() / "no-such-opener").string()));
    EXPECT_FALSE(OpenWithDesktop("", opener.string()));
}

}  // namespace
}  // namespace orv::platform::files
