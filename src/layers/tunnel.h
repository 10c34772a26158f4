// Two pieces of 3D machinery for the built-in effects: the endless octagonal tunnel that scrolls
// towards the viewer (the kaleidoscope maps the picture onto its walls), and the small fixed set
// of ARB vertex programs (some with a fragment program) compiled on first use. Render task, with a
// GL context current.
#pragma once

#include <array>
#include <cstdint>

#include "engine/layer.h"

namespace orv {

// ---- Tunnel: one set of rings shared by every layer and output ----
constexpr int kTunnelRings = 30;
struct TUNNEL_POINT {
    float z = 0, rc = 0, rs = 0;  // ring depth and its two radius factors
};
void TunnelInit(int32_t value);
// Draws the tunnel under the current matrices and moves it one step towards the viewer.
void DrawTunnel();
// Looks down the tunnel, rolled by the layer's accumulated Z rotation, and draws it.
void DrawTheFuckingTunnel(ONEGLMOVIE* layer);
// The rings as they are now (tests and previews), and a layer's accumulated roll in degrees.
const std::array<TUNNEL_POINT, kTunnelRings>& GetTunnelRings();
float GetTunnelAngle(int32_t layer);
// Forgets the tunnel's rings and every layer's roll (the next draw starts anew).
void ResetTunnel();

// ---- Vertex programs ----
struct ORV_VERTEX_SHADER {
    const char* name = nullptr;
    uint32_t reserved[2] = {0, 0};
    const char* vertexProgram = nullptr;    // ASCII ARB vertex program, or null
    const char* fragmentProgram = nullptr;  // ASCII ARB fragment program, or null
    const char* vertexBase64 = nullptr;     // the vertex program as Base64, or null
    const char* fragmentBase64 = nullptr;   // the fragment program as Base64, or null
    char vertexError[256] = {};
    char fragmentError[256] = {};
    bool compiled = false;
};
constexpr int kVertexShaderCount = 4;

// Record `index` (0..3), compiled on the first request; any other index answers record 0 without
// compiling. A record compiles once, whether or not that worked; an error is logged, never shown
// in an alert (this runs on the render task).
ORV_VERTEX_SHADER* GetVertexShader(int32_t index, int32_t flag);
// The render engine's start-up hook for the programs: each record compiles on its first request.
void InitialiseAndLoadVertexShaders();
// Back to the uncompiled records (tests; the contexts that held the programs are gone).
void ResetVertexShaders();
// Loads `text` into `target` (vertex or fragment program) as an ASCII ARB program; on an error
// logs it and copies GL's error text into `error` (256 bytes). Answers whether it loaded.
bool LoadArbProgram(uint32_t target, const char* text, char* error);

}  // namespace orv
