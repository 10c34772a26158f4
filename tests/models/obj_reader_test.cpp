// The OBJ reader: the folder search, the statements and faces, the geometry steps, and the same
// files read by tinyobjloader as the reference for counts, arrays, indexes and materials.
#include <gtest/gtest.h>

#include <tiny_obj_loader.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "models/glm.h"
#include "support/test_support.h"

namespace {

using orv::GLMmodel;
using orv::GLMmodelPtr;

// Feeds small OBJ texts to the reader and compares the resulting counts, arrays, groups and
// materials with values worked out by hand or read by tinyobjloader. Most tests read from memory
// through this helper, with no folder for a material library, and some then run the geometry steps
// on the model. Vertex, texture and normal indexes count from 1, and element 0 of each array
// stands for a missing or unusable index, so the data of item 1 starts one item into the array.
// Tests that need files or the shared index table use the ObjFolders fixture.
GLMmodelPtr Read(const std::string& text) { return orv::glmReadOBJMemory(text, "test.obj", ""); }

// The corner indexes of one triangle, copied out so that both readers' results can be compared in
// the same form; 0 means the corner has no such index.
struct Tri {
    uint32_t v[3], t[3], n[3];
};
// The triangle number i counts from 0, unlike the indexes it returns.
Tri TriAt(const GLMmodel& m, uint32_t i) {
    const auto& T = m.triangles[i];
    return Tri{{T.vindices[0], T.vindices[1], T.vindices[2]},
               {T.tindices[0], T.tindices[1], T.tindices[2]},
               {T.nindices[0], T.nindices[1], T.nindices[2]}};
}

// The index table and the application folders are shared by the whole process, so the table is
// cleared before and after each test and the folders are unset at the end.
class ObjFolders : public ::testing::Test {
protected:
    void SetUp() override { orv::ResetIndexedOBJFiles(); }
    void TearDown() override {
        orv::ResetIndexedOBJFiles();
        orv::SetApplicationFolders("");
    }
    orvtest::TempDir dir_;
};

TEST_F(ObjFolders, TakesOnlyIndexedLowerCaseObjNamesBelowForty) {
    const auto models = dir_.path() / "Models";
    std::filesystem::create_directories(models / "001 a.obj");  // a folder is never a model
    for (const char* name : {"000 cube.obj", "040 high.obj", "039 last.obj", "002 upper.OBJ", "abc.obj", ".obj",
                             "12.obj", "003 x.obj.txt"})
        orvtest::WriteFile(models / name, "v 0 0 0\n");
    // Only 000 and 039 count: 040 lies past the last slot, .OBJ is upper case, abc.obj and .obj
    // have no number, 12.obj has two digits instead of three, and the last name ends in .txt.
    EXPECT_EQ(orv::SearchOneOBJFolder(models.string()), 2);
    EXPECT_EQ(orv::theIndexedOBJFiles[0].name, "000 cube.obj");
    EXPECT_EQ(orv::theIndexedOBJFiles[39].name, "039 last.obj");
    EXPECT_TRUE(orv::theIndexedOBJFiles[1].folder.empty());
    EXPECT_TRUE(orv::theIndexedOBJFiles[2].folder.empty());
    // Slot 1 is in range but empty, while 40 and -1 lie outside the table; all three must give
    // null instead of reading past it.
    EXPECT_EQ(orv::glmReadOBJIndex(1), nullptr);
    EXPECT_EQ(orv::glmReadOBJIndex(40), nullptr);
    EXPECT_EQ(orv::glmReadOBJIndex(-1), nullptr);
}

TEST_F(ObjFolders, TheApplicationFoldersModelsWinAndAReloadOnlyAddsNewIndexes) {
    const auto app = dir_.path() / "app", res = dir_.path() / "res";
    std::filesystem::create_directories(app / "Models");
    std::filesystem::create_directories(res / "Models");
    orvtest::WriteFile(app / "Models" / "005 mine.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    orvtest::WriteFile(res / "Models" / "005 shipped.obj", "v 0 0 0\n");
    orvtest::WriteFile(res / "Models" / "006 other.obj", "v 0 0 0\n");
    orv::SetApplicationFolders(app.string(), res.string());
    orv::SearchForOBJFiles();
    EXPECT_EQ(orv::theIndexedOBJFiles[5].name, "005 mine.obj");
    EXPECT_EQ(orv::theIndexedOBJFiles[6].name, "006 other.obj");
    GLMmodelPtr m = orv::glmReadOBJIndex(5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pathname, "005 mine.obj");
    // The shipped file has no face, so one triangle proves that the application folder's file was
    // the one read.
    EXPECT_EQ(m->numtriangles, 1u);

    // Moved away: the index stays taken and reads nothing; a new file gets its index on the next search.
    std::filesystem::rename(app / "Models" / "005 mine.obj", app / "Models" / "moved.obj");
    orvtest::WriteFile(app / "Models" / "007 new.obj", "v 0 0 0\n");
    orv::SearchForOBJFiles();
    // The second search leaves a taken slot alone, even though 005 shipped.obj is still there to
    // fill it.
    EXPECT_EQ(orv::theIndexedOBJFiles[5].name, "005 mine.obj");
    EXPECT_EQ(orv::glmReadOBJIndex(5), nullptr);
    EXPECT_EQ(orv::theIndexedOBJFiles[7].name, "007 new.obj");
    // A file with a single vertex and no faces still reads as a model.
    EXPECT_NE(orv::glmReadOBJIndex(7), nullptr);
}

TEST(ObjReader, FacesFanOutAndNegativeIndexesCountBack) {
    GLMmodelPtr m = Read(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
        "f 1/1/1 2/2/2 3/3/3 4/4/4\n");
    // A face of n corners becomes n - 2 triangles that share its first corner: 1 2 3 4 gives (1,
    // 2, 3) and (1, 3, 4). Texture and normal indexes must follow the same corners.
    ASSERT_EQ(m->numtriangles, 2u);
    const Tri a = TriAt(*m, 0), b = TriAt(*m, 1);
    EXPECT_EQ(std::vector<uint32_t>(a.v, a.v + 3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<uint32_t>(b.v, b.v + 3), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(std::vector<uint32_t>(b.t, b.t + 3), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(std::vector<uint32_t>(b.n, b.n + 3), (std::vector<uint32_t>{1, 3, 4}));

    // Negative indexes count back from the vertices read so far, not from the end of the file:
    // with three read, -3 is 3 + 1 - 3 = 1, and the vertex added later does not change the first
    // face.
    GLMmodelPtr neg = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -1 -2 -9\n");
    ASSERT_EQ(neg->numtriangles, 2u);
    const Tri n0 = TriAt(*neg, 0), n1 = TriAt(*neg, 1);
    EXPECT_EQ(std::vector<uint32_t>(n0.v, n0.v + 3), (std::vector<uint32_t>{1, 2, 3}));
    // -1 after four vertices is 4; -9 would be below the first: the zero element.
    EXPECT_EQ(std::vector<uint32_t>(n1.v, n1.v + 3), (std::vector<uint32_t>{4, 3, 0}));

    // v//n and v/t forms, and a face running over a line end.
    GLMmodelPtr forms = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0.5 0.5\nf 1//1 2//1 3//1\nf 1/1 2/1\n3/1\n");
    ASSERT_EQ(forms->numtriangles, 2u);
    EXPECT_EQ(TriAt(*forms, 0).n[2], 1u);
    // The v//n form leaves the texture index at 0.
    EXPECT_EQ(TriAt(*forms, 0).t[2], 0u);
    // The third corner stands on the next line, without an f of its own.
    EXPECT_EQ(TriAt(*forms, 1).v[2], 3u);
    EXPECT_EQ(TriAt(*forms, 1).t[2], 1u);
}

TEST(ObjReader, GroupsKeepFirstAppearanceOrderAndRepeatedNamesJoin) {
    GLMmodelPtr m = Read(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "f 1 2 3\n"
        "g wall\nf 1 2 3\n"
        "g floor\nf 1 2 3\n"
        "g WALL\nf 3 2 1\n");
    // The default group, wall and floor: names are compared without regard to case, so WALL adds
    // its face to wall and makes no fourth group.
    ASSERT_EQ(m->numgroups, 3u);
    const orv::_GLMgroup* g = m->groups;
    EXPECT_EQ(g->name, "default_orv");
    // Triangle numbers in a group count from 0, unlike vertex indexes. The face before the first g
    // line lands in the default group.
    EXPECT_EQ(g->triangles, (std::vector<uint32_t>{0}));
    g = g->next;
    EXPECT_EQ(g->name, " wall ");  // the line's leading blank and its line end, blanked
    EXPECT_EQ(g->triangles, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(g->next->name, " floor ");
    EXPECT_EQ(g->next->next, nullptr);
}

TEST(ObjReader, GroupNameRectangles) {
    struct Case {
        const char* name;
        bool found;
        int top, left, width, height;
    };
    // Width and height may come in either order and the letters in either case. When one of the
    // four numbers is missing, the rectangle counts as not found and the fields stay 0, even those
    // that were given.
    const Case cases[] = {
        {" screen -t10l20w300h200 ", true, 10, 20, 300, 200},
        {" screen -t10l20h200w300 ", true, 10, 20, 300, 200},
        {" screen -T0l0w960h540", true, 0, 0, 960, 540},
        {" screen -t10l20w300 ", false, 0, 0, 0, 0},
        {" screen -exactmap -mix ", false, 0, 0, 0, 0},
        {" plain ", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        orv::GROUP_NAME_PARAMS p;
        EXPECT_EQ(orv::ObjGroupNameLineParser(c.name, &p), c.found) << c.name;
        EXPECT_EQ(orv::ShowGroupNameInfo(&p), c.found ? 1u : 0u) << c.name;
        EXPECT_EQ(p.top, c.top) << c.name;
        EXPECT_EQ(p.left, c.left) << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
    }
    // The reader gives the group its rectangle.
    GLMmodelPtr m = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\ng screen -t10l20w300h200\nf 1 2 3\n");
    // The default group comes first in the list, so the named group is the next one.
    EXPECT_EQ(m->groups->next->nameParams.width, 300);
}

TEST(ObjReader, ExtentsAreAbsoluteSumsAndUnitizeScalesToTwo) {
    GLMmodelPtr m = Read("v 1 0 0\nv 3 2 -1\nf 1 2 1\n");
    orv::glmDimensions(m.get());
    // The sum equals the real size only when the vertices lie on both sides of zero.
    EXPECT_FLOAT_EQ(m->extent[0], 4.0f);  // |3| + |1|, not 3 - 1
    EXPECT_FLOAT_EQ(m->extent[2], 1.0f);
    EXPECT_FLOAT_EQ(m->centre[0], 2.0f);
    // The scale is 2 divided by the largest extent: 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(m->scale, 0.5f);
    EXPECT_FLOAT_EQ(orv::glmUnitize(m.get()), 0.5f);
    // Floats 0 to 2 are the unused element, so 3 is the x of vertex 1: (1 - 2) * 0.5 = -0.5.
    // Vertex 2 gives (3 - 2) * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(m->vertices[3], -0.5f);
    EXPECT_FLOAT_EQ(m->vertices[6], 0.5f);

    // All vertices at one place (and non-finite numbers) must not make the scale infinite.
    GLMmodelPtr same = Read("v 0 0 0\nv 0 0 0\nv nan inf 1e39\nf 1 2 3\n");
    // 1e39 counts as well, because it is beyond the largest float, about 3.4e38.
    EXPECT_EQ(same->nonFiniteNumbers, 3u);
    orv::glmUnitize(same.get());
    // Dividing 2 by an extent of zero would give infinity, so the scale falls back to 1.
    EXPECT_FLOAT_EQ(same->scale, 1.0f);
    for (float v : same->vertices) EXPECT_TRUE(std::isfinite(v));
}

TEST(ObjReader, VertexNormalsSmoothOnlyWithinTheAngle) {
    // Two triangles sharing the edge 1-2, folded by 60 degrees.
    const float c = std::cos(60.0f * 3.14159265f / 180.0f), s = std::sin(60.0f * 3.14159265f / 180.0f);
    // Vertex 4 is at y = -0.5, z = 0.866, which gives the facet normals (0, 0, 1) and (0, 0.866,
    // 0.5). Their dot product is 0.5, the cosine of 60 degrees, so the fold lies between the two
    // angles tried below.
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0.5 1 0\nv 0.5 " + std::to_string(-c) + " " + std::to_string(s) +
                             "\nf 1 2 3\nf 2 1 4\n";
    // Reads the text anew for each angle, so normals from one run cannot leak into the next. The
    // facet normals are made before the vertex normals.
    auto normalsAtCorner = [&](float angle) {
        GLMmodelPtr m = Read(text);
        orv::glmFacetNormals(m.get());
        orv::glmVertexNormals(m.get(), angle);
        // Vertex 1 is corner 0 of triangle 0 and corner 1 of triangle 1.
        return std::pair{m->triangles[0].nindices[0], m->triangles[1].nindices[1]};
    };
    const auto sharp = normalsAtCorner(0.0f);
    EXPECT_NE(sharp.first, sharp.second);
    const auto smooth = normalsAtCorner(90.0f);
    EXPECT_EQ(smooth.first, smooth.second);
    // Equal indexes would also result if neither corner had been given a normal, so 0 is ruled
    // out.
    EXPECT_NE(smooth.first, 0u);
}

TEST(ObjReader, WithoutTextureCoordinatesTheXZProjectionIsUsed) {
    GLMmodelPtr m = Read("v -1 5 -1\nv 1 0 1\nv 0 0 0\nf 1 2 3\n");
    orv::glmLinearTexture(m.get());
    ASSERT_EQ(m->numtexcoords, 3u);
    // The extents are 2, 5 and 2, so s = 2 / 5 = 0.4: the height is not projected but still sets
    // the scale.
    const float s = 2.0f / std::max({m->extent[0], m->extent[1], m->extent[2]});
    // The first pair is unused, so vertex 1 starts at 2. Its x and z are both -1, giving (-0.4 +
    // 1) / 2 = 0.3; vertex 2 has x = 1 and gives 0.7.
    EXPECT_FLOAT_EQ(m->texcoords[2], (-1 * s + 1) / 2);
    EXPECT_FLOAT_EQ(m->texcoords[3], (-1 * s + 1) / 2);
    EXPECT_FLOAT_EQ(m->texcoords[4], (1 * s + 1) / 2);
    // There is one texture coordinate per vertex, so the texture index equals the vertex index.
    EXPECT_EQ(m->triangles[0].tindices[1], 2u);
}

TEST(ObjReader, GroupTexturePlanesProjectTheGroupsOwnCorners) {
    GLMmodelPtr m = Read("v 0 0 0\nv 2 0 0\nv 0 2 4\ng a\nf 1 2 3\n");
    orv::_GLMgroup* g = m->groups->next;
    g->texturePlane = 2;  // y/z
    orv::glmGroupLinearTexture(m.get(), g);
    // One pair for each triangle corner, stored from 0 with no unused pair in front, so corner 2
    // is at 4 and 5.
    ASSERT_EQ(g->numGroupTexCoords, 3);
    EXPECT_FLOAT_EQ(g->extent[2], 4.0f);
    // The largest extent is 4, so the scale is 0.5. Vertex 3 has y = 2 and z = 4, which gives u =
    // 1.0 and v = 1.5; nothing is centred or clamped to 1.
    EXPECT_FLOAT_EQ(g->groupTexCoords[4], (0.5f * 2 + 1) / 2);  // corner 2: u from y
    EXPECT_FLOAT_EQ(g->groupTexCoords[5], (0.5f * 4 + 1) / 2);  // v from z
    EXPECT_EQ(g->firstVertex, 1);
}

TEST_F(ObjFolders, MaterialsComeFromAPlainNameBesideTheModelOnly) {
    const auto models = dir_.path() / "Models";
    std::filesystem::create_directories(models);
    orvtest::WriteFile(models / "m.mtl",
                       "# materials\nnewmtl red\nKd 1 0 0\nKa 0.1 0 0\nNs 500\nnewmtl blue\nKd 0 0 1\nKs 1 1 1\n");
    // This library really exists one folder up, so the ../x.mtl case below shows the path being
    // refused and not just a file that cannot be found.
    orvtest::WriteFile(dir_.path() / "x.mtl", "newmtl outside\n");
    // The first usemtl stands before its g line: the current material carries over into the group
    // that follows.
    const std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\ng a\nf 1 2 3\ng b\nusemtl nothing\nf 1 2 3\n";
    GLMmodelPtr m = orv::glmReadOBJMemory("mtllib m.mtl\n" + faces, "a.obj", models.string());
    // Slot 0 is a default material put in front of the two from the library.
    ASSERT_EQ(m->nummaterials, 3u);
    EXPECT_EQ(m->materials[0].name, "default");
    EXPECT_EQ(m->materials[1].name, "red");
    // Ns runs to 1000 in the file and is scaled to 128: 500 / 1000 * 128 = 64.
    EXPECT_FLOAT_EQ(m->materials[1].shininess, 64.0f);
    EXPECT_FLOAT_EQ(m->materials[1].diffuse[0], 1.0f);
    // Kd gives three numbers; the fourth is filled in as 1.
    EXPECT_FLOAT_EQ(m->materials[1].diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(m->materials[2].specular[1], 1.0f);
    EXPECT_EQ(m->groups->next->material, 2u);
    EXPECT_EQ(m->groups->next->next->material, 0u);  // a name the library lacks
    for (const char* lib : {"mtllib ../x.mtl\n", "mtllib /etc/passwd\n", "mtllib missing.mtl\n"}) {
        GLMmodelPtr other = orv::glmReadOBJMemory(lib + faces, "a.obj", models.string());
        // Without a usable library not even the default material is made, and the groups keep
        // material 0.
        EXPECT_EQ(other->nummaterials, 0u) << lib;
        EXPECT_EQ(other->groups->next->material, 0u) << lib;
    }
}

// The same file through tinyobjloader (no triangulation; the test fans the faces itself).
TEST_F(ObjFolders, CountsArraysIndexesAndMaterialsMatchTinyobjloader) {
    const auto folder = dir_.path();
    orvtest::WriteFile(folder / "ref.mtl", "newmtl one\nKd 0.5 0.25 0.125\nKa 0.1 0.2 0.3\nKs 0.9 0.8 0.7\nNs 250\n"
                                           "newmtl two\nKd 0 1 0\nKa 0 0 0\nKs 0 0 0\nNs 0\n");
    std::string obj = "mtllib ref.mtl\n";
    for (int i = 0; i < 12; ++i)
        obj += "v " + std::to_string(i * 0.5) + " " + std::to_string(i % 3) + " " + std::to_string(-i) + "\n";
    for (int i = 0; i < 6; ++i) obj += "vt " + std::to_string(i / 6.0) + " " + std::to_string(1 - i / 6.0) + "\n";
    obj += "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";
    obj += "g first\nusemtl one\nf 1/1/1 2/2/2 3/3/3 4/4/1 5/5/2\nf 6/6/3 7/1/1 8/2/2\n";
    // With 12 vertices, 6 texture coordinates and 3 normals, -1/-1/-1 means 12/6/3. A wrong base
    // for any one of the three would show up against the reference.
    obj += "g second\nusemtl two\nf -1/-1/-1 -2/-2/-2 -3/-3/-3 -4/-4/-1\nf 9/1/2 10/2/3 11/3/1\n";
    orvtest::WriteFile(folder / "ref.obj", obj);

    tinyobj::ObjReaderConfig config;
    // Left to itself tinyobjloader may split a face along other diagonals, so the faces are kept
    // whole and fanned below in the way our reader does it.
    config.triangulate = false;
    config.mtl_search_path = folder.string();
    tinyobj::ObjReader reference;
    ASSERT_TRUE(reference.ParseFromFile((folder / "ref.obj").string(), config)) << reference.Error();
    const auto& attrib = reference.GetAttrib();
    GLMmodelPtr m = orv::glmReadOBJMemory(obj, "ref.obj", folder.string());

    ASSERT_EQ(m->numvertices, attrib.vertices.size() / 3);
    ASSERT_EQ(m->numtexcoords, attrib.texcoords.size() / 2);
    ASSERT_EQ(m->numnormals, attrib.normals.size() / 3);
    // The offset skips the unused first element, which the reference arrays do not have: three
    // floats here and for normals, two for texture coordinates.
    for (size_t i = 0; i < attrib.vertices.size(); ++i) EXPECT_FLOAT_EQ(m->vertices[i + 3], attrib.vertices[i]);
    for (size_t i = 0; i < attrib.texcoords.size(); ++i) EXPECT_FLOAT_EQ(m->texcoords[i + 2], attrib.texcoords[i]);
    for (size_t i = 0; i < attrib.normals.size(); ++i) EXPECT_FLOAT_EQ(m->normals[i + 3], attrib.normals[i]);

    std::vector<Tri> fanned;
    std::vector<int> faceMaterial;
    for (const auto& shape : reference.GetShapes()) {
        size_t at = 0;
        for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            const size_t k = shape.mesh.num_face_vertices[f];
            // Builds corners (0, c - 1, c) for c from 2 up: the face with five corners gives (0,
            // 1, 2), (0, 2, 3) and (0, 3, 4). All the faces together make 3 + 1 + 2 + 1 = 7
            // triangles.
            for (size_t c = 2; c < k; ++c) {
                Tri t{};
                const size_t corner[3] = {at, at + c - 1, at + c};
                for (int j = 0; j < 3; ++j) {
                    const auto& idx = shape.mesh.indices[corner[j]];
                    // The reference counts from 0 and uses -1 for a missing index, so adding 1
                    // matches our numbering in both cases.
                    t.v[j] = static_cast<uint32_t>(idx.vertex_index + 1);
                    t.t[j] = static_cast<uint32_t>(idx.texcoord_index + 1);
                    t.n[j] = static_cast<uint32_t>(idx.normal_index + 1);
                }
                fanned.push_back(t);
                // Stored once per triangle, not per face, so that it lines up with our triangle
                // numbers. Our materials start with the default one, hence the minus 1 in the
                // comparison below.
                faceMaterial.push_back(shape.mesh.material_ids[f]);
            }
            // The indexes of all faces lie in one flat list, so the start moves on by this face's
            // corner count.
            at += k;
        }
    }
    ASSERT_EQ(m->numtriangles, fanned.size());
    for (size_t i = 0; i < fanned.size(); ++i) {
        const Tri ours = TriAt(*m, static_cast<uint32_t>(i));
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(ours.v[j], fanned[i].v[j]) << "triangle " << i;
            EXPECT_EQ(ours.t[j], fanned[i].t[j]) << "triangle " << i;
            EXPECT_EQ(ours.n[j], fanned[i].n[j]) << "triangle " << i;
        }
    }
    // Groups: ours keep the default group first; each triangle's group material is the reference's.
    for (const orv::_GLMgroup* g = m->groups; g; g = g->next)
        for (uint32_t t : g->triangles) EXPECT_EQ(static_cast<int>(g->material) - 1, faceMaterial[t]) << g->name;

    const auto& mats = reference.GetMaterials();
    ASSERT_EQ(m->nummaterials, mats.size() + 1);
    for (size_t i = 0; i < mats.size(); ++i) {
        const orv::GLMmaterial& ours = m->materials[i + 1];
        EXPECT_EQ(ours.name, mats[i].name);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(ours.diffuse[c], mats[i].diffuse[c]);
            EXPECT_FLOAT_EQ(ours.ambient[c], mats[i].ambient[c]);
            EXPECT_FLOAT_EQ(ours.specular[c], mats[i].specular[c]);
        }
        EXPECT_FLOAT_EQ(ours.shininess, mats[i].shininess / 1000.0f * 128.0f);
    }
}

// Files that are not models, or broken ones: no crash, indexes inside their arrays, sizes bounded.
TEST(ObjReader, BadInputStaysInsideItsArrays) {
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
    std::string manyGroups = "v 0 0 0\n";
    for (int i = 0; i < 5000; ++i) manyGroups += "g g" + std::to_string(i) + "\nf 1 1 1\n";
    const std::string longLine = "# " + std::string(20000, 'x') + " v 1 2 3 f 1 2 3\nv 0 0 0\n";
    const std::string longName = "v 0 0 0\ng " + std::string(10000, 'n') + "\nf 1 1 1\n";
    struct Case {
        std::string text;
        uint32_t vertices, triangles, groups;
    };
    // Each f makes at least one triangle, however few corners it has, and numbers too large for 32
    // bits must still end up as usable indexes.
    const Case cases[] = {
        {"", 0, 0, 1},
        {binary, 0, 0, 0},  // counts vary; only staying inside matters
        {longLine, 1, 0, 1},
        {longName, 1, 1, 2},
        {"v 0 0 0\nf\nf 1\nf 1 1\n", 1, 3, 1},
        {"v 0 0 0\nf 1 2 3\nf 2147483648 -2147483649 99999999999\nf 1/5/7 1/5/7 1/5/7\n", 1, 3, 1},
        {manyGroups, 1, 5000, 5001},
    };
    for (const Case& c : cases) {
        GLMmodelPtr m = Read(c.text);
        ASSERT_NE(m, nullptr);
        // The binary case is recognised by its place in the array; its zeros are placeholders, not
        // expected counts.
        if (&c != &cases[1]) {
            EXPECT_EQ(m->numvertices, c.vertices) << c.text.substr(0, 40);
            EXPECT_EQ(m->numtriangles, c.triangles) << c.text.substr(0, 40);
            EXPECT_EQ(m->numgroups, c.groups) << c.text.substr(0, 40);
        }
        for (const auto& t : m->triangles)
            for (int j = 0; j < 3; ++j) {
                // An index equal to the count is valid, because the unused element 0 makes each
                // array one item longer.
                EXPECT_LE(t.vindices[j], m->numvertices);
                EXPECT_LE(t.tindices[j], m->numtexcoords);
                EXPECT_LE(t.nindices[j], m->numnormals);
            }
        // Group names are cut to 127 characters, which the 10,000-letter name above puts to the
        // test.
        for (const orv::_GLMgroup* g = m->groups; g; g = g->next) EXPECT_LE(g->name.size(), 127u);
        // The geometry steps run on whatever was read.
        orv::glmUnitize(m.get());
        orv::glmFacetNormals(m.get());
        orv::glmVertexNormals(m.get(), 90.0f);
        orv::glmLinearTexture(m.get());
        for (orv::_GLMgroup* g = m->groups; g; g = g->next) orv::glmGroupLinearTexture(m.get(), g);
    }
    GLMmodelPtr past = Read("v 0 0 0\nf 1 2 3\n");
    // With one vertex read, index 1 is good while 2 and 3 are past the end, so two are counted.
    EXPECT_EQ(past->badIndexes, 2u);

    // 100,000 materials read in a bounded time and space.
    std::string mtl;
    for (int i = 0; i < 100000; ++i) mtl += "newmtl m" + std::to_string(i) + "\n";
    const std::string_view mtlView(mtl);
    // The last argument hands over the library's text directly, so no x.mtl file is needed.
    GLMmodelPtr mats = orv::glmReadOBJMemory("mtllib x.mtl\nusemtl m99999\nv 0 0 0\nf 1 1 1\n", "a.obj", "", &mtlView);
    EXPECT_EQ(mats->nummaterials, 100001u);
    // m99999 is the 100,000th material and the default takes slot 0, so it sits at 100000. No g
    // line came before it, so the default group gets it.
    EXPECT_EQ(mats->groups->material, 100000u);
}

}  // namespace
