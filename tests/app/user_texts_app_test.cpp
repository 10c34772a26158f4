// The shipped program keeps the user texts across a run: it loads them from their file at start,
// cuts a text past 16,384 bytes, and writes all 256 back when it stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(UserTextsApp, TextsSurviveARunAndLongOnesAreCut) {
    orvtest::TempDir dir;
    const fs::path app = dir.path();
    // Longer than the 16,384-byte limit by 3,616 bytes, so an uncut text would fail the comparison
    // below.
    const std::string longText(20000, 'x');
    orvtest::WriteFile(app / "VisFXText.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Credits/Text/000/0000</key><string>Hello &lt;World&gt; &#xE9;t&#xE9;</string>
	<key>Credits/Text/000/0002</key><string>)" + longText + R"(</string>
	<key>Credits/Text/000/0255</key><string>last
line</string>
</dict>
</plist>
)");
    std::string out;
    // The run must end with status 0 before the file is read: it is both input and output, so
    // after a failed run it could still hold the text written above.
    ASSERT_EQ(orvtest::RunProgram({(orvtest::BinaryDir() / "src" / "orvanetz").string(), "--app-dir", app.string(),
                                   "--run-for", "2"},
                                  60, &out),
              0)
        << out;
    const std::string saved = orvtest::ReadFile(app / "VisFXText.xml");
    // Returns the raw XML between the tags, entities still escaped. An absent key gives
    // "<missing>", so it can't pass for an empty text, which is expected as "<string/>".
    auto value = [&](const std::string& key) -> std::string {
        const std::string open = "<key>" + key + "</key>";
        size_t at = saved.find(open);
        if (at == std::string::npos) return "<missing>";
        at = saved.find('<', at + open.size());
        if (saved.compare(at, 9, "<string/>") == 0) return "";
        at = saved.find('>', at) + 1;
        return saved.substr(at, saved.find("</string>", at) - at);
    };
    // The numeric reference &#xE9; comes back as the UTF-8 bytes C3 A9, while &lt; and &gt; stay
    // escaped.
    EXPECT_EQ(value("Credits/Text/000/0000"), "Hello &lt;World&gt; \xC3\xA9t\xC3\xA9") << saved.substr(0, 600);
    // Keys 0001 and 0254 were not in the input, so finding them empty shows that unset texts are
    // written too.
    EXPECT_EQ(value("Credits/Text/000/0001"), "");
    EXPECT_EQ(value("Credits/Text/000/0002"), std::string(16384, 'x'));
    EXPECT_EQ(value("Credits/Text/000/0254"), "");
    EXPECT_EQ(value("Credits/Text/000/0255"), "last\nline");
}

}  // namespace
