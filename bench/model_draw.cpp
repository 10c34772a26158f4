// LIBS: orv_models orv_engine
// Drawing a model of 100,000 triangles each frame in a 1920x1080 offscreen context: as a model
// layer draws it (modelRedraw: the slot's vertex buffer; unlit, and lit by a preset), through the model
// editor's group drawing, through a display list of the same corners (how a slot drew before it had
// a vertex buffer) and (the baseline) one glDrawArrays of the same triangles from client arrays.
// Prints frames per second of each and the ratio slot time / baseline time (wanted: within 1.5).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/folders.h"
#include "models/model_editor.h"
#include "models/model_slots.h"
#include "platform/gl/gl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDraws = 30;

template <typename F>
double Seconds(F&& draw) {
    draw();
    glFinish();
    const auto t0 = Clock::now();
    for (int i = 0; i < kDraws; ++i) draw();
    glFinish();
    return std::chrono::duration<double>(Clock::now() - t0).count() / kDraws;
}

}  // namespace

int main() {
    orv::platform::SetGlBackend(orv::platform::GlBackend::Headless);
    std::string err;
    orv::platform::GlDrawableDesc desc;
    desc.width = 1920;
    desc.height = 1080;
    auto ctx = orv::platform::GlContext::Create(nullptr, desc, &err);
    if (!ctx || !ctx->MakeCurrent()) {
        std::printf("model_draw: no GL context: %s\n", err.c_str());
        return 1;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("orv-bench-draw-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Models");
    {
        std::ofstream out(folder / "Models" / "000 grid.obj");
        const int n = 224;  // 224 x 224 quads: 100,352 triangles
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) out << "v " << x << ' ' << y << ' ' << std::sin(x * 0.1) << "\nvt " << x / double(n) << ' ' << y / double(n) << '\n';
        out << "g grid\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
                out << "f " << a << '/' << a << ' ' << b << '/' << b << ' ' << d << '/' << d << ' ' << c << '/' << c << '\n';
            }
    }
    orv::SetApplicationFolders(folder.string(), (folder / "none").string());
    orv::SetOBJModelSwapByRenderTask(0);
    orv::InitialiseAndLoadOBJModels();
    const orv::ONE_OBJ_MODEL* slot = orv::GetOBJModel(0);
    if (!slot || !slot->model) {
        std::printf("model_draw: the model did not load\n");
        return 1;
    }
    const orv::GLMmodel* m = slot->model;
    std::vector<float> xyz, uv;
    for (const orv::GLMtriangle& t : m->triangles)
        for (int k = 0; k < 3; ++k) {
            xyz.insert(xyz.end(), &m->vertices[3 * t.vindices[k]], &m->vertices[3 * t.vindices[k]] + 3);
            uv.insert(uv.end(), &m->texcoords[2 * t.tindices[k]], &m->texcoords[2 * t.tindices[k]] + 2);
        }
    const auto ortho = [] {
        glViewport(0, 0, 1920, 1080);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    };
    const GLuint displayList = orv::glmList(slot->model, orv::GLM_SMOOTH | orv::GLM_TEXTURE);
    orv::ONE_MODEL_EDITOR_CONFIG* c = orv::GetModelEditorConfig(0);
    // The busy machine's noise: the paths take turns, and each keeps its best of the rounds.
    double buffer = 1e9, lit = 1e9, list = 1e9, groups = 1e9, arrays = 1e9;
    // A layer on "Model 1" with its FX values at their defaults (no vertex program, no lighting),
    // and then with lighting preset 10 (FX 2).
    orv::ONEGLMOVIE layer;
    layer.parameters[13].value = 160.0f;
    layer.drawStrobeAlpha = 1.0f;
    layer.fragmentTarget = 0;  // no colour FX program: the baseline has none either
    for (int round = 0; round < 5; ++round) {
        ortho();
        buffer = std::min(buffer, Seconds([&] {
            glClear(GL_COLOR_BUFFER_BIT);
            orv::modelRedraw(&layer);
        }));
        ortho();
        layer.parameters[36].value = 10.0f;
        lit = std::min(lit, Seconds([&] {
            glClear(GL_COLOR_BUFFER_BIT);
            orv::modelRedraw(&layer);
        }));
        layer.parameters[36].value = 0.0f;
        list = std::min(list, Seconds([&] {
            glClear(GL_COLOR_BUFFER_BIT);
            glCallList(displayList);
        }));
        groups = std::min(groups, Seconds([&] {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            orv::DrawOneModelForEditorPanel(c, orv::ORV_VIEWPORT{0, 0, 1920, 1080});
        }));
        ortho();
        arrays = std::min(arrays, Seconds([&] {
            glClear(GL_COLOR_BUFFER_BIT);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, xyz.data());
            glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(xyz.size() / 3));
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }));
    }
    glDeleteLists(displayList, 1);
    std::printf("model_draw: %u triangles\n", m->numtriangles);
    std::printf("model layer (vertex buffer): %.1f frames/s\n", 1.0 / buffer);
    std::printf("model layer lit by preset 10: %.1f frames/s\n", 1.0 / lit);
    std::printf("group drawing: %.1f frames/s\n", 1.0 / groups);
    std::printf("display list (before the vertex buffer): %.1f frames/s\n", 1.0 / list);
    std::printf("baseline glDrawArrays: %.1f frames/s\n", 1.0 / arrays);
    std::printf("ratio model layer time / baseline time: %.2f (wanted <= 1.5)\n", buffer / arrays);
    std::printf("ratio group drawing time / baseline time: %.2f\n", groups / arrays);
    orv::ResetOBJModels();
    std::filesystem::remove_all(folder);
    return 0;
}
