// LIBS: orv_models tinyobjloader
// Reading OBJ models: a generated sphere of about a million triangles (vertices, texture
// coordinates and normals, v/t/n faces) read by glmReadOBJIndex, next to tinyobjloader reading the
// same file (triangulation off). Prints MB/s of each and the ratio ours / reference.
#include <tiny_obj_loader.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/folders.h"
#include "models/glm.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes rings + 1 rows of segments points, each with its own v, vt and vn, so a single number
// serves all three indices of a face corner.
std::string SphereText(int rings, int segments) {
    std::string s;
    s.reserve(static_cast<size_t>(rings) * segments * 140);
    char line[256];
    for (int r = 0; r <= rings; ++r)
        for (int g = 0; g < segments; ++g) {
            // ph stops one step short of a full turn, so no seam column is repeated; the faces
            // wrap round instead.
            const double th = M_PI * r / rings, ph = 2 * M_PI * g / segments;
            const double x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                          static_cast<double>(g) / segments, static_cast<double>(r) / rings, x, y, z);
            s += line;
        }
    s += "g sphere\n";
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            // OBJ indices start at 1. With 1000 segments, r = 0 and g = 999 give a = 1000, b = 1
            // (wrapped), c = 2000, d = 1001.
            const int a = r * segments + g + 1, b = r * segments + (g + 1) % segments + 1;
            const int c = a + segments, d = b + segments;
            // Splits the cell along a-d. At the poles one of the two triangles has no area but is
            // still written, keeping the count at 2 * rings * segments.
            std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c,
                          c, d, d, d, a, a, a, d, d, d, b, b, b);
            s += line;
        }
    return s;
}

}  // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / ("orv-bench-obj-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Models");
    const std::string text = SphereText(500, 1000);  // 1,000,000 triangles
    const auto path = folder / "Models" / "000 sphere.obj";
    // The temporary stream closes at the end of this statement, so the text is flushed before
    // either reader opens the file.
    std::ofstream(path, std::ios::binary) << text;
    const double mb = static_cast<double>(text.size()) / 1e6;

    orv::SetApplicationFolders(folder.string(), (folder / "none").string());
    // Runs before the clock starts, so the search is not part of the measured read.
    orv::SearchForOBJFiles();
    auto t0 = Clock::now();
    orv::GLMmodelPtr model = orv::glmReadOBJIndex(0);
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count();

    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    tinyobj::ObjReader reference;
    t0 = Clock::now();
    const bool ok = reference.ParseFromFile(path.string(), config);
    const double theirs = std::chrono::duration<double>(Clock::now() - t0).count();

    // A null model prints 0 triangles, while the speed below is still printed.
    std::printf("obj_read: %.1f MB file, %u triangles\n", mb, model ? model->numtriangles : 0u);
    std::printf("glmReadOBJIndex: %.1f MB/s\n", mb / ours);
    std::printf("baseline tinyobjloader: %.1f MB/s%s\n", mb / theirs, ok ? "" : " (failed)");
    // The file size cancels out: taking 2 s against 1 s gives 0.5.
    std::printf("ratio ours / baseline: %.2f (wanted >= 0.5)\n", (mb / ours) / (mb / theirs));
    std::filesystem::remove_all(folder);
    return 0;
}
