#include "layers/seams.h"

namespace orv {
namespace {
LayersDrawingSeam gLayersDrawing;
}  // namespace

LayersDrawingSeam& LayersDrawing() { return gLayersDrawing; }

}  // namespace orv
