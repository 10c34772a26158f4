/*
 * Fillers and callers share one instance of each seam table through these accessors.
 */
#include "layers/seams.h"

namespace orv {
namespace {
LayersDrawingSeam gLayersDrawing;
LayersCompositeSeam gLayersComposite;
}  // namespace

LayersDrawingSeam& LayersDrawing() { return gLayersDrawing; }
LayersCompositeSeam& LayersComposite() { return gLayersComposite; }

}  // namespace orv
