/*
 * Reads Wavefront OBJ text into a GLMmodel, then derives bounds, normals and texture coordinates
 * and draws the result with OpenGL. The folder search fills a numbered file table, which
 * glmReadOBJIndex looks files up in. Reading goes over the same text twice: the first pass counts
 * elements, creates groups and loads materials, the arrays are sized from those counts, and the
 * second pass fills them. Vertices, normals, texture coordinates and facet normals count from 1,
 * and element 0 stays zero for missing or bad indexes. glmFacetNormals must run before
 * glmVertexNormals, which reads its result.
 */
#include "models/glm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "core/folders.h"
#include "core/util.h"
#include "platform/gl/gl.h"

namespace orv {

// The slot number is the three-digit prefix of the file name. An empty folder marks a free slot;
// both the search and glmReadOBJIndex test that field.
std::array<OBJ_FILE_SPEC, kIndexedOBJFiles> theIndexedOBJFiles;

namespace {

// A model or material file larger than this is refused: the reader holds the file in memory.
constexpr std::uintmax_t kMaxModelFileBytes = 1024ull * 1024 * 1024;
// Texts read from the rest of a line (group names, material names) keep at most this much.
constexpr size_t kLineTextMax = 127;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Whitespace-separated tokens over the file's text, with the line-based reads the statements need.
struct Cursor {
    // A view, not a copy: the text must outlive the cursor and every token taken from it.
    std::string_view s;
    size_t p = 0;

    void SkipSpace() {
        while (p < s.size() && IsSpace(s[p])) ++p;
    }
    bool AtEnd() {
        SkipSpace();
        return p >= s.size();
    }
    std::string_view Token() {
        SkipSpace();
        const size_t b = p;
        while (p < s.size() && !IsSpace(s[p])) ++p;
        return s.substr(b, p - b);
    }
    // Reads a token and puts the position back, so that a face can look at the next word and still
    // leave it unread. At the end of the text the token is empty.
    std::string_view PeekToken() {
        const size_t keep = p;
        std::string_view t = Token();
        p = keep;
        return t;
    }
    // The rest of the line, its line end included (LF or CR), at most kLineTextMax bytes kept; the
    // remainder of a longer line is skipped rather than read as statements.
    std::string RestOfLine() {
        const size_t b = p;
        while (p < s.size() && s[p] != '\n' && s[p] != '\r') ++p;
        // With CR LF line ends only the CR is taken here; the LF is left over and the next
        // SkipSpace passes it as blank.
        if (p < s.size()) ++p;  // the line end belongs to the text
        std::string text(s.substr(b, std::min(p - b, kLineTextMax)));
        return text;
    }
    void SkipLine() { (void)RestOfLine(); }
};

// A leading integer of a text ("%d" without the range problem): sign and digits, held to the 32-bit
// range (a bigger value stays out of every array's range). Answers the characters used (0: none).
size_t ParseInt(std::string_view t, size_t at, int64_t* value) {
    size_t i = at;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    const size_t digits = i;
    int64_t v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Digits past this bound are consumed but no longer added, so the value cannot overflow:
        // 99999999999 stops at 9999999999, which ResolveIndex then cuts to 0xFFFFFFFF.
        if (v < 4000000000LL) v = v * 10 + (t[i] - '0');
        ++i;
    }
    // Without a digit, as in "-" or "g", the caller's value stays untouched.
    if (i == digits) return 0;
    *value = negative ? -v : v;
    return i - at;
}

// Face corner forms, decided by the first corner.
enum class FaceForm { VertexNormal, VertexTextureNormal, VertexTexture, Vertex };

// The numbers as written in the file: from 1 up, negative for counting back from the latest
// element, and 0 where the form has no such number.
struct Corner {
    int64_t v = 0, t = 0, n = 0;
};

// Reads `t` in `form`; true when every number of the form is there.
bool ParseCorner(std::string_view t, FaceForm form, Corner* c) {
    // Only the start of the token has to match, so "1/2/3" also passes as VertexTexture or Vertex.
    // That is why ReadFaceCorners tries the longest form first. A failed attempt may already have
    // written some of the numbers.
    size_t used = ParseInt(t, 0, &c->v);
    if (!used) return false;
    size_t at = used;
    auto slash = [&](size_t count) {
        for (size_t k = 0; k < count; ++k, ++at)
            if (at >= t.size() || t[at] != '/') return false;
        return true;
    };
    auto number = [&](int64_t* out) {
        const size_t u = ParseInt(t, at, out);
        at += u;
        return u != 0;
    };
    switch (form) {
    case FaceForm::Vertex: return true;
    case FaceForm::VertexNormal: return slash(2) && number(&c->n);
    case FaceForm::VertexTexture: return slash(1) && number(&c->t);
    case FaceForm::VertexTextureNormal: return slash(1) && number(&c->t) && slash(1) && number(&c->n);
    }
    return false;
}

// The corners of one face (after the "f" token). The first corner decides the form; later corners
// are taken while the next token matches it, so a face may run over line ends and the token that
// does not match (normally the next statement) stays for the main loop.
std::vector<Corner> ReadFaceCorners(Cursor& in) {
    std::vector<Corner> corners;
    std::string_view first = in.PeekToken();
    int64_t probe = 0;
    // A face without a number after it gives no corners and leaves the token unread; both passes
    // then count it as one triangle.
    if (first.empty() || !ParseInt(first, 0, &probe)) return corners;
    in.Token();
    FaceForm form = FaceForm::Vertex;
    Corner c;
    if (first.find("//") != std::string_view::npos) {
        form = FaceForm::VertexNormal;
        // The result is not checked: with "5//" the form is still VertexNormal and the corner
        // keeps v = 5 and n = 0.
        ParseCorner(first, form, &c);
    } else if (ParseCorner(first, FaceForm::VertexTextureNormal, &c)) {
        form = FaceForm::VertexTextureNormal;
    } else if (Corner d; ParseCorner(first, FaceForm::VertexTexture, &d)) {
        form = FaceForm::VertexTexture;
        c = d;
    } else {
        // The failed attempt above may have left numbers in c, so it starts again from zeros.
        c = Corner{};
        ParseCorner(first, FaceForm::Vertex, &c);
    }
    corners.push_back(c);
    for (;;) {
        std::string_view next = in.PeekToken();
        Corner n;
        if (next.empty() || !ParseCorner(next, form, &n)) break;
        in.Token();
        corners.push_back(n);
    }
    return corners;
}

// Triangles a face of `corners` corners makes: a fan, and one triangle for fewer than three.
uint32_t FaceTriangles(size_t corners) { return corners >= 3 ? static_cast<uint32_t>(corners - 2) : 1; }

// Turns everything outside printable ASCII into blanks, the line end included. A line "g Body"
// therefore gives the name " Body " with its blanks, and both passes must build the name this way
// to find the same group.
std::string BlankedName(std::string text) {
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) ch = ' ';
    return text;
}

// Group names are matched without regard to case through this key; the group itself keeps the
// spelling of its first appearance.
std::string LowerKey(const std::string& name) {
    std::string k = name;
    for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return k;
}

std::string FirstWord(const std::string& text) {
    size_t b = 0;
    while (b < text.size() && IsSpace(text[b])) ++b;
    size_t e = b;
    while (e < text.size() && !IsSpace(text[e])) ++e;
    return text.substr(b, e - b);
}

// Up to `count` floats from the rest of the line; missing numbers stay 0, non-finite ones become 0.
void ReadFloats(Cursor& in, float* out, int count, uint32_t* nonFinite) {
    const size_t b = in.p;
    while (in.p < in.s.size() && in.s[in.p] != '\n' && in.s[in.p] != '\r') ++in.p;
    // The copy ends in a zero byte, which strtof needs, and holds one line only, so a short line
    // cannot take numbers from the next one. The cursor stops on the line end, which the caller
    // skips.
    std::string line(in.s.substr(b, std::min<size_t>(in.p - b, 4096)));
    const char* at = line.c_str();
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        const float v = std::strtof(at, &end);
        if (end == at) break;
        at = end;
        if (std::isfinite(v)) out[k] = v;
        else {
            out[k] = 0.0f;
            ++*nonFinite;
        }
    }
}

// Refuses anything but a regular file within the size limit. If fewer bytes arrive than the size
// promised, the text is cut to what was read and the result is still true.
bool ReadWholeFile(const std::string& path, std::string* text) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxModelFileBytes) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    text->assign(static_cast<size_t>(size), '\0');
    f.read(text->data(), static_cast<std::streamsize>(size));
    text->resize(static_cast<size_t>(f.gcount()));
    return true;
}

// The material library's name must be a plain file name in the model's folder: a path in a model
// file must not reach other folders.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Works in two rounds like the model reader: first the statements starting with 'n' are counted to
// size the array, then the values are filled in. Material 0 is an extra one named "default", so a
// file with two materials gives three entries.
void ReadMaterialText(GLMmodel* model, std::string_view text) {
    Cursor in{text};
    uint32_t count = 1;
    while (!in.AtEnd()) {
        // AtEnd has just skipped the blanks and found text, so the token has at least one
        // character and t[0] exists.
        std::string_view t = in.Token();
        if (t[0] == 'n') ++count;
        in.SkipLine();
    }
    model->materials.assign(count, GLMmaterial{});
    model->materials[0].name = "default";
    model->nummaterials = count;
    in.p = 0;
    uint32_t current = 0;
    while (!in.AtEnd()) {
        std::string_view t = in.Token();
        float v[3] = {0, 0, 0};
        uint32_t ignored = 0;
        switch (t[0]) {
        case 'n':
            // The first named material moves from 0 to 1; properties that stand before it go into
            // the default material.
            if (current + 1 < count) ++current;
            model->materials[current].name = FirstWord(in.RestOfLine());
            break;
        case 'K': {
            float* target = t.size() >= 2 && t[1] == 'a' ? model->materials[current].ambient
                            : t.size() >= 2 && t[1] == 'd' ? model->materials[current].diffuse
                            : t.size() >= 2 && t[1] == 's' ? model->materials[current].specular
                                                          : nullptr;
            if (target) {
                ReadFloats(in, v, 3, &ignored);
                std::copy(v, v + 3, target);
            }
            in.SkipLine();
            break;
        }
        case 'N':
            ReadFloats(in, v, 1, &ignored);
            // Scales the file's 0..1000 to OpenGL's 0..128: 250 becomes 32 and 1000 becomes 128.
            model->materials[current].shininess = v[0] / 1000.0f * 128.0f;
            in.SkipLine();
            break;
        default: in.SkipLine(); break;
        }
    }
}

// Fills the model's materials from mtlText when it is given, otherwise from the named file in the
// model's folder. The old list is cleared first, so a later library statement replaces an earlier
// one, and a library that cannot be read leaves no materials.
void ReadMaterialLibrary(GLMmodel* model, const std::string& folder, const std::string& name,
                         const std::string_view* mtlText) {
    model->materials.clear();
    model->nummaterials = 0;
    if (mtlText) {
        ReadMaterialText(model, *mtlText);
        return;
    }
    if (folder.empty() || !IsPlainFileName(name)) return;
    std::string text;
    if (!ReadWholeFile(folder + "/" + name, &text)) return;
    ReadMaterialText(model, text);
}

// Finds groups by name while the model is being read. The model owns the groups through
// groupStore; the map and the next links hold plain pointers, which stay valid when the store
// grows because each group is allocated by itself.
struct GroupIndex {
    GLMmodel* model;
    std::unordered_map<std::string, _GLMgroup*> byName;

    _GLMgroup* Find(const std::string& name) {
        auto it = byName.find(LowerKey(name));
        return it == byName.end() ? nullptr : it->second;
    }
    _GLMgroup* Add(const std::string& name) {
        if (_GLMgroup* g = Find(name)) return g;
        auto g = std::make_unique<_GLMgroup>();
        g->name = name;
        _GLMgroup* raw = g.get();
        // The link is set before the push, while back() is still the previous group; after it, the
        // new group would point at itself and every walk along next would never end.
        if (!model->groupStore.empty()) model->groupStore.back()->next = raw;
        else model->groups = raw;
        model->groupStore.push_back(std::move(g));
        ++model->numgroups;
        byName.emplace(LowerKey(name), raw);
        return raw;
    }
};

// Turns a file index into an array index. Negative numbers count back from the elements read so
// far: with 8 read, -1 gives 8 and -8 gives 1. Anything further back gives 0, the zero element.
uint32_t ResolveIndex(int64_t given, uint32_t readSoFar) {
    if (given >= 0) return given > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(given);
    const int64_t r = given + static_cast<int64_t>(readSoFar) + 1;
    return r < 0 ? 0 : static_cast<uint32_t>(r);
}

// Counts vertices, normals, texture coordinates and triangles, creates the groups and loads the
// material library. The counts fix the array sizes, so a change to how a counted statement is
// recognised here must be made in SecondPass too.
void FirstPass(GLMmodel* model, Cursor& in, GroupIndex& groups, const std::string& folder,
               const std::string_view* mtlText) {
    // Faces that stand before the first group statement belong to this group. It is the head of
    // the list, where SecondPass starts as well.
    _GLMgroup* group = groups.Add("default_orv");
    while (!in.AtEnd()) {
        std::string_view t = in.Token();
        switch (t[0]) {
        case '#': in.SkipLine(); break;
        case 'v':
            if (t.size() == 1) ++model->numvertices;
            else if (t == "vn") ++model->numnormals;
            else if (t == "vt") ++model->numtexcoords;
            else break;  // only the token is skipped
            in.SkipLine();
            break;
        case 'm':
            if (t.size() >= 2 && t[1] == 't') {
                model->mtllibname = FirstWord(in.RestOfLine());
                ReadMaterialLibrary(model, folder, model->mtllibname, mtlText);
            }
            break;
        case 'u': in.SkipLine(); break;
        case 'g':
        case 'o': group = groups.Add(BlankedName(in.RestOfLine())); break;
        case 'f': {
            // The corners are read with the function SecondPass uses, so both passes stop at the
            // same token and agree on the count; a five-cornered face adds 3.
            const uint32_t n = FaceTriangles(ReadFaceCorners(in).size());
            model->numtriangles += n;
            group->numtriangles += n;
            break;
        }
        default: in.SkipLine(); break;
        }
    }
}

uint32_t FindMaterial(const std::unordered_map<std::string, uint32_t>& names, const std::string& name) {
    auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

// Reads the same statements again and stores their values in the arrays sized from the first pass.
// Each write is checked against the counts, then indexes that lie outside their arrays are set to
// 0.
void SecondPass(GLMmodel* model, Cursor& in, GroupIndex& groups) {
    std::unordered_map<std::string, uint32_t> materialNames;
    // Entry i keeps its index as value. When two materials share a name the first one stays, and
    // an unknown name falls back to material 0. Case matters here, unlike for groups.
    for (uint32_t i = 0; i < model->nummaterials; ++i) materialNames.emplace(model->materials[i].name, i);
    _GLMgroup* group = model->groups;
    uint32_t material = 0;
    // The next free element of each array; they start at 1 because element 0 is the zero element.
    uint32_t v = 1, n = 1, t = 1;
    uint32_t tri = 0;
    while (!in.AtEnd()) {
        std::string_view tok = in.Token();
        switch (tok[0]) {
        case '#': in.SkipLine(); break;
        case 'v':
            if (tok.size() == 1) {
                if (v <= model->numvertices) ReadFloats(in, &model->vertices[3 * v], 3, &model->nonFiniteNumbers);
                ++v;
            } else if (tok == "vn") {
                if (n <= model->numnormals) ReadFloats(in, &model->normals[3 * n], 3, &model->nonFiniteNumbers);
                ++n;
            } else if (tok == "vt") {
                if (t <= model->numtexcoords) ReadFloats(in, &model->texcoords[2 * t], 2, &model->nonFiniteNumbers);
                ++t;
            } else {
                break;
            }
            in.SkipLine();
            break;
        case 'm': in.SkipLine(); break;
        case 'u':
            material = FindMaterial(materialNames, FirstWord(in.RestOfLine()));
            // A group holds one material, so a second material statement within a group changes
            // the whole group, including triangles already read.
            if (group) group->material = material;
            break;
        case 'g':
        case 'o': {
            _GLMgroup* g = groups.Find(BlankedName(in.RestOfLine()));
            if (g) {
                group = g;
                ObjGroupNameLineParser(group->name.c_str(), &group->nameParams);
                // The current material carries over a group statement, so a material named before
                // the group applies to it too. Entering a group again gives it the material
                // current at that point.
                group->material = material;
            }
            break;
        }
        case 'f': {
            std::vector<Corner> c = ReadFaceCorners(in);
            // The counters point at the next free element, so one less is the number read so far,
            // which negative indexes count back from.
            const uint32_t readV = v - 1, readT = t - 1, readN = n - 1;
            // Missing corners repeat the last one read.
            while (c.size() < 3) c.push_back(c.empty() ? Corner{} : c.back());
            // Cuts the face into a fan around its first corner: corners 1 2 3 4 become the
            // triangles 1 2 3 and 1 3 4.
            for (size_t k = 2; k < c.size(); ++k) {
                if (tri >= model->numtriangles) break;
                GLMtriangle& T = model->triangles[tri];
                const Corner* corner[3] = {&c[0], &c[k - 1], &c[k]};
                for (int j = 0; j < 3; ++j) {
                    T.vindices[j] = ResolveIndex(corner[j]->v, readV);
                    T.tindices[j] = ResolveIndex(corner[j]->t, readT);
                    T.nindices[j] = ResolveIndex(corner[j]->n, readN);
                }
                if (group && group->triangles.size() < group->numtriangles) group->triangles.push_back(tri);
                ++tri;
            }
            break;
        }
        default: in.SkipLine(); break;
        }
    }
    // Indexes past their arrays would reach outside them when drawn: they become 0 (the zero element).
    for (uint32_t i = 0; i < model->numtriangles; ++i) {
        GLMtriangle& T = model->triangles[i];
        for (int j = 0; j < 3; ++j) {
            if (T.vindices[j] > model->numvertices) {
                T.vindices[j] = 0;
                ++model->badIndexes;
            }
            // In a file without texture coordinates every texture index above 0 is counted as bad
            // and cleared here; the same holds for normals below.
            if (T.tindices[j] > model->numtexcoords) {
                T.tindices[j] = 0;
                ++model->badIndexes;
            }
            if (T.nindices[j] > model->numnormals) {
                T.nindices[j] = 0;
                ++model->badIndexes;
            }
        }
    }
    // The counted number gives way to the number of triangles stored, so the two agree from here
    // on.
    for (_GLMgroup* g = model->groups; g; g = g->next) g->numtriangles = static_cast<uint32_t>(g->triangles.size());
}

float LargestExtent(const float* e) { return std::max(std::max(std::fabs(e[0]), std::fabs(e[1])), std::fabs(e[2])); }

// 2 / extent, or 1 when the extent is 0 or not finite (a model whose vertices all coincide).
float ScaleForExtent(float extent) {
    const float s = 2.0f / extent;
    return std::isfinite(s) && extent != 0.0f ? s : 1.0f;
}

void Cross(const float* u, const float* v, float* n) {
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}
// A zero or non-finite vector stays as it is, so a triangle without area keeps a zero normal
// instead of a division by zero.
void Normalize(float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f && std::isfinite(l)) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}
float Dot(const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

}  // namespace

// Accepts names that start with three digits and end in lower-case ".obj": "012 cube.obj" gives
// index 12, while "12.obj" fails at its third character. The index is written only on success and
// may be null.
bool IsOBJModelFileName(const std::string& name, int32_t* index) {
    if (name.size() <= 4) return false;
    for (int i = 0; i < 3; ++i)
        if (name[static_cast<size_t>(i)] < '0' || name[static_cast<size_t>(i)] > '9') return false;
    const int32_t n = (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
    if (n >= kIndexedOBJFiles) return false;
    if (name.compare(name.size() - 4, 4, ".obj") != 0) return false;
    if (index) *index = n;
    return true;
}

// Takes the files directly in the folder, without subfolders, into free slots and returns how many
// it filled. File system errors end the listing quietly through the error codes instead of
// throwing.
int32_t SearchOneOBJFolder(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return 0;
    std::vector<std::string> names;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2)) continue;
        names.push_back(it->path().filename().string());
    }
    // A fixed order, so that two files of one index always give the same winner.
    std::sort(names.begin(), names.end());
    int32_t filled = 0;
    for (const std::string& name : names) {
        int32_t index = 0;
        if (!IsOBJModelFileName(name, &index)) continue;
        OBJ_FILE_SPEC& e = theIndexedOBJFiles[static_cast<size_t>(index)];
        if (!e.folder.empty()) continue;  // the first file found for an index wins
        e.folder = folder;
        e.name = name.substr(0, 63);
        // The slot is emptied again after a cut name, so another file with the same number can
        // still take it.
        if (e.name != name) {
            e.folder.clear();
            e.name.clear();
            continue;  // a name the table cannot hold is not taken
        }
        ++filled;
    }
    return filled;
}

// Slots already filled are not replaced, so a file in the external folder takes precedence over
// one with the same number in the resources.
void SearchForOBJFiles() {
    std::string folder;
    if (FindExternalModelFolderDirectory(&folder)) SearchOneOBJFolder(folder);
    std::string resources;
    if (GetApplicationResourceFSSpecFromBundle(&resources) == 0) SearchOneOBJFolder(resources + "/Models");
}

// Needed before a repeated search: without it the filled slots would keep their old files.
void ResetIndexedOBJFiles() {
    for (auto& e : theIndexedOBJFiles) e = OBJ_FILE_SPEC{};
}

// Builds a model from text already in memory. The name is only recorded, the folder is where the
// material library is looked for, and mtlText, when given, is used in place of that file.
GLMmodelPtr glmReadOBJMemory(std::string_view text, const std::string& name, const std::string& folder,
                             const std::string_view* mtlText) {
    auto model = std::make_unique<GLMmodel>();
    model->pathname = name;
    GroupIndex groups{model.get(), {}};
    Cursor in{text};
    FirstPass(model.get(), in, groups, folder, mtlText);
    for (_GLMgroup* g = model->groups; g; g = g->next) {
        g->triangles.reserve(g->numtriangles);
    }
    // One element more than counted, for the zero element at 0: 8 vertices take 27 floats. Normals
    // and texture coordinates stay empty when the file has none, which the drawing functions test
    // for.
    model->vertices.assign(3 * (static_cast<size_t>(model->numvertices) + 1), 0.0f);
    model->triangles.assign(model->numtriangles, GLMtriangle{});
    if (model->numnormals) model->normals.assign(3 * (static_cast<size_t>(model->numnormals) + 1), 0.0f);
    if (model->numtexcoords) model->texcoords.assign(2 * (static_cast<size_t>(model->numtexcoords) + 1), 0.0f);
    in.p = 0;
    SecondPass(model.get(), in, groups);
    return model;
}

// Returns null for an index out of range, a free slot or a file that cannot be read.
GLMmodelPtr glmReadOBJIndex(short index) {
    if (index < 0 || index >= kIndexedOBJFiles) return nullptr;
    const OBJ_FILE_SPEC& e = theIndexedOBJFiles[static_cast<size_t>(index)];
    if (e.folder.empty()) return nullptr;
    std::string text;
    if (!ReadWholeFile(e.folder + "/" + e.name, &text)) return nullptr;
    return glmReadOBJMemory(text, e.name, e.folder);
}

// Computes bounds, extent, centre and scale over all vertices, whether or not a triangle uses
// them. Without vertices the fields keep their previous values.
void glmDimensions(GLMmodel* m) {
    if (!m || m->numvertices == 0) return;
    const float* v = m->vertices.data();
    // Starts from vertex 1; the zero element must not count, or the origin would always lie within
    // the bounds.
    float maxx = v[3], minx = v[3], maxy = v[4], miny = v[4], maxz = v[5], minz = v[5];
    for (uint32_t i = 1; i <= m->numvertices; ++i) {
        const float* p = &v[3 * i];
        maxx = std::max(maxx, p[0]);
        minx = std::min(minx, p[0]);
        maxy = std::max(maxy, p[1]);
        miny = std::min(miny, p[1]);
        maxz = std::max(maxz, p[2]);
        minz = std::min(minz, p[2]);
    }
    m->maxx = maxx, m->minx = minx, m->maxy = maxy, m->miny = miny, m->maxz = maxz, m->minz = minz;
    m->extent[0] = std::fabs(maxx) + std::fabs(minx);
    m->extent[1] = std::fabs(maxy) + std::fabs(miny);
    m->extent[2] = std::fabs(maxz) + std::fabs(minz);
    m->centre[0] = (maxx + minx) / 2.0f;
    m->centre[1] = (maxy + miny) / 2.0f;
    m->centre[2] = (maxz + minz) / 2.0f;
    m->scale = ScaleForExtent(LargestExtent(m->extent));
}

// Moves the centre to the origin and scales all axes by one factor, which it returns. With x from
// -3 to 1 as the longest axis, the centre is -1, the scale 0.5 and the result -1..1. The bounds,
// extent and centre fields keep their values from before the move.
float glmUnitize(GLMmodel* m) {
    if (!m || m->numvertices == 0) return 0.0f;
    glmDimensions(m);
    const float s = m->scale;
    for (uint32_t i = 1; i <= m->numvertices; ++i)
        for (int k = 0; k < 3; ++k) {
            float& c = m->vertices[3 * i + static_cast<size_t>(k)];
            c = (c - m->centre[k]) * s;
        }
    return s;
}

// Gives each triangle a unit normal from the cross product of two of its edges, so its direction
// follows the order of the corners. Triangle i has its normal at element i + 1, recorded in
// findex.
void glmFacetNormals(GLMmodel* m) {
    if (!m || m->numvertices == 0) return;
    m->numfacetnorms = m->numtriangles;
    m->facetnorms.assign(3 * (static_cast<size_t>(m->numtriangles) + 1), 0.0f);
    for (uint32_t i = 0; i < m->numtriangles; ++i) {
        GLMtriangle& T = m->triangles[i];
        T.findex = i + 1;
        // Such a triangle keeps the zero normal; findex is already set, so later lookups stay in
        // range.
        if (T.vindices[0] >= 1000000 || T.vindices[1] >= 1000000 || T.vindices[2] >= 1000000) continue;
        const float* a = &m->vertices[3 * T.vindices[0]];
        const float* b = &m->vertices[3 * T.vindices[1]];
        const float* c = &m->vertices[3 * T.vindices[2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float* n = &m->facetnorms[3 * (i + 1)];
        Cross(u, w, n);
        Normalize(n);
    }
}

// Smooths the normals: at each vertex, triangles whose facet normal lies within angle degrees of a
// reference triangle's share one averaged normal, and the others keep their own facet normal.
// Replaces the model's normals and the triangles' normal indexes; does nothing before
// glmFacetNormals has run.
void glmVertexNormals(GLMmodel* m, float angle) {
    if (!m || m->facetnorms.empty()) return;
    // Unit normals have the cosine of their angle as dot product, so a smaller angle means a
    // larger product: 60 degrees gives a threshold of 0.5.
    const float threshold = std::cos(angle * 3.14159265f / 180.0f);
    // Enough for the worst case, in which every corner has a normal of its own, plus the zero
    // element.
    const size_t capacity = 3 * static_cast<size_t>(m->numtriangles) + 1;
    std::vector<float> normals(3 * capacity, 0.0f);
    // Per vertex, the triangles that use it, each new one at the head.
    std::vector<int64_t> head(static_cast<size_t>(m->numvertices) + 1, -1);
    // Each node holds a triangle and the position of the next node of the same vertex, -1 at the
    // end of the chain.
    std::vector<std::pair<uint32_t, int64_t>> nodes;
    nodes.reserve(3 * static_cast<size_t>(m->numtriangles));
    for (uint32_t i = 0; i < m->numtriangles; ++i)
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = m->triangles[i].vindices[k];
            if (v == 0 || v > m->numvertices) continue;
            nodes.push_back({i, head[v]});
            head[v] = static_cast<int64_t>(nodes.size() - 1);
        }
    uint32_t count = 0;
    std::vector<uint8_t> averaged;
    auto setCorner = [&](uint32_t tri, uint32_t v, uint32_t normal) {
        for (int k = 0; k < 3; ++k)
            if (m->triangles[tri].vindices[k] == v) m->triangles[tri].nindices[k] = normal;
    };
    for (uint32_t v = 1; v <= m->numvertices; ++v) {
        if (head[v] < 0) continue;
        // The reference is the head of the chain, which is the last triangle in the array that
        // uses this vertex.
        const float* h = &m->facetnorms[3 * m->triangles[nodes[static_cast<size_t>(head[v])].first].findex];
        float sum[3] = {0, 0, 0};
        bool any = false;
        averaged.clear();
        for (int64_t at = head[v]; at >= 0; at = nodes[static_cast<size_t>(at)].second) {
            const uint32_t tri = nodes[static_cast<size_t>(at)].first;
            const float* f = &m->facetnorms[3 * m->triangles[tri].findex];
            const bool mark = Dot(f, h) > threshold;
            averaged.push_back(mark);
            if (mark) {
                sum[0] += f[0], sum[1] += f[1], sum[2] += f[2];
                any = true;
            }
        }
        uint32_t avg = 0;
        if (any && count + 1 < capacity) {
            avg = ++count;
            Normalize(sum);
            std::copy(sum, sum + 3, &normals[3 * avg]);
        }
        size_t k = 0;
        // Walks the chain in the same order as above, so that averaged[k] belongs to the triangle
        // at hand.
        for (int64_t at = head[v]; at >= 0; at = nodes[static_cast<size_t>(at)].second, ++k) {
            const uint32_t tri = nodes[static_cast<size_t>(at)].first;
            if (averaged[k]) {
                setCorner(tri, v, avg);
            } else if (count + 1 < capacity) {
                ++count;
                const float* f = &m->facetnorms[3 * m->triangles[tri].findex];
                std::copy(f, f + 3, &normals[3 * count]);
                setCorner(tri, v, count);
            }
        }
    }
    // Cuts the worst-case array to the normals made, keeping the zero element.
    normals.resize(3 * (static_cast<size_t>(count) + 1));
    normals.shrink_to_fit();
    m->normals = std::move(normals);
    m->numnormals = count;
}

// Projects the whole model along y: u comes from x and v from z. Any texture coordinates from the
// file are replaced by one pair per vertex, so each corner's texture index becomes its vertex
// index.
void glmLinearTexture(GLMmodel* m) {
    if (!m) return;
    glmDimensions(m);
    const float s = ScaleForExtent(LargestExtent(m->extent));
    m->numtexcoords = m->numvertices;
    m->texcoords.assign(2 * (static_cast<size_t>(m->numvertices) + 1), 0.0f);
    for (uint32_t i = 1; i <= m->numvertices; ++i) {
        // With a largest extent of 4, s is 0.5, so -2 maps to 0, 0 to 0.5 and 2 to 1.
        m->texcoords[2 * i] = (m->vertices[3 * i] * s + 1.0f) / 2.0f;
        m->texcoords[2 * i + 1] = (m->vertices[3 * i + 2] * s + 1.0f) / 2.0f;
    }
    for (_GLMgroup* g = m->groups; g; g = g->next)
        for (uint32_t t : g->triangles)
            for (int k = 0; k < 3; ++k) m->triangles[t].tindices[k] = m->triangles[t].vindices[k];
}

// Stores the lowest vertex index used by the group's triangles; a group without triangles keeps
// its old value.
void glmFindFirstVertexInGroup(GLMmodel* m, _GLMgroup* g) {
    if (!m || !g) return;
    uint32_t lowest = 10000000;
    for (uint32_t t : g->triangles)
        for (int k = 0; k < 3; ++k)
            if (m->triangles[t].vindices[k] < lowest) lowest = m->triangles[t].vindices[k];
    if (lowest < 10000000) g->firstVertex = static_cast<int32_t>(lowest);
}

// Sets the bounds, extent and centre of one group from the vertices its triangles use, and its
// first vertex as well. An empty group is left unchanged.
void glmGroupDimensions(GLMmodel* m, _GLMgroup* g) {
    if (!m || !g || m->numvertices == 0 || g->triangles.empty()) return;
    glmFindFirstVertexInGroup(m, g);
    float mn[3] = {1e9f, 1e9f, 1e9f}, mx[3] = {-1e9f, -1e9f, -1e9f};
    for (uint32_t t : g->triangles)
        for (int k = 0; k < 3; ++k) {
            const float* p = &m->vertices[3 * m->triangles[t].vindices[k]];
            for (int a = 0; a < 3; ++a) {
                mn[a] = std::min(mn[a], p[a]);
                mx[a] = std::max(mx[a], p[a]);
            }
        }
    for (int a = 0; a < 3; ++a) {
        g->extent[a] = std::fabs(mx[a] - mn[a]);
        g->centre[a] = mn[a] + g->extent[a] / 2.0f;
    }
    g->maxx = mx[0], g->minx = mn[0], g->maxy = mx[1], g->miny = mn[1], g->maxz = mx[2], g->minz = mn[2];
}

// Gives a group its own texture coordinates, projected on the plane chosen by texturePlane: 1 is x
// and y, 2 is y and z, 3 is x and z. They are stored per corner, not per vertex, six floats for
// each triangle.
void glmGroupLinearTexture(GLMmodel* m, _GLMgroup* g) {
    if (!m || !g) return;
    // The array is allocated again only when the number of triangles has changed. This comes
    // before the plane is checked, so with another plane number the group still has an array of
    // the right size.
    if (g->groupTexCoords.size() != 6 * g->triangles.size()) {
        g->groupTexCoords.assign(6 * g->triangles.size(), 0.0f);
        g->numGroupTexCoords = static_cast<int32_t>(3 * g->triangles.size());
    }
    glmGroupDimensions(m, g);
    int ua = 0, va = 0;
    switch (g->texturePlane) {
    case 1: ua = 0, va = 1; break;
    case 2: ua = 1, va = 2; break;
    case 3: ua = 0, va = 2; break;
    default: return;
    }
    const float s = ScaleForExtent(std::max(g->extent[ua], g->extent[va]));
    // Goes up only when the coordinates are really rewritten, not when the plane number is
    // rejected.
    ++g->groupTexCoordsGeneration;
    for (size_t j = 0; j < g->triangles.size(); ++j)
        for (int k = 0; k < 3; ++k) {
            const float* p = &m->vertices[3 * m->triangles[g->triangles[j]].vindices[k]];
            // Triangle j of the group, corner k: for j = 2 and k = 1 the pair is at 14 and 15. The
            // position is scaled but not centred, so a coordinate of 0 always gives 0.5.
            g->groupTexCoords[2 * (3 * j + static_cast<size_t>(k))] = (s * p[ua] + 1.0f) / 2.0f;
            g->groupTexCoords[2 * (3 * j + static_cast<size_t>(k)) + 1] = (s * p[va] + 1.0f) / 2.0f;
        }
}

// Draws in immediate mode and needs a current OpenGL context. Normals and texture coordinates are
// sent only when the mode asks for them and the array exists; they come before glVertex3fv because
// that call takes the current values. With both flat and smooth set, the normal of the corner
// overrides that of the facet.
void glmDrawTriangles(const GLMmodel* m, unsigned mode) {
    if (!m) return;
    const bool colour = (mode & GLM_COLOR) && m->nummaterials > 0;
    glBegin(GL_TRIANGLES);
    for (const _GLMgroup* g = m->groups; g; g = g->next) {
        if (colour && g->material < m->nummaterials) glColor3fv(m->materials[g->material].diffuse);
        for (uint32_t t : g->triangles) {
            const GLMtriangle& T = m->triangles[t];
            if (mode & GLM_FLAT && !m->facetnorms.empty()) glNormal3fv(&m->facetnorms[3 * T.findex]);
            for (int k = 0; k < 3; ++k) {
                if ((mode & GLM_SMOOTH) && !m->normals.empty()) glNormal3fv(&m->normals[3 * T.nindices[k]]);
                if ((mode & GLM_TEXTURE) && !m->texcoords.empty()) glTexCoord2fv(&m->texcoords[2 * T.tindices[k]]);
                glVertex3fv(&m->vertices[3 * T.vindices[k]]);
            }
        }
    }
    glEnd();
}

// Lays the corners out one after another, in the order glmDrawTriangles uses: three floats of
// position, three of normal, two of texture coordinate. Missing normals or coordinates are written
// as zeros, so each corner stays 8 floats and a model of two triangles gives 48.
std::vector<float> glmTriangleCorners(const GLMmodel* m) {
    std::vector<float> out;
    if (!m) return out;
    size_t corners = 0;
    for (const _GLMgroup* g = m->groups; g; g = g->next) corners += 3 * g->triangles.size();
    out.reserve(corners * kGLMCornerFloats);
    for (const _GLMgroup* g = m->groups; g; g = g->next)
        for (uint32_t t : g->triangles) {
            const GLMtriangle& T = m->triangles[t];
            for (int k = 0; k < 3; ++k) {
                const float* v = &m->vertices[3 * T.vindices[k]];
                out.insert(out.end(), v, v + 3);
                if (!m->normals.empty()) {
                    const float* n = &m->normals[3 * T.nindices[k]];
                    out.insert(out.end(), n, n + 3);
                } else {
                    out.insert(out.end(), 3, 0.0f);
                }
                if (!m->texcoords.empty()) {
                    const float* c = &m->texcoords[2 * T.tindices[k]];
                    out.insert(out.end(), c, c + 2);
                } else {
                    out.insert(out.end(), 2, 0.0f);
                }
            }
        }
    return out;
}

// Records the drawing in a display list and returns its number, or 0 when none could be made. The
// list keeps the values of this moment, so later changes to the model do not show in it. The
// caller has to free it with glDeleteLists.
uint32_t glmList(GLMmodel* m, unsigned mode) {
    const GLuint list = glGenLists(1);
    if (list == 0) return 0;
    glNewList(list, GL_COMPILE);
    glmDrawTriangles(m, mode);
    glEndList();
    return list;
}

void glmDelete(GLMmodelPtr& model) { model.reset(); }

// Returns a pointer into text at the first match regardless of case, or null. An empty part
// matches at the start.
const char* FindTextNoCase(const char* text, const char* part) {
    if (!text || !part) return nullptr;
    const size_t n = std::strlen(part);
    for (const char* at = text; *at; ++at) {
        size_t k = 0;
        while (k < n && at[k] &&
               std::tolower(static_cast<unsigned char>(at[k])) == std::tolower(static_cast<unsigned char>(part[k])))
            ++k;
        if (k == n) return at;
    }
    return n == 0 ? text : nullptr;
}

// Reads a rectangle from a group name: "panel -t10l20w300h40" gives top 10, left 20, width 300 and
// height 40. Width and height may also come in the other order. The params are written only when
// all four numbers are found, so a name without them leaves earlier values alone.
bool ObjGroupNameLineParser(const char* name, GROUP_NAME_PARAMS* params) {
    if (!name || !params) return false;
    // Only the first "-t" in the name is tried, in either case; the letters between the numbers
    // must be lower case.
    const char* at = FindTextNoCase(name, "-t");
    (void)FindTextNoCase(name, "-exactmap");  // recognised, carries no data
    (void)FindTextNoCase(name, "-mix");
    if (!at) return false;
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(at + 2, "%dl%dw%dh%d", &a, &b, &c, &d) == 4) {
        params->top = a, params->left = b, params->width = c, params->height = d;
    } else if (std::sscanf(at + 2, "%dl%dh%dw%d", &a, &b, &c, &d) == 4) {
        params->top = a, params->left = b, params->height = c, params->width = d;
    } else {
        return false;
    }
    // Bit 0 says that the rectangle is filled in; ShowGroupNameInfo returns this bit.
    params->flags |= 1u;
    return true;
}

uint32_t ShowGroupNameInfo(const GROUP_NAME_PARAMS* params) { return params ? (params->flags & 1u) : 0; }

// Position 0 is the default group; the others follow in the order in which their names first
// appear in the file. The model still owns the group returned.
_GLMgroup* GetGroupAtPosition(GLMmodel* m, uint32_t n) {
    if (!m || n >= m->groupStore.size()) return nullptr;
    return m->groupStore[n].get();
}

}  // namespace orv
