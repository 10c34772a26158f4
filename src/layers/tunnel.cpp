/*
 * Draws a scrolling octagonal tunnel and keeps a small table of ARB programs that are loaded on
 * demand. The tunnel's rings are shared state: each draw shows them, moves them all towards the
 * viewer and recycles those that have passed, so the scroll speed follows the number of draws,
 * while the roll angle is kept per layer. The program table is filled at start-up without touching
 * GL; the first request for a record decodes any Base64 text, loads it and marks the record as
 * done. Resetting either half returns it to its starting state.
 */
#include "layers/tunnel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

extern "C" {
#include <b64/cdecode.h>
}

#include "core/logs.h"
#include "platform/gl/gl.h"
// After our GL header, which asks for the extension prototypes.
#include <GL/glu.h>

namespace orv {

// ---- Tunnel ----
namespace {

// Depth between neighbouring rings; 30 of them reach from 0 to -87 at the start.
constexpr float kRingStep = 3.0f;
// Both coordinates of a diagonal corner on the unit circle, which makes the octagon regular.
constexpr float kCos45 = 0.70710678f;

struct TunnelState {
    std::array<TUNNEL_POINT, kTunnelRings> points{};
    float speed = 0.1f;
    bool initialised = false;
    std::array<float, 32> tunnelAngle{};  // per layer, degrees
};
TunnelState gTunnel;

}  // namespace

// Lays the rings out front to back, ring i at -3 * i. The order matters: DrawTunnel joins
// neighbours and expects the rings that pass the viewer first at the front of the array. Layer
// angles are left alone.
void TunnelInit(int32_t) {
    for (int i = 0; i < kTunnelRings; ++i) gTunnel.points[static_cast<size_t>(i)] = {-kRingStep * static_cast<float>(i), kCos45, kCos45};
    gTunnel.speed = 0.1f;
}

void DrawTunnel() {
    if (!gTunnel.initialised) {
        TunnelInit(0);
        gTunnel.initialised = true;
    }
    auto& p = gTunnel.points;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const float rc = p[i].rc, rs = p[i].rs, z0 = p[i].z, z1 = p[i + 1].z;
        // Eight corners in turning order, alternating axis points and diagonals. The nearer ring's
        // factors shape both ends of the segment; the farther ring gives only its depth.
        const float ring[8][2] = {{1, 0}, {rc, rs}, {0, 1}, {-rc, rs}, {-1, 0}, {-rc, -rs}, {0, -1}, {rc, -rs}};
        // The corner order from corner 3: (0, 0), (0, 1), (1, 1), (1, 0), every quad the whole picture.
        static constexpr float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        glBegin(GL_QUADS);
        for (int k = 0; k < 8; ++k) {
            const float* a = ring[k];
            // The remainder joins corner 7 back to corner 0 and closes the octagon.
            const float* b = ring[(k + 1) % 8];
            // Near edge first, then the far edge backwards, so the quad does not cross itself.
            // With the corner table, the first texture coordinate runs along the depth and the
            // second around the wall.
            const float v[4][3] = {{a[0], a[1], z0}, {b[0], b[1], z0}, {b[0], b[1], z1}, {a[0], a[1], z1}};
            for (int c = 0; c < 4; ++c) {
                glTexCoord2f(kCorners[c][0], kCorners[c][1]);
                glVertex3f(v[c][0], v[c][1], v[c][2]);
            }
        }
        glEnd();
    }
    // A square end wall that covers the unit octagon. It stays at -45 while the rings move, so the
    // tunnel ends at the same distance in every draw.
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, -45);
    glVertex3f(1, -1, -45);
    glVertex3f(1, 1, -45);
    glVertex3f(-1, 1, -45);
    glEnd();
    // Moving comes after drawing, so the first draw shows the rings exactly as laid out. Depths
    // fall along the array, so the rings counted here are its first ones.
    int passed = 0;
    for (auto& r : p) {
        r.z += gTunnel.speed;
        if (r.z > 0) ++passed;
    }
    // Shifts the remaining rings to the front and adds new ones behind the last. After the first
    // draw ring 0 is at 0.1 and is dropped: the next one, at -2.9, takes its place and the new
    // last ring lies at -89.9. From then on one ring passes about every 30 draws.
    if (passed > 0) {
        for (int i = 0; i + passed < kTunnelRings; ++i) p[static_cast<size_t>(i)] = p[static_cast<size_t>(i + passed)];
        // Runs upwards because each new ring takes its depth from the one before it, which must
        // already be in place.
        for (int i = kTunnelRings - passed; i < kTunnelRings; ++i)
            p[static_cast<size_t>(i)] = {p[static_cast<size_t>(i - 1)].z - kRingStep, kCos45, kCos45};
    }
}

// Replaces the model-view matrix and leaves it as identity, with model-view as the current matrix
// mode; the projection is the caller's. The eye sits at z -2 looking down the negative axis, so a
// ring is recycled only when it is 2 units behind the eye.
void DrawTheFuckingTunnel(ONEGLMOVIE* m) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, -2, 0, 0, -3, 0, 1, 0);
    // An index outside 0..31 uses layer 0's angle, and so also turns it.
    const int32_t layer = m->layerIndex >= 0 && m->layerIndex < 32 ? m->layerIndex : 0;
    float& angle = gTunnel.tunnelAngle[static_cast<size_t>(layer)];
    const float roll = m->parameters[2].value.load();
    // The parameter is a step per draw, not an absolute angle: 350 plus 20 becomes 10. A NaN or
    // infinite value is skipped, since once added it would stay in the stored angle for good.
    if (std::isfinite(roll)) angle = std::fmod(angle + roll, 360.0f);
    glRotatef(angle, 0, 0, 1);
    DrawTunnel();
    glLoadIdentity();
}

// A live reference: its contents change with each draw, and all rings are zero until the first
// draw or TunnelInit.
const std::array<TUNNEL_POINT, kTunnelRings>& GetTunnelRings() { return gTunnel.points; }

float GetTunnelAngle(int32_t layer) {
    return layer >= 0 && layer < 32 ? gTunnel.tunnelAngle[static_cast<size_t>(layer)] : 0.0f;
}

// Also clears the initialised flag, which makes the next DrawTunnel lay the rings out again.
void ResetTunnel() { gTunnel = TunnelState{}; }

// ---- Vertex programs ----
namespace {

constexpr const char* kTestVertexProgram =
    "!!ARBvp1.0\n"
    "# Position through the modelview-projection matrix; the colour is the normal.\n"
    "ATTRIB pos = vertex.position;\n"
    "ATTRIB nrm = vertex.normal;\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "PARAM one = { 1, 1, 1, 1 };\n"
    "DP4 result.position.x, mvp[0], pos;\n"
    "DP4 result.position.y, mvp[1], pos;\n"
    "DP4 result.position.z, mvp[2], pos;\n"
    "DP4 result.position.w, mvp[3], pos;\n"
    "MOV result.color.xyz, nrm;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

// The height goes to green, blue and alpha alike, so with blending on, transparency follows it
// too.
constexpr const char* kSecondVertexProgram =
    "!!ARBvp1.0\n"
    "# Position through the modelview-projection matrix; red full, the rest the vertex's height.\n"
    "ATTRIB pos = vertex.position;\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "PARAM one = { 1, 1, 1, 1 };\n"
    "DP4 result.position.x, mvp[0], pos;\n"
    "DP4 result.position.y, mvp[1], pos;\n"
    "DP4 result.position.z, mvp[2], pos;\n"
    "DP4 result.position.w, mvp[3], pos;\n"
    "MOV result.color.x, one.x;\n"
    "MOV result.color.yzw, pos.y;\n"
    "END\n";

// Normals go through the inverse transpose of the model-view matrix, which keeps them
// perpendicular to the surface under uneven scaling. RSQ gives one over the length, which brings
// them back to unit length.
constexpr const char* kPhongVertexProgram =
    "!!ARBvp1.0\n"
    "# Position through the modelview-projection matrix; the eye-space position to texture\n"
    "# coordinate 0 and the unit eye-space normal to texture coordinate 1, for per-pixel lighting.\n"
    "ATTRIB pos = vertex.position;\n"
    "ATTRIB nrm = vertex.normal;\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "PARAM mv[4] = { state.matrix.modelview };\n"
    "PARAM mvit[4] = { state.matrix.modelview.invtrans };\n"
    "TEMP n, t;\n"
    "DP4 result.position.x, mvp[0], pos;\n"
    "DP4 result.position.y, mvp[1], pos;\n"
    "DP4 result.position.z, mvp[2], pos;\n"
    "DP4 result.position.w, mvp[3], pos;\n"
    "DP4 result.texcoord[0].x, mv[0], pos;\n"
    "DP4 result.texcoord[0].y, mv[1], pos;\n"
    "DP4 result.texcoord[0].z, mv[2], pos;\n"
    "DP4 result.texcoord[0].w, mv[3], pos;\n"
    "DP3 n.x, mvit[0], nrm;\n"
    "DP3 n.y, mvit[1], nrm;\n"
    "DP3 n.z, mvit[2], nrm;\n"
    "DP3 t.x, n, n;\n"
    "RSQ t.x, t.x;\n"
    "MUL result.texcoord[1].xyz, n, t.x;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

// Per-pixel Phong lighting from light 0 (attenuation by distance; ambient, diffuse and specular
// light products; the material's shininess) added to the scene colour.
constexpr const char* kPhongFragmentBase64 =
    "ISFBUkJmcDEuMAojIFBlci1waXhlbCBQaG9uZyBsaWdodGluZyBmcm9tIGxpZ2h0IDA6IGV5ZS1zcGFjZSBwb3NpdGlvbiBpbiB0"
    "ZXh0dXJlIGNvb3JkaW5hdGUgMCwgbm9ybWFsIGluIDEuCkFUVFJJQiBleWVQb3MgPSBmcmFnbWVudC50ZXhjb29yZFswXTsKQVRU"
    "UklCIGV5ZU5vcm1hbCA9IGZyYWdtZW50LnRleGNvb3JkWzFdOwpQQVJBTSBsaWdodFBvcyA9IHN0YXRlLmxpZ2h0WzBdLnBvc2l0"
    "aW9uOwpQQVJBTSBhdHRlbiA9IHN0YXRlLmxpZ2h0WzBdLmF0dGVudWF0aW9uOwpQQVJBTSBhbWJpZW50ID0gc3RhdGUubGlnaHRw"
    "cm9kWzBdLmFtYmllbnQ7ClBBUkFNIGRpZmZ1c2UgPSBzdGF0ZS5saWdodHByb2RbMF0uZGlmZnVzZTsKUEFSQU0gc3BlY3VsYXIg"
    "PSBzdGF0ZS5saWdodHByb2RbMF0uc3BlY3VsYXI7ClBBUkFNIHNoaW5pbmVzcyA9IHN0YXRlLm1hdGVyaWFsLnNoaW5pbmVzczsK"
    "UEFSQU0gc2NlbmVDb2xvdXIgPSBzdGF0ZS5saWdodG1vZGVsLnNjZW5lY29sb3I7ClRFTVAgbiwgbCwgdiwgaCwgdCwgbGl0LCBj"
    "b2xvdXI7CkRQMyB0LngsIGV5ZU5vcm1hbCwgZXllTm9ybWFsOwpSU1EgdC54LCB0Lng7Ck1VTCBuLnh5eiwgZXllTm9ybWFsLCB0"
    "Lng7ClNVQiBsLnh5eiwgbGlnaHRQb3MsIGV5ZVBvczsKRFAzIHQueiwgbCwgbDsKUlNRIHQueSwgdC56OwpNVUwgbC54eXosIGws"
    "IHQueTsKUkNQIHQudywgdC55OwpNQUQgdC54LCBhdHRlbi55LCB0LncsIGF0dGVuLng7Ck1BRCB0LngsIGF0dGVuLnosIHQueiwg"
    "dC54OwpSQ1AgdC54LCB0Lng7Ck1PViB2Lnh5eiwgLWV5ZVBvczsKRFAzIHQueSwgdiwgdjsKUlNRIHQueSwgdC55OwpNVUwgdi54"
    "eXosIHYsIHQueTsKQUREIGgueHl6LCBsLCB2OwpEUDMgdC55LCBoLCBoOwpSU1EgdC55LCB0Lnk7Ck1VTCBoLnh5eiwgaCwgdC55"
    "OwpEUDMgbGl0LngsIG4sIGw7CkRQMyBsaXQueSwgbiwgaDsKTU9WIGxpdC53LCBzaGluaW5lc3MueDsKTElUIGxpdCwgbGl0OwpN"
    "T1YgY29sb3VyLCBhbWJpZW50OwpNQUQgY29sb3VyLnh5eiwgZGlmZnVzZSwgbGl0LnksIGNvbG91cjsKTUFEIGNvbG91ci54eXos"
    "IHNwZWN1bGFyLCBsaXQueiwgY29sb3VyOwpNVUwgY29sb3VyLnh5eiwgY29sb3VyLCB0Lng7CkFERCByZXN1bHQuY29sb3IueHl6"
    "LCBjb2xvdXIsIHNjZW5lQ29sb3VyOwpNT1YgcmVzdWx0LmNvbG9yLncsIGRpZmZ1c2UudzsKRU5ECg==";

// Record i owns decoded slots 2 * i (vertex) and 2 * i + 1 (fragment). Its program pointers may
// point into them, so the texts and records must be replaced together.
struct ShaderStore {
    std::array<ORV_VERTEX_SHADER, kVertexShaderCount> records;
    // Texts decoded from Base64, owned here for the life of the records.
    std::array<std::unique_ptr<char[]>, kVertexShaderCount * 2> decoded;
};
ShaderStore gShaders;

void FillShaders() {
    // Frees the decoded texts and clears the compiled flags and error texts. Record addresses stay
    // the same, but program pointers copied from a decoded record no longer hold.
    gShaders = ShaderStore{};
    auto& r = gShaders.records;
    r[0].name = "Test vertex program";
    r[0].vertexProgram = kTestVertexProgram;
    r[1].name = "Second Test";
    r[1].vertexProgram = kSecondVertexProgram;
    r[2].name = "phong Test";
    r[2].vertexProgram = kPhongVertexProgram;
    r[2].fragmentBase64 = kPhongFragmentBase64;
    r[3].name = "phong Test";
}

// Must stay below gShaders: within one source file, globals are initialised in the order they are
// defined.
const bool gShadersFilled = [] {
    FillShaders();
    return true;
}();

// Decodes Base64 text into a zero-filled buffer of the text's length plus one.
std::unique_ptr<char[]> DecodeBase64(const char* text) {
    const size_t n = std::strlen(text);
    // Four Base64 characters give at most three bytes, so the text fits and the zero fill ends it
    // as a C string.
    auto out = std::make_unique<char[]>(n + 1);
    base64_decodestate state;
    base64_init_decodestate(&state);
    base64_decode_block(text, static_cast<int>(n), out.get(), &state);
    return out;
}

const char* GlErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "unknown GL error";
    }
}

}  // namespace

// Replaces the text of the program object currently bound to the target. Old GL errors are drained
// first, so that an error found afterwards belongs to this load.
bool LoadArbProgram(uint32_t target, const char* text, char* error) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    GLenum err = glGetError();
    if (err == GL_NO_ERROR) return true;
    GLint native = 0, position = -1;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const auto* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    printToLog(kLogWrite, kLogGLDebug, 0, 0, "arb program native :%s", native ? "YES" : "NO");
    printToLog(kLogWrite, kLogGLDebug, 0, 0, "arb program error: %s pos%d", message ? message : "", position);
    // Logs the error already fetched, then any still queued; the limit of 16 ends the loop if GL
    // keeps reporting errors.
    for (int guard = 0; err != GL_NO_ERROR && guard < 16; ++guard, err = glGetError())
        printToLog(kLogWrite, kLogGLDebug, 0, 0, "glError: %s caught at %s:%u", GlErrorName(err), __FILE__,
                   static_cast<unsigned>(__LINE__));
    if (message && *message && error) {
        std::snprintf(error, 256, "%s", message);
        std::printf("%s\n", error);
    }
    return false;
}

// The result is never null and points into the shared table, so callers see the same record and
// any later reset of it.
ORV_VERTEX_SHADER* GetVertexShader(int32_t index, int32_t) {
    (void)gShadersFilled;
    if (index < 0 || index >= kVertexShaderCount) return &gShaders.records[0];
    ORV_VERTEX_SHADER& r = gShaders.records[static_cast<size_t>(index)];
    if (r.compiled) return &r;
    // Set before loading, so a program that fails is not tried again, and logged again, on each
    // request.
    r.compiled = true;
    const auto slot = static_cast<size_t>(index) * 2;
    // Decoding comes before loading because it sets the program pointer that the load below reads;
    // it takes the place of any plain text in the record.
    if (r.vertexBase64) {
        gShaders.decoded[slot] = DecodeBase64(r.vertexBase64);
        r.vertexProgram = gShaders.decoded[slot].get();
    }
    if (r.fragmentBase64) {
        gShaders.decoded[slot + 1] = DecodeBase64(r.fragmentBase64);
        r.fragmentProgram = gShaders.decoded[slot + 1].get();
    }
    // The results are not passed on: a caller learns of a failure from the record's error text,
    // which stays empty if GL gave no message.
    if (r.vertexProgram) LoadArbProgram(GL_VERTEX_PROGRAM_ARB, r.vertexProgram, r.vertexError);
    if (r.fragmentProgram) LoadArbProgram(GL_FRAGMENT_PROGRAM_ARB, r.fragmentProgram, r.fragmentError);
    return &r;
}

void InitialiseAndLoadVertexShaders() {}

void ResetVertexShaders() { FillShaders(); }

}  // namespace orv
