// The layers page through the real server and the program's wiring: a table sent again as it
// was last built must never show what has since changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "colourfx/catalogue.h"
#include "core/folders.h"
#include "engine/layer.h"
#include "library/media_library.h"
#include "remote/commands.h"
#include "remote/http_server.h"
#include "remote_fixture.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// The division of one layer (1-based) in a layers page.
std::string LayerDivision(const std::string& page, int layer) {
    // The closing quote is part of the search, so layer 1 does not stop at Layer10. The cut ends
    // at the first closing div tag, so a nested division would shorten the result.
    const size_t from = page.find("<div id=\"Layer" + std::to_string(layer) + "\"");
    if (from == std::string::npos) return {};
    return page.substr(from, page.find("</div>", from) - from);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Gives each test its own library of two clips and keeps the server stopped between fetches, so
// values and files change while nothing is being served.
class LayersPagePeer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but GoogleTest still calls TearDown, which
        // therefore has to work with nothing wired or scanned.
        if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
        WireProgram(WiringOptions{.startWindowToolkit = false});
        SetApplicationFolders(app.str(), (orvtest::SourceDir() / "resources").string());
        orvtest::ResetLayers();
        SetMaxOrvLayers(2, 8);
        library = media.path() / "Media Library";
        fs::create_directories(library / "001 Clips");
        orvtest::WriteFile(library / "001 Clips" / "000 first.mov", "x");
        orvtest::WriteFile(library / "001 Clips" / "001 second.mov", "x");
        Rescan();
        // Tests start from the mode with more tables, whatever was left before; the page test
        // counts on its first toggle making the page smaller.
        if (GetWebLayerDisplayMode() == 0) ToggleDisplay();
    }
    void TearDown() override {
        StopWebServer();
        LIBRARY_SCAN_SOURCES none;
        SetLibraryScanSources(&none);
        OrvaneIIIFindLibraryFiles(0, 0);
        SetMaxOrvLayers(2, 32);
        SetApplicationFolders("");
    }
    void Rescan() {
        LIBRARY_SCAN_SOURCES sources;
        sources.mainLibrary = library.string();
        SetLibraryScanSources(&sources);
        OrvaneIIIFindLibraryFiles(0, 0);
    }
    void ToggleDisplay() {
        port = orvtest::StartLoopbackServer();
        orvtest::Curl(port, "/commands/?LayerDisplay=1");
        StopWebServer();
    }
    // The page fetched twice from a server started after the change (so the change happens
    // before the server reads): the first build and the table as kept.
    std::pair<std::string, std::string> TwoPages() {
        port = orvtest::StartLoopbackServer();
        EXPECT_GT(port, 0);
        // Order matters: the first fetch takes the marks for what changed since the last report,
        // the second asks the same server with nothing changed in between.
        std::string first = orvtest::Body(orvtest::Curl(port, "/orvws/layers.html"));
        std::string second = orvtest::Body(orvtest::Curl(port, "/orvws/layers.html"));
        StopWebServer();
        return {first, second};
    }
    // Layers count from 0 here but from 1 in LayerDivision: what Set(2, 14, ...) stores is looked
    // for in layer 3.
    static void Set(int layer, int parameter, float value) { GetGLMovie(layer)->parameters[parameter].value.store(value); }

    orvtest::TempDir app, media;
    fs::path library;
    int port = 0;
};

TEST_F(LayersPagePeer, ATableFollowsEveryChangeOfWhatItShows) {
    // Two colour FX whose first parameters are named differently.
    long fxA = -1, fxB = -1;
    const char* labelA = nullptr;
    const char* labelB = nullptr;
    // Effects without a label are passed over. With labels none, X, X, Y the loop takes index 1 as
    // fxA, skips 2 because the text is equal, takes 3 as fxB and stops.
    for (short i = 0; i < GetNumColourShaderPlugins() && fxB < 0; ++i) {
        const long id = GetIndexedColourFXID(i);
        const char* label = nullptr;
        GetColourShaderPluginFlagsLabels(id, nullptr, &label, nullptr, nullptr);
        if (label == nullptr) continue;
        if (fxA < 0) fxA = id, labelA = label;
        else if (std::string(label) != labelA) fxB = id, labelB = label;
    }
    // fxB is set only after fxA, so this one check also ensures that both label pointers are set
    // before strings are made from them below.
    ASSERT_GE(fxB, 0) << "the catalogue has two colour FX with differently named parameters";
    Set(0, 28, 1.0f);
    Set(0, 29, 0.0f);
    Set(1, 11, static_cast<float>(fxA));
    Set(2, 14, 0.0f);
    const auto [before, kept] = TwoPages();
    ASSERT_NE(LayerDivision(kept, 1).find("<p>000 first.mov</p>"), std::string::npos) << LayerDivision(kept, 1);
    ASSERT_NE(LayerDivision(kept, 2).find("<p>" + std::string(labelA) + "</p>"), std::string::npos);
    // Marks from the set-up may appear on the first page only; the kept one must have none, or
    // later marks could not be put down to a single change.
    ASSERT_EQ(Count(kept, "layervalsel"), 0u);

    struct Change {
        const char* what;
        std::function<void()> make;
        int layer;
        std::string shown, gone;
        bool marked;  // a value changed: the first page marks it
    };
    // The rows build on each other and must keep this order: the second expects the 0.125 of the
    // first to be gone, and the rename works on the file the third selected. Minus zero compares
    // equal to zero, so only the printed sign tells them apart.
    const Change changes[] = {
        {"a value", [] { Set(2, 14, 0.125f); }, 3, "<p>0.125000</p>", "", true},
        {"a value to minus zero", [] { Set(2, 14, -0.0f); }, 3, "<p>-0.000000</p>", "<p>0.125000</p>", true},
        {"the layer's file", [] { Set(0, 29, 1.0f); }, 1, "<p>001 second.mov</p>", "<p>000 first.mov</p>", true},
        {"the file's name in the library, no value changed",
         [&] {
             // Parameter 29 stays at 1.0 while the name changes, so a table kept by parameter
             // values alone would still show the old name.
             fs::rename(library / "001 Clips" / "001 second.mov", library / "001 Clips" / "001 renamed.mov");
             Rescan();
         },
         1, "<p>001 renamed.mov</p>", "<p>001 second.mov</p>", false},
        {"the layer's colour FX and so its labels", [&] { Set(1, 11, static_cast<float>(fxB)); }, 2,
         "<p>" + std::string(labelB) + "</p>", "<p>" + std::string(labelA) + "</p>", true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto [first, second] = TwoPages();
        for (const std::string& page : {first, second}) {
            const std::string division = LayerDivision(page, c.layer);
            EXPECT_NE(division.find(c.shown), std::string::npos) << division;
            // An empty string is found at position 0 of any text, so without this condition the
            // row with nothing to disappear would fail.
            if (!c.gone.empty()) {
                EXPECT_EQ(division.find(c.gone), std::string::npos) << division;
            }
        }
        EXPECT_EQ(Count(first, "layervalsel") > 0, c.marked) << "a changed value is marked once";
        EXPECT_EQ(Count(second, "layervalsel"), 0u);
    }

    // Fewer row groups shown: every table is smaller, and back again.
    ToggleDisplay();
    // SetUp sets a maximum of 8 layers, so the counts come to one table per layer, then 6 x 8 =
    // 48. The second page is counted because a kept table has to follow the mode too.
    EXPECT_EQ(Count(TwoPages().second, "<table width=670"), 8u);
    ToggleDisplay();
    EXPECT_EQ(Count(TwoPages().second, "<table width=670"), 48u);
}

// The object of the layer reply with that id ("02-001": layer 2's first parameter).
std::string JsonObject(const std::string& reply, const std::string& id) {
    // The result begins at the id and ends at the first closing brace, so a field written before
    // the id is not in it. An unknown id gives an empty text, in which the searches below find
    // nothing and so fail.
    const size_t from = reply.find("\"id\" : \"" + id + "\"");
    if (from == std::string::npos) return {};
    return reply.substr(from, reply.find('}', from) - from);
}

TEST_F(LayersPagePeer, TheLayerJsonFollowsEveryChangeOfWhatItReports) {
    Set(0, 28, 1.0f);
    Set(0, 29, 0.0f);
    Set(1, 7, 0.0f);
    // Replies fetched from a server started after the change, as the pages are.
    auto replies = [&](std::initializer_list<const char*> paths) {
        port = orvtest::StartLoopbackServer();
        EXPECT_GT(port, 0);
        std::vector<std::string> out;
        for (const char* path : paths) out.push_back(orvtest::Body(orvtest::Curl(port, path)));
        StopWebServer();
        return out;
    };
    const char* all = "/commands/?GetLayerJSON=0";
    // The second reply is read, so marks left by the set-up are used up before the first change.
    ASSERT_NE(JsonObject(replies({all, all})[1], "01-004").find("\"value_s\" : \"000 first.mov\""), std::string::npos);

    struct Change {
        const char* what;
        std::function<void()> make;
        std::string id, shown;
        bool marked;  // the value changed: the first reply marks it
    };
    const Change changes[] = {
        {"a value", [] { Set(1, 7, 0.5f); }, "02-001", "\"value\" : 0.500000,", true},
        {"a value to minus zero", [] { Set(1, 7, -0.0f); }, "02-001", "\"value\" : -0.000000,", true},
        {"the file's name in the library, no value changed",
         [&] {
             fs::rename(library / "001 Clips" / "000 first.mov", library / "001 Clips" / "000 renamed.mov");
             Rescan();
         },
         "01-004", "\"value_s\" : \"000 renamed.mov\"", false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::vector<std::string> two = replies({all, all});
        for (const std::string& reply : two) EXPECT_NE(JsonObject(reply, c.id).find(c.shown), std::string::npos) << reply;
        EXPECT_NE(JsonObject(two[0], c.id).find(c.marked ? "\"valuechanged\" : \"1\"" : "\"valuechanged\" : \"0\""),
                  std::string::npos);
        EXPECT_NE(JsonObject(two[1], c.id).find("\"valuechanged\" : \"0\""), std::string::npos);
    }

    // A reply for one layer reports a value in between; back at the value the whole reply last
    // reported, that reply marks it changed again, as it is since the last report.
    Set(1, 7, 0.25f);
    // The whole reply last gave -0.0, this one gives 0.25, and the value then returns to -0.0.
    // Compared with its own last values alone, the whole reply would see no difference; the last
    // reported value is shared by both kinds of reply, so the mark must be 1.
    EXPECT_NE(replies({"/commands/?GetLayerJSON=2"})[0].find("\"valuechanged\" : \"1\""), std::string::npos);
    Set(1, 7, -0.0f);
    const std::vector<std::string> back = replies({all, all});
    EXPECT_NE(JsonObject(back[0], "02-001").find("\"valuechanged\" : \"1\""), std::string::npos) << back[0];
    EXPECT_NE(JsonObject(back[1], "02-001").find("\"valuechanged\" : \"0\""), std::string::npos);
}

}  // namespace
