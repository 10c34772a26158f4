// The classic teapot shape (Martin Newell's public-domain Bezier patch set: 10 bicubic patches
// over 127 control points, mirrored across the xz and yz planes into the whole pot), evaluated
// by our own code into quad strips with normals and texture coordinates.
//
// The result stands as the usual solid teapot of a given size does: turned so that its lid is up
// (+y), the spout to +x and the handle to -x, scaled by half the size and lowered by 1.5 units of
// its own before the turn, so a pot of size 1 spans about -1.5..1.76 in x and -0.75..0.83 in y.
// Its strips are wound as that teapot's always were: clockwise seen from outside, with the
// normals pointing out.
#pragma once

#include <array>
#include <vector>

namespace orv {

struct TEAPOT_VERTEX {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> texCoord{};  // (u, v) of the patch, 0..1
};

// One quad strip: vertices alternate between two neighbouring rows of the patch grid.
using TEAPOT_STRIP = std::vector<TEAPOT_VERTEX>;

// The strips of the whole pot: `grid` quads along each side of every patch.
std::vector<TEAPOT_STRIP> MakeSolidTeapotStrips(int grid, float size);

// Draws the pot with immediate-mode quad strips (for a display list being compiled); switches
// normalising on for the draw, since callers scale the pot unevenly.
void DrawSolidTeapot(int grid, float size);

}  // namespace orv
