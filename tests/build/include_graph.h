// The include-graph check: which library each source file of src/ belongs to, which libraries it
// includes, and which outside headers it may name.
//
// The graph is the one the build declares: the orv_subsystem(...) calls of src/CMakeLists.txt
// (NAME, DIR, PUBLIC and PRIVATE dependencies) and the orv_platform(...) calls of
// src/platform/CMakeLists.txt (a layer's LIBS). Reading it from there means the test and the
// build cannot disagree.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace orvtest::graph {

struct Library {
    std::string target;               // orv_core, orv_platform_net
    std::string dir;                  // folder under src/: "core", "platform/net"
    bool platform = false;
    std::set<std::string> publicDeps;   // our targets only (orv_...)
    std::set<std::string> privateDeps;
};

struct Graph {
    std::vector<Library> libraries;
    const Library* ByTarget(const std::string& target) const;
    // The library whose folder holds `path` (relative to src/); the longest folder wins.
    const Library* ForFile(const std::string& path) const;
};

// Reads the declarations from the texts of src/CMakeLists.txt and src/platform/CMakeLists.txt.
// Problems (an unreadable call, a dependency on an undeclared target of ours) go to *errors.
Graph ParseGraph(const std::string& subsystemsCMake, const std::string& platformCMake, std::vector<std::string>* errors);

// One line of the allow-list file: a header (or a folder of headers, ending in '/') that files
// outside src/platform/ may include, and where: '*' anywhere, else library folders ("layers")
// or single files ("devices/framework/net/libcurl_queue.cpp").
struct Allowed {
    std::string header;
    std::vector<std::string> where;
    int line = 0;
};
std::vector<Allowed> ParseAllowList(const std::string& text, std::vector<std::string>* errors);

struct SourceFile {
    std::string path;  // relative to src/: "core/prefs.cpp"
    std::string text;
};

// The checks on each include line, one message per fault:
//  - a file that belongs to no declared library;
//  - "lib/file.h" of another library that the file's library does not declare as a dependency
//    (a platform layer may name only platform layers it declares);
//  - <header> that is neither the C or C++ standard library nor allowed for this file, in a
//    file outside src/platform/.
// `usedAllowances` (when given) collects the allow-list lines that some include needed.
std::vector<std::string> CheckIncludes(const Graph& graph, const std::vector<Allowed>& allowed,
                                       const std::vector<SourceFile>& files, std::set<int>* usedAllowances = nullptr);

// The checks that need the whole tree: each declared dependency is included by some file of the
// library (nothing more is linked than is used), a dependency named by a header is PUBLIC (the
// libraries that include the header need it too) and one named only by sources is PRIVATE. A
// library with no files yet keeps the dependencies planned for it.
std::vector<std::string> CheckDeclarations(const Graph& graph, const std::vector<SourceFile>& files);

// The standard headers of C (<stdint.h>) and C++ (<vector>, <cstdint>).
bool IsStandardHeader(const std::string& header);

}  // namespace orvtest::graph
