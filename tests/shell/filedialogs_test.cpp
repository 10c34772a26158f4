// The rows the file dialog lists while browsing a folder: folders first (marked with "/"), then
// files, each sorted without regard to case; hidden entries left out; a folder chooser lists
// folders only; a folder that cannot be read lists nothing.
#include "shell/filedialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(FileDialogFolderRows, FoldersThenFilesSortedWithoutHiddenOnes) {
    orvtest::TempDir dir;
    for (const char* folder : {"shows", "Media", ".cache"}) fs::create_directories(dir.path() / folder);
    for (const char* file : {"b.show", "A.show", ".hidden", "c.txt"}) std::ofstream(dir.path() / file) << "x";
    const std::string here = dir.path().string();
    struct Case {
        orv::FileDialogKind kind;
        std::vector<std::string> rows;
    } cases[] = {{orv::kFileDialogOpen, {"Media/", "shows/", "A.show", "b.show", "c.txt"}},
                 {orv::kFileDialogSave, {"Media/", "shows/", "A.show", "b.show", "c.txt"}},
                 {orv::kFileDialogFolder, {"Media/", "shows/"}}};
    for (const Case& c : cases) EXPECT_EQ(orv::FileDialogFolderRows(here, c.kind), c.rows) << c.kind;
    EXPECT_TRUE(orv::FileDialogFolderRows((dir.path() / "missing").string(), orv::kFileDialogOpen).empty());
    EXPECT_TRUE(orv::FileDialogFolderRows((dir.path() / "c.txt").string(), orv::kFileDialogOpen).empty());
}

}  // namespace
