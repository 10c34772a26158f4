// The Wavefront OBJ reader: finds the model files of the "Models" folders by their 3-digit index,
// reads one into a GLMmodel in two passes (with its MTL material library), and the geometry steps
// the model slots run after reading: extents and unitizing, facet and vertex normals, projected
// texture coordinates for the whole model or per group, and the "-t" rectangle a group may carry in
// its name. Runs on whichever thread calls it; nothing here touches OpenGL except glmList.
//
// Arrays of vertices, normals, texture coordinates and facet normals are indexed from 1 as OBJ
// indexes are: element 0 exists and is zero. Triangles, materials and group triangle lists are
// indexed from 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

constexpr int kIndexedOBJFiles = 40;

struct GROUP_NAME_PARAMS {
    uint32_t flags = 0;  // bit 0: a "-t" rectangle was read
    int32_t top = 0, left = 0, width = 0, height = 0;
};

struct GLMtriangle {
    uint32_t vindices[3] = {0, 0, 0};
    uint32_t nindices[3] = {0, 0, 0};
    uint32_t tindices[3] = {0, 0, 0};
    uint32_t findex = 0;
};

struct GLMmaterial {
    std::string name;
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
};

struct _GLMgroup {
    std::string name;
    uint32_t numtriangles = 0;
    std::vector<uint32_t> triangles;
    uint32_t material = 0;
    int32_t numGroupTexCoords = 0;
    std::vector<float> groupTexCoords;  // 2 floats per corner, corner k of triangle j at 3j + k
    float extent[3] = {0, 0, 0};
    float maxx = 0, minx = 0, maxy = 0, miny = 0, maxz = 0, minz = 0;
    float centre[3] = {0, 0, 0};
    float controllerTranslate[3] = {0, 0, 0};
    float controllerRotate[3] = {0, 0, 0};
    int32_t texturePlane = 0;  // 0 none, 1 x/y, 2 y/z, 3 x/z
    uint32_t lastTextureMapping = 0;
    int32_t firstVertex = 0;
    // Counts each remaking of groupTexCoords, so a drawing that keeps a copy knows when it is old.
    uint32_t groupTexCoordsGeneration = 0;
    // The model editor's copy of the group's corners in the form it last drew them (a GL buffer
    // name, 0 none, and what it was made for); freed with the model by the model slots.
    uint32_t drawBuffer = 0;
    uint64_t drawBufferKey = 0;
    GROUP_NAME_PARAMS nameParams;
    _GLMgroup* next = nullptr;
};

struct GLMmodel {
    std::string pathname;
    std::string mtllibname;  // empty: none
    uint32_t numvertices = 0;
    std::vector<float> vertices;  // 3 per vertex, element 0 zero
    uint32_t numnormals = 0;
    std::vector<float> normals;
    uint32_t numtexcoords = 0;
    std::vector<float> texcoords;  // 2 per coordinate
    uint32_t numfacetnorms = 0;
    std::vector<float> facetnorms;
    uint32_t numtriangles = 0;
    std::vector<GLMtriangle> triangles;
    uint32_t nummaterials = 0;
    std::vector<GLMmaterial> materials;
    uint32_t numgroups = 0;
    _GLMgroup* groups = nullptr;  // the list in order of first appearance; default group first
    float extent[3] = {0, 0, 0};
    float maxx = 0, minx = 0, maxy = 0, miny = 0, maxz = 0, minz = 0;
    float centre[3] = {0, 0, 0};
    float scale = 0;
    float position[3] = {0, 0, 0};

    // What the reading replaced to stay inside the arrays (the load log line reports them).
    uint32_t badIndexes = 0;
    uint32_t nonFiniteNumbers = 0;

    // The groups' storage; `groups` and `next` walk it in list order.
    std::vector<std::unique_ptr<_GLMgroup>> groupStore;
};

using GLMmodelPtr = std::unique_ptr<GLMmodel>;

// One entry of the folder table: the file's folder and name; an empty folder marks an empty entry.
struct OBJ_FILE_SPEC {
    std::string folder;
    std::string name;
};
extern std::array<OBJ_FILE_SPEC, kIndexedOBJFiles> theIndexedOBJFiles;

// Walks "<application folder>/Models" and then "<resources>/Models" one level deep; an index already
// filled keeps its file.
void SearchForOBJFiles();
// Adds one folder's files (the search's walk, also for tests); answers how many indexes it filled.
int32_t SearchOneOBJFolder(const std::string& folder);
// Forgets every entry (tests).
void ResetIndexedOBJFiles();
// True for a name the search takes: longer than 4, a 3-digit index below 40, ending ".obj".
bool IsOBJModelFileName(const std::string& name, int32_t* index);

// Reads the model of index 0..39; null when no file is known or it cannot be read.
GLMmodelPtr glmReadOBJIndex(short index);
// Reads OBJ text held in memory. `folder` is where a material library is looked up ("" for none);
// `mtlText` (optional) stands in for the library's text whatever its name (the fuzzer's).
GLMmodelPtr glmReadOBJMemory(std::string_view text, const std::string& name, const std::string& folder,
                             const std::string_view* mtlText = nullptr);

void glmDimensions(GLMmodel* model);
float glmUnitize(GLMmodel* model);
void glmFacetNormals(GLMmodel* model);
void glmVertexNormals(GLMmodel* model, float angle);
void glmLinearTexture(GLMmodel* model);
void glmGroupDimensions(GLMmodel* model, _GLMgroup* group);
void glmFindFirstVertexInGroup(GLMmodel* model, _GLMgroup* group);
void glmGroupLinearTexture(GLMmodel* model, _GLMgroup* group);
// Generates one display list compiled from the model's triangles (normals, texture coordinates
// and material colours); 0 when none could be generated (no current context).
uint32_t glmList(GLMmodel* model, unsigned mode);
// The model's triangles as the slots' vertex buffers hold them: group after group in list order,
// every corner as kGLMCornerFloats floats (position x, y, z, smooth normal x, y, z, texture u, v),
// the same values glmDrawTriangles sends in mode GLM_SMOOTH | GLM_TEXTURE (0 where the model has
// no normals or coordinates).
constexpr int kGLMCornerFloats = 8;
std::vector<float> glmTriangleCorners(const GLMmodel* model);
// Sends the model's triangles (inside glBegin/glEnd) as the display list holds them.
void glmDrawTriangles(const GLMmodel* model, unsigned mode);
void glmDelete(GLMmodelPtr& model);

// Mode bits of glmList and the group drawing.
constexpr unsigned GLM_NONE = 0, GLM_FLAT = 1, GLM_SMOOTH = 2, GLM_TEXTURE = 4, GLM_COLOR = 8;

bool ObjGroupNameLineParser(const char* name, GROUP_NAME_PARAMS* params);
uint32_t ShowGroupNameInfo(const GROUP_NAME_PARAMS* params);

// The first place `part` appears in `text`, case ignored (ASCII); null when it does not.
const char* FindTextNoCase(const char* text, const char* part);

// The group at list position n (null past the end).
_GLMgroup* GetGroupAtPosition(GLMmodel* model, uint32_t n);

}  // namespace orv
