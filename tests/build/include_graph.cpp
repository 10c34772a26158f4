/*
 * Turns the build's CMake text into a graph of libraries and holds the include lines of source
 * files against it. ParseGraph comes first; its Graph then goes to CheckIncludes, which judges
 * each include line by itself, and to CheckDeclarations, which gathers the includes per library
 * and compares them with the declared dependencies. Both assign a file to a library by its folder
 * and read includes with the same line scanner. Everything works on texts handed in, and faults
 * come back as messages, so one run reports many of them.
 */
#include "build/include_graph.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>

namespace orvtest::graph {
namespace {

// Names are compared whole, so a header missing here needs an allow-list entry wherever a file
// outside the platform layers includes it in angle brackets.
constexpr const char* kStandardHeaders[] = {
    // C++20
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono", "codecvt", "compare",
    "complex", "concepts", "condition_variable", "coroutine", "deque", "exception", "execution", "filesystem",
    "format", "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd",
    "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map", "memory", "memory_resource",
    "mutex", "new", "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream", "stack",
    "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream", "system_error", "thread",
    "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility", "valarray",
    "variant", "vector", "version",
    // The C library as C++ has it
    "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath", "csetjmp",
    "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cuchar", "cwchar",
    "cwctype",
    // C (headers shared with plug-ins written in C)
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h", "limits.h",
    "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h", "stdatomic.h", "stdbool.h",
    "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "stdnoreturn.h", "string.h", "tgmath.h", "threads.h",
    "time.h", "uchar.h", "wchar.h", "wctype.h",
};

// Drops CMake comments but keeps a '#' inside double quotes: `"a#b" # c` becomes `"a#b" `. The
// quote state starts afresh on each line, so a quoted text is expected to end on the line where it
// began.
std::string StripComments(const std::string& text) {
    std::string out;
    bool quoted = false, comment = false;
    for (char c : text) {
        // The newline that ends a comment is itself kept; without it the last word before the
        // comment and the first word of the next line would run together.
        if (c == '\n') {
            comment = false;
            quoted = false;
        } else if (comment) {
            continue;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            comment = true;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// The argument lists of every call of `function` in a CMake text, as words.
std::vector<std::vector<std::string>> Calls(const std::string& cmake, const std::string& function) {
    const std::string text = StripComments(cmake);
    std::vector<std::vector<std::string>> calls;
    const std::string opener = function + "(";
    for (size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
        // The name must start the text or follow white space, so a longer name that merely ends in
        // `function` is not taken for a call.
        if (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1]))) continue;
        const size_t start = at + opener.size();
        // The first ')' ends the list, so arguments may hold no parenthesis of their own. When
        // there is none, no later call can be closed either, and the scan stops with the calls
        // found so far.
        const size_t end = text.find(')', start);
        if (end == std::string::npos) break;
        std::istringstream words(text.substr(start, end - start));
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        calls.push_back(args);
    }
    return calls;
}

// Searching backwards from position 0 can only match at the start, which makes this a prefix test.
// It keeps system libraries and keywords such as LIBS out of the dependency sets.
bool IsOurTarget(const std::string& word) { return word.rfind("orv_", 0) == 0; }

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsHeader(const std::string& path) {
    return path.size() > 2 && (path.ends_with(".h") || path.ends_with(".hpp"));
}

struct Include {
    bool angle = false;
    std::string name;
    int line = 0;
};

std::vector<Include> Includes(const std::string& text) {
    std::vector<Include> out;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] != '#') continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
        p = line.find_first_not_of(" \t", p + 7);
        // Skips an include given by a macro, and also #include_next, where the character after the
        // seven letters is '_'.
        if (p == std::string::npos || (line[p] != '<' && line[p] != '"')) continue;
        const char close = line[p] == '<' ? '>' : '"';
        const size_t end = line.find(close, p + 1);
        if (end == std::string::npos) continue;
        out.push_back({line[p] == '<', line.substr(p + 1, end - p - 1), number});
    }
    return out;
}

std::string Where(const SourceFile& f, const Include& inc) { return f.path + ":" + std::to_string(inc.line) + ": "; }

// The file (relative to src/) that a quoted include names: beside the including file when such a
// file is in the tree, else from src/.
std::string Resolve(const std::string& from, const std::string& name, const std::set<std::string>& paths) {
    // A file at the top of src/ has no folder, and its includes are taken from src/ as they stand.
    // From core/a.cpp, "b.h" becomes core/b.h only if that path is among the files given;
    // otherwise it stays "b.h".
    const std::string folder = Folder(from);
    if (!folder.empty() && paths.count(folder + "/" + name)) return folder + "/" + name;
    return name;
}

// A header ending in '/' allows everything below that folder: "curl/" matches "curl/curl.h". A
// folder given as a place must equal the library's whole dir, so "devices" does not cover a file
// whose library is "devices/framework".
bool Matches(const Allowed& a, const std::string& header, const std::string& path, const Library* lib) {
    const bool headerMatches = a.header.ends_with("/") ? header.rfind(a.header, 0) == 0 : header == a.header;
    if (!headerMatches) return false;
    for (const std::string& w : a.where) {
        if (w == "*" || w == path) return true;
        if (lib && w == lib->dir) return true;
    }
    return false;
}

}  // namespace

// The pointer leads into `libraries` and is good only until that vector grows or is copied over.
// ParseGraph therefore finishes with each result before it adds the next library.
const Library* Graph::ByTarget(const std::string& target) const {
    for (const Library& l : libraries)
        if (l.target == target) return &l;
    return nullptr;
}

const Library* Graph::ForFile(const std::string& path) const {
    const Library* best = nullptr;
    for (const Library& l : libraries) {
        // The added slash keeps "core" from claiming "core2/x.cpp".
        if (path.rfind(l.dir + "/", 0) != 0) continue;
        // Library folders may nest: with "devices" and "devices/framework" both declared,
        // devices/framework/a.h belongs to the second.
        if (!best || l.dir.size() > best->dir.size()) best = &l;
    }
    return best;
}

// Platform layers are read first because the subsystems' dependencies are looked up among the
// libraries already in the graph. `errors` must not be null. A library with a faulty dependency
// still enters the graph, so later libraries that name it are not reported as well.
Graph ParseGraph(const std::string& subsystemsCMake, const std::string& platformCMake, std::vector<std::string>* errors) {
    Graph g;
    // Platform layers: orv_platform(name [LIBS ...]).
    for (const auto& args : Calls(platformCMake, "orv_platform")) {
        if (args.empty()) continue;
        Library l;
        l.platform = true;
        // orv_platform(net LIBS orv_platform_base) gives target orv_platform_net in platform/net
        // with one dependency. All LIBS go to publicDeps, since these calls make no difference
        // between PUBLIC and PRIVATE.
        l.target = "orv_platform_" + args[0];
        l.dir = "platform/" + args[0];
        for (size_t i = 1; i < args.size(); ++i)
            if (IsOurTarget(args[i])) l.publicDeps.insert(args[i]);
        g.libraries.push_back(l);
    }
    // Subsystems, lowest first: orv_subsystem(NAME n DIR d [SOURCES ...] [PUBLIC ...] [PRIVATE ...]).
    for (const auto& args : Calls(subsystemsCMake, "orv_subsystem")) {
        Library l;
        std::string mode;
        // A keyword sets the mode, and the words after it belong to it until the next keyword. In
        // `NAME core DIR core PUBLIC orv_platform_net m`, the target becomes orv_core,
        // orv_platform_net is recorded, and m is dropped without a message because it is not one
        // of our targets.
        for (const std::string& a : args) {
            if (a == "NAME" || a == "DIR" || a == "SOURCES" || a == "PUBLIC" || a == "PRIVATE" || a == "NORECURSE") {
                mode = a;
            } else if (mode == "NAME") {
                l.target = "orv_" + a;
            } else if (mode == "DIR") {
                l.dir = a;
            } else if ((mode == "PUBLIC" || mode == "PRIVATE") && IsOurTarget(a)) {
                (mode == "PUBLIC" ? l.publicDeps : l.privateDeps).insert(a);
            } else if (mode != "SOURCES" && mode != "PUBLIC" && mode != "PRIVATE") {
                // Reached by a word before the first keyword or after NORECURSE, which takes no
                // values.
                errors->push_back("orv_subsystem: unexpected word \"" + a + "\"");
            }
        }
        if (l.target.empty() || l.dir.empty()) {
            errors->push_back("orv_subsystem without NAME or DIR");
            continue;
        }
        // A library depends only on platform layers and on libraries declared before it, which
        // also keeps the graph free of cycles.
        for (const auto* deps : {&l.publicDeps, &l.privateDeps})
            for (const std::string& d : *deps) {
                // The library itself is not in the graph yet, so naming itself is reported just
                // like naming a later one.
                const Library* dep = g.ByTarget(d);
                if (!dep) errors->push_back(l.target + " depends on " + d + ", which is not declared before it");
                if (l.publicDeps.count(d) && l.privateDeps.count(d))
                    errors->push_back(l.target + " names " + d + " both PUBLIC and PRIVATE");
            }
        g.libraries.push_back(l);
    }
    // Runs once every library is known, so a layer may name another that is declared further down,
    // and a link to a subsystem is told apart by its platform flag.
    for (const Library& l : g.libraries) {
        if (!l.platform) continue;
        for (const std::string& d : l.publicDeps) {
            const Library* dep = g.ByTarget(d);
            if (!dep || !dep->platform) errors->push_back(l.target + " links " + d + ": a platform layer links only platform layers");
        }
    }
    return g;
}

std::vector<Allowed> ParseAllowList(const std::string& text, std::vector<std::string>* errors) {
    std::vector<Allowed> out;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Allowed a;
        a.line = number;
        // Blank lines and lines holding only a comment have no first word and are passed over,
        // though they still count in the line numbers.
        if (!(words >> a.header)) continue;
        for (std::string w; words >> w;) a.where.push_back(w);
        // The entry is kept even without a place, but then it matches no file.
        if (a.where.empty()) errors->push_back("allow-list line " + std::to_string(number) + ": no place given for " + a.header);
        out.push_back(a);
    }
    return out;
}

bool IsStandardHeader(const std::string& header) {
    return std::any_of(std::begin(kStandardHeaders), std::end(kStandardHeaders), [&](const char* h) { return header == h; });
}

std::vector<std::string> CheckIncludes(const Graph& graph, const std::vector<Allowed>& allowed,
                                       const std::vector<SourceFile>& files, std::set<int>* usedAllowances) {
    std::vector<std::string> problems;
    std::set<std::string> paths;
    // The paths are collected before any include is looked at, so that Resolve finds a
    // neighbouring file that comes later in the list.
    for (const SourceFile& f : files) paths.insert(f.path);
    for (const SourceFile& f : files) {
        const Library* lib = graph.ForFile(f.path);
        if (!lib) {
            problems.push_back(f.path + ": belongs to no library declared in src/CMakeLists.txt");
            continue;
        }
        for (const Include& inc : Includes(f.text)) {
            if (inc.angle) {
                // Platform layers may include any system header. A standard header is settled
                // before the allow-list is consulted, so an entry for one is never counted as
                // used.
                if (lib->platform || IsStandardHeader(inc.name)) continue;
                // Only the first matching entry is credited; when two entries cover the same
                // include, the later one does not enter usedAllowances through it.
                const auto a = std::find_if(allowed.begin(), allowed.end(),
                                            [&](const Allowed& x) { return Matches(x, inc.name, f.path, lib); });
                if (a == allowed.end()) {
                    problems.push_back(Where(f, inc) + "<" + inc.name + "> outside src/platform/ (" + lib->target +
                                       "): reach the system through a platform layer, or list it in the allow-list");
                } else if (usedAllowances) {
                    usedAllowances->insert(a->line);
                }
                continue;
            }
            const std::string target = Resolve(f.path, inc.name, paths);
            // The folder alone decides the library, so the included file need not be among
            // `files`. A bare name that Resolve left without a folder finds no library and is
            // reported.
            const Library* to = graph.ForFile(target);
            if (!to) {
                problems.push_back(Where(f, inc) + "\"" + inc.name + "\" belongs to no declared library");
                continue;
            }
            if (to == lib) continue;
            // The order matters for the message: a platform layer reaching a subsystem gets this
            // one, whatever it declares. Otherwise the dependency must be declared by the library
            // itself; one that arrives through another library's PUBLIC list does not count.
            if (lib->platform && !to->platform) {
                problems.push_back(Where(f, inc) + "platform layer " + lib->target + " includes " + to->target +
                                   ": platform layers use nothing of ours");
            } else if (!lib->publicDeps.count(to->target) && !lib->privateDeps.count(to->target)) {
                problems.push_back(Where(f, inc) + lib->target + " includes \"" + inc.name + "\" of " + to->target +
                                   ", which it does not declare as a dependency");
            }
        }
    }
    return problems;
}

// Takes the opposite view to CheckIncludes: it starts from what is declared and asks whether it is
// used. For a PUBLIC dependency, an include in a header passes, one only in a .cpp asks for
// PRIVATE, and none at all asks for its removal.
std::vector<std::string> CheckDeclarations(const Graph& graph, const std::vector<SourceFile>& files) {
    // Per library: the libraries its headers include and those any of its files include.
    std::map<std::string, std::set<std::string>> byHeaders, byAny;
    std::set<std::string> paths, withFiles;
    for (const SourceFile& f : files) paths.insert(f.path);
    for (const SourceFile& f : files) {
        const Library* lib = graph.ForFile(f.path);
        if (!lib) continue;
        // Recorded before the includes are read, so a library whose files include nothing from
        // others still has its unused dependencies reported.
        withFiles.insert(lib->target);
        for (const Include& inc : Includes(f.text)) {
            if (inc.angle) continue;
            const Library* to = graph.ForFile(Resolve(f.path, inc.name, paths));
            if (!to || to == lib) continue;
            byAny[lib->target].insert(to->target);
            // What headers include is noted in both maps, so byHeaders holds nothing that byAny
            // lacks and the checks below can test byAny first.
            if (IsHeader(f.path)) byHeaders[lib->target].insert(to->target);
        }
    }
    std::vector<std::string> problems;
    for (const Library& l : graph.libraries) {
        if (!withFiles.count(l.target)) continue;  // no code yet: it keeps the dependencies planned for it
        for (const std::string& d : l.publicDeps) {
            // Indexing the map gives an empty set for a library that includes no other, which
            // makes each of its dependencies count as unused. Platform layers skip the PUBLIC test
            // that follows, because their dependencies are all stored as public.
            if (!byAny[l.target].count(d))
                problems.push_back(l.target + " links " + d + " but none of its files includes it: drop it");
            else if (!l.platform && !byHeaders[l.target].count(d))
                problems.push_back(l.target + " links " + d + " PUBLIC but only its sources include it: make it PRIVATE");
        }
        // A header that includes a PRIVATE dependency passes it on to the header's users, who
        // would not get that library from the build.
        for (const std::string& d : l.privateDeps) {
            if (!byAny[l.target].count(d))
                problems.push_back(l.target + " links " + d + " but none of its files includes it: drop it");
            else if (byHeaders[l.target].count(d))
                problems.push_back(l.target + " links " + d + " PRIVATE but its headers include it: make it PUBLIC");
        }
    }
    return problems;
}

}  // namespace orvtest::graph
