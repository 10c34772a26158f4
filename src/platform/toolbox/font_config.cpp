// Interface font names resolve to installed faces through the program's own fontconfig file.
//
// The file (resources/fonts/orvanetz-fonts.conf) is parsed into a configuration of this process
// only, which becomes fontconfig's current configuration before any text is measured or drawn;
// Pango's font maps (one per thread) take the current configuration, so every text of the
// program and every name asked here goes through the same rules. The user's and the system's
// own configuration files are left as they are.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/toolbox/internal.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigurationName = "fonts/orvanetz-fonts.conf";

struct FamilyRow {
    std::string key;  // the asked name, lower case
    FontMatch match;
};

struct FontState {
    std::mutex lock;  // families, matches and the installed cache; asked from the render task too
    std::string file;    // set before the first font work; empty: looked for beside the program
    std::string loaded;  // the file in use; empty: the system's configuration
    bool started = false;  // the configuration was chosen; a later file comes too late
    std::vector<FamilyRow> families;
    std::map<std::string, FontMatch> matches;
    std::map<std::string, bool> installed;
};

FontState& Fonts() {
    static FontState s;
    return s;
}

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// The resources folder's file: ORVANETZ_RESOURCES first, then the places a build or an
// installation puts the resources beside the program.
std::string DefaultConfigurationFile() {
    std::error_code ec;
    if (const char* env = std::getenv("ORVANETZ_RESOURCES"); env && *env) {
        fs::path p = fs::path(env) / kConfigurationName;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    const std::string prog = ProgramFolder();
    if (prog.empty()) return {};
    for (const char* rel : {"resources", "../resources", "../../resources", "../share/orvanetz/resources"}) {
        fs::path p = fs::path(prog) / rel / kConfigurationName;
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return {};
}

void LoadConfiguration() {
    FontState& st = Fonts();
    std::string path;
    {
        std::lock_guard<std::mutex> hold(st.lock);
        path = st.file.empty() ? DefaultConfigurationFile() : st.file;
        st.started = true;
    }
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        ToolboxLog("FONT - no font configuration of the program" + (path.empty() ? std::string() : " at " + path) +
                   "; fonts as the system configures them");
        return;
    }
    FcConfig* config = FcConfigCreate();
    if (!config) return;
    const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
    if (!FcConfigParseAndLoad(config, file, FcTrue) || !FcConfigBuildFonts(config)) {
        ToolboxLog("FONT - cannot load the font configuration " + path + "; fonts as the system configures them");
        FcConfigDestroy(config);
        return;
    }
    FcConfigSetCurrent(config);  // holds its own reference
    FcConfigDestroy(config);
    std::lock_guard<std::mutex> hold(st.lock);
    st.loaded = path;
}

// Style words of PostScript and full font names, as fontconfig constants.
struct StyleWord {
    const char* word;
    const char* constant;
};
constexpr StyleWord kStyleWords[] = {
    {"thin", "thin"},           {"hairline", "thin"},          {"ultralight", "extralight"},
    {"extralight", "extralight"}, {"light", "light"},          {"book", "book"},
    {"regular", nullptr},       {"roman", nullptr},            {"plain", nullptr},
    {"normal", nullptr},        {"medium", "medium"},          {"semibold", "demibold"},
    {"demibold", "demibold"},   {"demi", "demibold"},          {"bold", "bold"},
    {"extrabold", "extrabold"}, {"ultrabold", "extrabold"},    {"heavy", "heavy"},
    {"black", "black"},         {"extrablack", "extrablack"},  {"ultrablack", "extrablack"},
    {"italic", "italic"},       {"oblique", "oblique"},        {"condensed", "condensed"},
    {"semicondensed", "semicondensed"}, {"extracondensed", "extracondensed"},
    {"ultracondensed", "ultracondensed"}, {"narrow", "condensed"}, {"compressed", "extracondensed"},
    {"expanded", "expanded"},   {"extended", "expanded"},      {"wide", "expanded"}};

// Splits "CondensedExtraBold" into style words ("condensed", "extrabold"). A part that is no
// style word makes it false; `lenient` keeps the words found all the same ("BoldItalicMT").
bool StyleConstants(const std::string& text, std::vector<std::string>* out, bool lenient = false) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '_') {
            if (!cur.empty()) parts.push_back(Lower(cur)), cur.clear();
            continue;
        }
        if (std::isupper(static_cast<unsigned char>(c)) && !cur.empty()) parts.push_back(Lower(cur)), cur.clear();
        cur += c;
    }
    if (!cur.empty()) parts.push_back(Lower(cur));
    if (parts.empty()) return false;
    std::vector<std::string> found;
    bool unknown = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto find = [](const std::string& word) -> const StyleWord* {
            for (const auto& s : kStyleWords)
                if (word == s.word) return &s;
            return nullptr;
        };
        // "Extra", "Ultra", "Semi" and "Demi" qualify the word after them ("ExtraBold").
        const StyleWord* hit = i + 1 < parts.size() ? find(parts[i] + parts[i + 1]) : nullptr;
        if (hit) ++i;
        else hit = find(parts[i]);
        if (!hit) {
            if (!lenient) return false;
            unknown = true;
            continue;
        }
        if (hit->constant) found.push_back(hit->constant);
    }
    *out = std::move(found);
    return !unknown;
}

std::string EscapeFamily(const std::string& family) {
    std::string out;
    for (char c : family) {
        if (c == '\\' || c == '-' || c == ':' || c == ',') out += '\\';
        out += c;
    }
    return out;
}

// The family part of a PostScript name in words: "HelveticaNeue" is "Helvetica Neue",
// "URWGothic" is "URW Gothic".
std::string SplitWords(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto up = [&](std::size_t k) { return std::isupper(static_cast<unsigned char>(s[k])) != 0; };
        const auto low = [&](std::size_t k) { return std::islower(static_cast<unsigned char>(s[k])) != 0; };
        if (i > 0 && up(i) && s[i - 1] != ' ' && (low(i - 1) || (i + 1 < s.size() && up(i - 1) && low(i + 1))))
            out += ' ';
        out += s[i];
    }
    return out;
}

// Family names compare as fontconfig compares them: case and blanks aside.
bool SameFamily(const std::string& a, const std::string& b) {
    auto fold = [](const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    return fold(a) == fold(b);
}

// Matches a pattern as fc-match does; `served` when the face is the asked family or one the
// configuration names for it (strongly bound), not a fallback of the system.
FontMatch MatchPattern(const std::string& text) {
    FontMatch m;
    m.pattern = text;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    if (!pat) return m;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    std::vector<std::string> strong;
    FcPatternIter it;
    if (FcPatternFindIter(pat, &it, FC_FAMILY)) {
        const int n = FcPatternIterValueCount(pat, &it);
        for (int i = 0; i < n; ++i) {
            FcValue v;
            FcValueBinding b;
            if (FcPatternIterGetValue(pat, &it, i, &v, &b) == FcResultMatch && v.type == FcTypeString &&
                b == FcValueBindingStrong)
                strong.emplace_back(reinterpret_cast<const char*>(v.u.s));
        }
    }
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pat, &result);
    if (font) {
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) m.face = reinterpret_cast<char*>(family);
        if (FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch) m.style = reinterpret_cast<char*>(style);
        for (const auto& s : strong)
            if (family && SameFamily(m.face, s)) m.served = true;
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pat);
    return m;
}

}  // namespace

namespace detail {
// Pango starts fontconfig on a thread of its own; the program's configuration is made current
// first, then one layout waits for Pango so that nothing else touches fontconfig while it loads.
void EnsureFontsReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        LoadConfiguration();
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(s);
        PangoLayout* l = pango_cairo_create_layout(cr);
        pango_layout_set_text(l, "x", 1);
        PangoRectangle r;
        pango_layout_get_extents(l, nullptr, &r);
        g_object_unref(l);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    });
}
}  // namespace detail

void SetFontConfigurationFile(const std::string& path) {
    FontState& st = Fonts();
    std::unique_lock<std::mutex> hold(st.lock);
    if (!st.started) {
        st.file = path;
        return;
    }
    std::error_code ec;
    const bool same = fs::weakly_canonical(path, ec) == fs::weakly_canonical(st.loaded, ec);
    hold.unlock();
    if (!same) ToolboxLog("FONT - fonts are already in use; " + path + " is not loaded");
}

std::string FontConfigurationFile() {
    detail::EnsureFontsReady();
    FontState& st = Fonts();
    std::lock_guard<std::mutex> hold(st.lock);
    return st.loaded;
}

std::string FontPatternForName(const std::string& name) {
    std::string family = name;
    std::vector<std::string> styles;
    if (auto dash = name.find('-'); dash != std::string::npos && dash > 0) {
        // PostScript names: "Family-Style"; parts of the suffix that are no style word ("MT")
        // are left out.
        family = SplitWords(name.substr(0, dash));
        StyleConstants(name.substr(dash + 1), &styles, true);
    } else {
        // Full names: trailing style words ("Helvetica Neue UltraLight").
        auto space = family.find_last_of(' ');
        while (space != std::string::npos && space > 0) {
            std::vector<std::string> last;
            if (!StyleConstants(family.substr(space + 1), &last)) break;
            styles.insert(styles.begin(), last.begin(), last.end());
            family.erase(space);
            space = family.find_last_of(' ');
        }
    }
    std::string out = EscapeFamily(family);
    for (const auto& s : styles) out += ":" + s;
    return out;
}

FontMatch MatchFontName(const std::string& name) {
    detail::EnsureFontsReady();
    FontState& st = Fonts();
    std::lock_guard<std::mutex> hold(st.lock);
    const std::string key = Lower(name);
    auto it = st.matches.find(key);
    if (it != st.matches.end()) return it->second;
    FontMatch m = name.empty() ? FontMatch{} : MatchPattern(FontPatternForName(name));
    st.matches[key] = m;
    return m;
}

bool IsFontInstalled(const std::string& name) {
    detail::EnsureFontsReady();
    FontState& st = Fonts();
    std::lock_guard<std::mutex> hold(st.lock);
    auto key = Lower(name);
    auto it = st.installed.find(key);
    if (it != st.installed.end()) return it->second;
    bool found = false;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    if (fs) {
        for (int i = 0; i < fs->nfont && !found; ++i) {
            const char* objs[] = {FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME};
            for (const char* obj : objs) {
                FcChar8* v = nullptr;
                for (int k = 0; FcPatternGetString(fs->fonts[i], obj, k, &v) == FcResultMatch; ++k) {
                    if (Lower(reinterpret_cast<const char*>(v)) == key) found = true;
                }
            }
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    st.installed[key] = found;
    return found;
}

short FindFontFamily(const std::string& name) {
    const FontMatch m = MatchFontName(name);
    FontState& st = Fonts();
    std::lock_guard<std::mutex> hold(st.lock);
    const std::string key = Lower(name);
    for (std::size_t i = 0; i < st.families.size(); ++i)
        if (st.families[i].key == key) return static_cast<short>(i + 1);
    if (!m.served) return 0;
    st.families.push_back({key, m});
    return static_cast<short>(st.families.size());
}

std::string FontFamilyFace(short family) {
    FontState& st = Fonts();
    std::lock_guard<std::mutex> hold(st.lock);
    if (family >= 1 && static_cast<std::size_t>(family) <= st.families.size()) return st.families[family - 1].match.face;
    return "DejaVu Sans";
}

}  // namespace orv::platform
