/*
 * Checks how the application's folder paths are built, confined and created, then how plug-ins are
 * found, loaded and let go, and ends with a short clipboard check. The folder fixture makes a
 * fresh temporary tree and points the process-wide folder setting at it, so the functions under
 * test read that setting and not the machine's real folders. The plug-in fixture builds on it:
 * test plug-ins are copied into the tree before the search runs, and they report loading and
 * unloading through a log file named by an environment variable. Many checks rely on order, such
 * as a lookup that fails before its folder exists and succeeds after.
 */
#include "core/folders.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "support/test_support.h"

namespace orv {
namespace {
namespace fs = std::filesystem;

// An application folder and a resources folder of their own for each test.
class Folders : public ::testing::Test {
protected:
    // Both folders must exist before they are registered, as the tests put files and subfolders
    // straight into them.
    void SetUp() override {
        app = tmp.path() / "app";
        res = tmp.path() / "res";
        fs::create_directories(app);
        fs::create_directories(res);
        SetApplicationFolders(app.string(), res.string());
    }
    // The setting outlives the fixture object, so it is replaced here and not left pointing into
    // this test's temporary tree.
    void TearDown() override { SetApplicationFolders(""); }

    orvtest::TempDir tmp;
    fs::path app, res;
};

// Turns a path function's result into one comparable string: a failure becomes "(failed)", so it
// shows up in the mismatch text and the unfilled buffer is never read.
std::string Get(bool (*fn)(char*, std::size_t)) {
    char buffer[2048];
    return fn(buffer, sizeof buffer) ? std::string(buffer) : std::string("(failed)");
}

TEST_F(Folders, FixedPlacesOfTheApplication) {
    EXPECT_EQ(Get(GetApplicationFolderPath), app.string());
    char buffer[2048];
    // This one returns a status, with 0 for success, so it cannot go through Get, which expects
    // true for success.
    ASSERT_EQ(GetApplicationResourcePathFromBundle(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), res.string());
    EXPECT_EQ(Get(FindOrvWSResourceFolderPath), (res / "orvws_sv_171108").string());
    EXPECT_EQ(Get(GetExternalOrvwsFolderPath), (app / "orvws").string());

    // The per-user folders are made inside the application folder.
    EXPECT_EQ(Get(GetUserHomeDirectoryDocumentsPath), (app / "Documents").string());
    EXPECT_EQ(Get(GetUserTempDirectoryDocumentsPath), (app / "Temp").string());
    EXPECT_EQ(Get(GetUserLogDirectoryPath), (app / "Library").string());
    EXPECT_TRUE(fs::is_directory(app / "Documents"));
    EXPECT_TRUE(fs::is_directory(app / "Temp"));
    EXPECT_TRUE(fs::is_directory(app / "Library"));

    // A path that does not fit is a failure and is never cut.
    char small[8];
    // The fill has no terminator and serves as a marker: the first byte is still X after the three
    // failed calls only if none of them started writing a path.
    std::memset(small, 'X', sizeof small);
    EXPECT_FALSE(GetApplicationFolderPath(small, sizeof small));
    EXPECT_EQ(GetApplicationResourcePathFromBundle(small, sizeof small), -43);
    EXPECT_FALSE(GetUserHomeDirectoryDocumentsPath(small, sizeof small));
    EXPECT_EQ(small[0], 'X');

    std::string path;
    // Unlike the per-user folders above, these three are only looked up and not created. The same
    // calls succeed once the folders exist, so an earlier failure must not be remembered.
    EXPECT_FALSE(FindQuorlaMediaDirectory(&path));
    EXPECT_FALSE(FindExternalApplicationPathMediaDirectory(&path));
    EXPECT_FALSE(FindExternalModelFolderDirectory(&path));
    fs::create_directories(app / "Quorla Media Library");
    fs::create_directories(app / "Media Library");
    fs::create_directories(app / "Models");
    EXPECT_TRUE(FindQuorlaMediaDirectory(&path));
    EXPECT_EQ(path, (app / "Quorla Media Library").string());
    EXPECT_TRUE(FindExternalApplicationPathMediaDirectory(&path));
    EXPECT_EQ(path, (app / "Media Library").string());
    EXPECT_TRUE(FindExternalModelFolderDirectory(&path));
    EXPECT_EQ(path, (app / "Models").string());

    EXPECT_EQ(GetApplicationResourceFSSpecFromBundle(&path), 0);
    EXPECT_EQ(path, res.string());
    EXPECT_EQ(GetApplicationPackageFSSpecFromBundle(&path), 0);
    // The package path names a file, not a directory. As path still held the resources folder
    // before the call, this also shows that it was replaced.
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_TRUE(GetExecutableApplicationFSRef(&path));
    EXPECT_EQ(AmIBundled(), 1);
}

TEST_F(Folders, CachedUserFoldersAreKeptUntilTheFoldersAreSetAgain) {
    // The first call fills the cache with a path under app. If setting the folders did not drop
    // it, the last call would still return that old path.
    EXPECT_EQ(Get(GetUserHomeDirectoryDocumentsPath), (app / "Documents").string());
    const fs::path other = tmp.path() / "other";
    fs::create_directories(other);
    SetApplicationFolders(other.string(), res.string());
    EXPECT_EQ(Get(GetUserHomeDirectoryDocumentsPath), (other / "Documents").string());
}

TEST_F(Folders, UserFolderThatCannotBeMadeIsReported) {
    // The application folder is a plain file: nothing can be made inside it.
    const fs::path file = tmp.path() / "file";
    orvtest::WriteFile(file, "x");
    SetApplicationFolders(file.string(), res.string());
    ::testing::internal::CaptureStdout();
    // The parent exists but is not a directory, so creation fails and each function has to return
    // false instead of a path that cannot be used.
    EXPECT_EQ(Get(GetUserHomeDirectoryDocumentsPath), "(failed)");
    EXPECT_EQ(Get(GetUserTempDirectoryDocumentsPath), "(failed)");
    EXPECT_EQ(Get(GetUserLogDirectoryPath), "(failed)");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Cant get documents folder path :"), std::string::npos) << out;
    EXPECT_NE(out.find("Cant get temp folder path :"), std::string::npos) << out;
}

TEST_F(Folders, FilePathFromLocationStaysInsideItsFolder) {
    fs::create_directories(res / "orvws_sv_171108" / "Scripts");
    fs::create_directories(app / "sub");
    // A link inside the folder that leads out of it.
    fs::create_directory_symlink(tmp.path(), app / "escape");
    struct Case {
        // As the cases show, 1 is the Scripts folder inside the web resources, 2 the application
        // folder and 3 the resources folder. Other values, here 0 and 4, are refused.
        short location;
        const char* name;
        std::string expected;  // empty: refused
    };
    // The check is on where the path ends up, not on whether it contains "..": "sub/../page.html"
    // comes back to app and is accepted, while "sub/../../x" climbs one level above app and is
    // refused. "../res/TEXT/1.txt" is refused too, although it leads into the resources folder,
    // because location 2 covers only app. The accepted files do not exist, so a result says
    // nothing about existence.
    const std::vector<Case> cases = {
        {1, "start.js", (res / "orvws_sv_171108" / "Scripts" / "start.js").string()},
        {2, "sub/page.html", (app / "sub" / "page.html").string()},
        {3, "TEXT/1.txt", (res / "TEXT" / "1.txt").string()},
        {2, "sub/../page.html", (app / "page.html").string()},
        {2, "/etc/passwd", (app / "etc" / "passwd").string()},  // read inside the folder
        {2, "../res/TEXT/1.txt", ""},
        {2, "sub/../../x", ""},
        {1, "../x.js", ""},                                      // out of Scripts
        {3, "..", ""},
        {2, "escape/res/x", ""},
        {4, "start.js", ""},
        {0, "start.js", ""},
    };
    for (const auto& c : cases) {
        char out[2048];
        // A marker text, so that a refused name can be shown to leave the caller's buffer alone.
        std::strcpy(out, "untouched");
        const bool ok = GetFilePathFromLocation(0, c.location, c.name, out);
        EXPECT_EQ(ok, !c.expected.empty()) << c.location << " " << c.name;
        EXPECT_EQ(std::string(out), c.expected.empty() ? "untouched" : c.expected) << c.location << " " << c.name;
    }
    char small[10];
    std::strcpy(small, "untouched");
    // "page.html" alone would fit, being nine characters and a terminator in ten bytes. It is the
    // full path, with the folder in front, that has to fit.
    EXPECT_FALSE(GetFilePathFromLocation(0, 2, "page.html", small, sizeof small));
    EXPECT_STREQ(small, "untouched");
    EXPECT_FALSE(GetFilePathFromLocation(0, 2, nullptr, small, sizeof small));
}

TEST_F(Folders, MakeDirectoryInApplicationFolder) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MakeDirectoryInApplicationFolderPath("Media Library", 0), 0);
    // A folder that is already there is reported as EEXIST, not as success, so callers that only
    // want it to exist must accept that value.
    EXPECT_EQ(MakeDirectoryInApplicationFolderPath("Media Library", 0), EEXIST);
    EXPECT_EQ(MakeDirectoryInApplicationFolderPath(nullptr, 0), -1);
    // Only the last part of the path is created; missing parents give ENOENT.
    EXPECT_EQ(MakeDirectoryInApplicationFolderPath("no/such/parent", 0), ENOENT);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(app / "Media Library"));
    EXPECT_NE(out.find("DIR Created directory " + (app / "Media Library").string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DIR Error creating directory " + (app / "Media Library").string() + "\n"), std::string::npos)
        << out;
}

// ---- Plug-ins ------------------------------------------------------------------------------

class Plugins : public Folders {
protected:
    void SetUp() override {
        Folders::SetUp();
        // The variable must be set before any plug-in is loaded, because the load itself is one of
        // the lines the tests expect.
        log = tmp.path() / "plugin.log";
        ::setenv("ORV_TEST_PLUGIN_LOG", log.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORV_TEST_PLUGIN_LOG");
        Folders::TearDown();
    }
    // Copies a built test plug-in under its short name, so "alpha" becomes alpha.so and is offered
    // with the name "alpha". Each copy is a separate file, which the loader treats as a separate
    // library.
    void Place(const char* plugin, const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file((orvtest::BinaryDir() / "tests") / (std::string("orv_test_plugin_") + plugin + ".so"),
                      folder / (std::string(plugin) + ".so"), fs::copy_options::overwrite_existing);
    }
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::string text = fs::exists(log) ? orvtest::ReadFile(log) : "";
        // Takes only lines ended by a newline. For "load alpha\n" the newline is at 10, so the
        // next search starts at 11. A missing log gives no lines.
        for (std::size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
            lines.push_back(text.substr(pos, nl - pos));
        return lines;
    }
    static bool IsLoaded(const std::string& path) {
        // RTLD_NOLOAD returns a handle only if the library is already in the process, but that
        // handle adds a reference. Without the dlclose the probe itself would keep the plug-in
        // loaded and spoil later checks.
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) ::dlclose(h);
        return h != nullptr;
    }

    fs::path log;
};

TEST_F(Plugins, BothFoldersSearchedAndRejectedPluginsUnloadedAtOnce) {
    const fs::path inside = res / "Finished plugins UB";
    const fs::path beside = app / "TZ Plugins";
    Place("alpha", inside);
    Place("beta", inside);
    Place("gamma", beside);
    orvtest::WriteFile(inside / "broken.so", "not a shared object");
    orvtest::WriteFile(inside / "notes.txt", "ignored");

    std::vector<PluginBundle> kept;
    std::vector<std::string> offered;
    std::vector<bool> previousStillLoaded;
    std::string previous;
    ::testing::internal::CaptureStdout();
    const int accepted = FindAllPlugins([&](PluginBundle& bundle) {
        offered.push_back(bundle.name());
        // Runs on entry to each later offer, so it records what became of the previous plug-in
        // after its callback returned.
        if (!previous.empty()) previousStillLoaded.push_back(IsLoaded(previous));
        // The path is copied before the bundle may be moved into kept below.
        previous = bundle.path();
        auto name = reinterpret_cast<const char* (*)()>(bundle.Symbol("orv_test_plugin_name"));
        EXPECT_NE(name, nullptr);
        if (name && std::string(name()) == "beta") return false;
        // Moving the bundle out takes over ownership, so the code stays loaded for as long as kept
        // holds it.
        kept.push_back(std::move(bundle));
        return true;
    });
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(offered, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_NE(out.find("broken.so"), std::string::npos) << "a file that does not load is logged and skipped";
    // alpha was kept while beta was offered; beta was gone before gamma was loaded.
    EXPECT_EQ(previousStillLoaded, (std::vector<bool>{true, false}));
    // There is no "unload alpha" or "unload gamma" line, since kept still holds both.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"load alpha", "load beta", "unload beta", "load gamma"}));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[0].loaded());
    EXPECT_TRUE(IsLoaded((inside / "alpha.so").string()));

    kept.clear();  // the owner lets go: the code is unloaded
    EXPECT_FALSE(IsLoaded((inside / "alpha.so").string()));
    EXPECT_FALSE(IsLoaded((beside / "gamma.so").string()));
}

// A plug-in file accepted from an earlier folder is not loaded again from a later one (two
// copies would both start and both install their sound procedures); a refused one may be.
TEST_F(Plugins, AFileNameAcceptedOnceIsNotLoadedAgainFromALaterFolder) {
    const fs::path inside = res / "Finished plugins UB";
    const fs::path beside = app / "TZ Plugins";
    Place("alpha", inside);
    Place("beta", inside);
    Place("alpha", beside);
    Place("beta", beside);
    std::vector<std::string> offered;
    std::vector<PluginBundle> kept;
    ::testing::internal::CaptureStdout();
    const int accepted = FindAllPlugins([&](PluginBundle& b) {
        offered.push_back(b.path());
        // The second offer is the beta in the resources folder. The one beside the application
        // comes third and is accepted, so the two accepted are the first alpha and the second
        // beta.
        if (b.name() == "beta" && offered.size() == 2) return false;  // the first beta is refused
        kept.push_back(std::move(b));
        return true;
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(offered, (std::vector<std::string>{(inside / "alpha.so").string(), (inside / "beta.so").string(),
                                                 (beside / "beta.so").string()}));
    EXPECT_NE(out.find("already loaded from an earlier folder"), std::string::npos) << out;
}

TEST_F(Plugins, WithoutThePluginsFolderBesideOnlyTheBundledOnesAreOffered) {
    Place("alpha", res / "Finished plugins UB");
    std::vector<std::string> offered;
    // The result counts accepted plug-ins, not offered ones, so a refusal gives 0 although the
    // code was loaded and unloaded.
    EXPECT_EQ(FindAllPlugins([&](PluginBundle& b) {
                  offered.push_back(b.name());
                  return false;
              }),
              0);
    EXPECT_EQ(offered, (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"load alpha", "unload alpha"}));

    // No plug-in folders at all: nothing offered, no error.
    fs::remove_all(res / "Finished plugins UB");
    offered.clear();
    EXPECT_EQ(FindAllPlugins([&](PluginBundle& b) {
                  offered.push_back(b.name());
                  return true;
              }),
              0);
    EXPECT_TRUE(offered.empty());
}

TEST_F(Plugins, AcceptedWithoutTakingItStaysLoadedForTheProcess) {
    const fs::path beside = app / "TZ Plugins";
    Place("gamma", beside);
    // The callback accepts but does not move the bundle out, so no owner is left to unload it.
    EXPECT_EQ(FindAllPlugins([](PluginBundle&) { return true; }), 1);
    const std::string path = (beside / "gamma.so").string();
    EXPECT_TRUE(IsLoaded(path));
    // Let it go again so that the next test starts clean.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // This handle is a second reference on top of the one left by the search, hence two closes
    // before the library goes.
    ASSERT_NE(h, nullptr);
    ::dlclose(h);
    ::dlclose(h);
    EXPECT_FALSE(IsLoaded(path));
}

TEST(Clipboard, TextPastedHeadlessStaysInTheProcess) {
    platform::clipboard::SetBackend(platform::clipboard::Backend::Automatic);
    EXPECT_EQ(pasteTextToClipboard("Cue 12 \xE2\x80\xA2 go"), 0);
    EXPECT_EQ(platform::clipboard::GetText(), "Cue 12 \xE2\x80\xA2 go");
    // A null text counts as success and empties the clipboard, replacing the text set before.
    EXPECT_EQ(pasteTextToClipboard(nullptr), 0);
    EXPECT_EQ(platform::clipboard::GetText(), "");
}

}  // namespace
}  // namespace orv
