// Interface font names through the program's own fontconfig file.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/toolbox.h"

namespace orv::platform {
namespace {

TEST(FontNames, PostScriptAndFullNamesBecomePatterns) {
    struct Case {
        const char* name;
        const char* pattern;
    } cases[] = {
        {"Helvetica", "Helvetica"},
        {"Helvetica-Bold", "Helvetica:bold"},
        {"Helvetica-Oblique", "Helvetica:oblique"},
        {"HelveticaNeue-Bold", "Helvetica Neue:bold"},
        {"GillSans-Light", "Gill Sans:light"},
        {"URWGothic-DemiOblique", "URW Gothic:demibold:oblique"},
        {"Futura-CondensedExtraBold", "Futura:condensed:extrabold"},
        {"Futura-CondensedMedium", "Futura:condensed:medium"},
        {"Times-Roman", "Times"},
        {"Arial-BoldItalicMT", "Arial:bold:italic"},  // words that are no style are left out
        {"Helvetica Neue UltraLight", "Helvetica Neue:extralight"},
        {"Helvetica Neue Light", "Helvetica Neue:light"},
        {"Gill Sans", "Gill Sans"},  // "Sans" is part of the family
        {"Apple LiGothic", "Apple LiGothic"},
        {"Lucida Grande", "Lucida Grande"},
    };
    for (const auto& c : cases) EXPECT_EQ(FontPatternForName(c.name), c.pattern) << c.name;
}

TEST(FontNames, TheProgramsFileIsLoadedWithoutBeingAsked) {
    // Tests and the program find the shipped file beside the program.
    const std::string file = FontConfigurationFile();
    EXPECT_NE(file.find("resources/fonts/orvanetz-fonts.conf"), std::string::npos) << file;
}

TEST(FontNames, TableFamiliesResolveToFreeFacesOfTheirKind) {
    struct Case {
        const char* name;
        const char* face;
        const char* style;
    } cases[] = {
        {"helvetica", "Nimbus Sans", "Regular"},
        {"Helvetica-Bold", "Nimbus Sans", "Bold"},
        {"Helvetica-Oblique", "Nimbus Sans", "Italic"},
        {"Helvetica Neue", "Nimbus Sans", "Regular"},
        {"HelveticaNeue-Bold", "Nimbus Sans", "Bold"},
        {"Arial", "Liberation Sans", "Regular"},
        {"times", "Nimbus Roman", "Regular"},
        {"courier", "Nimbus Mono PS", "Regular"},
        {"monaco", "DejaVu Sans Mono", "Book"},
        {"Menlo", "DejaVu Sans Mono", "Book"},
        {"Futura-Medium", "URW Gothic", "Book"},
        {"Futura-CondensedExtraBold", "Nimbus Sans Narrow", "Bold"},
        {"Futura-CondensedMedium", "Nimbus Sans Narrow", "Regular"},
        {"geneva", "DejaVu Sans", "Book"},
        {"Lucida Grande", "DejaVu Sans", "Book"},
        {"chicago", "DejaVu Sans", "Book"},
        {"Optima", "DejaVu Sans", "Book"},
        {"Sans", "DejaVu Sans", "Book"},
    };
    for (const auto& c : cases) {
        const FontMatch m = MatchFontName(c.name);
        EXPECT_TRUE(m.served) << c.name;
        EXPECT_EQ(m.face, c.face) << c.name << " (" << m.pattern << ")";
        EXPECT_EQ(m.style, c.style) << c.name << " (" << m.pattern << ")";
        const short id = FindFontFamily(c.name);
        EXPECT_NE(id, 0) << c.name;
        EXPECT_EQ(FontFamilyFace(id), c.face) << c.name;
    }
}

TEST(FontNames, NamesNothingServesAreNotTakenForTheFallback) {
    // The system still offers its default face, but no rule and no face of that name serves it.
    const FontMatch m = MatchFontName("No Such Family 123");
    EXPECT_FALSE(m.served);
    EXPECT_FALSE(m.face.empty());
    EXPECT_EQ(FindFontFamily("No Such Family 123"), 0);
    EXPECT_EQ(FindFontFamily(""), 0);
    // The same name asked twice keeps its id; names differing in case share it.
    EXPECT_EQ(FindFontFamily("Helvetica"), FindFontFamily("helvetica"));
    EXPECT_NE(FindFontFamily("Helvetica"), FindFontFamily("Monaco"));
}

TEST(FontNames, CondensedInterfaceTextTakesTheNarrowFace) {
    // The windows draw the table's condensed Helvetica rows with the family id and a style bit;
    // the file's width rule must reach Pango's own matching, not only fc-match.
    const short helvetica = FindFontFamily("helvetica");
    ASSERT_NE(helvetica, 0);
    const std::string text = "Condensed cue names";
    const double plain = MeasureText(helvetica, 12, 0, text);
    const double condensed = MeasureText(helvetica, 12, kStyleCondensed, text);
    EXPECT_LT(condensed, plain * 0.9) << plain << " " << condensed;
    // Bold is wider than plain in the same face.
    EXPECT_GT(MeasureText(helvetica, 12, kStyleBold, text), plain);
}

}  // namespace
}  // namespace orv::platform
