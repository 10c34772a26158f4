#include "hud/kit/register.h"

#include <algorithm>

#include "core/seam.h"
#include "engine/seams.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "layers/info_fx.h"
#include "layers/text_drawing.h"

namespace orv {

namespace {

// A loaded character grid as the layers' text drawing reads it.
bool GetFontGlyphGrid(int32_t fontImage, FONT_GLYPH_GRID* font) {
    if (!font || fontImage < 0 || fontImage >= kInterfaceImageCount) return false;
    const ONEGL_IMAGE_TEXTURE& row = GetGLImageTexture(static_cast<int16_t>(fontImage));
    if (row.kind != kImageKindGrid || row.texture == 0) return false;
    font->texture = row.texture;
    font->firstChar = row.firstChar;
    font->glyphCount = row.endChar - row.firstChar;
    font->columns = row.columns;
    font->cellWidth = row.cellWidth;
    font->cellHeight = row.cellHeight;
    font->verticalOffset = row.baselineOffset;
    font->advance.fill(0);
    std::copy_n(row.advances.begin(), std::min<size_t>(font->advance.size(), row.advances.size()),
                font->advance.begin());
    return true;
}

void DrawImageIntoLayer(int32_t image, float x, float y, float width, uint32_t colour) {
    DrawTexturedGLRectIntoLayer(nullptr, static_cast<int16_t>(image), x, y, width, colour);
}

// The seams of the render engine that the kit fills.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::HudKit);
    // At the engine's start, with a context current: every interface image and font.
    fill(EngineStartup().LoadGraphicsImages, &LoadGraphicsImages);
}

// The seams of the layers that the kit fills.
void FillLayersSeams() {
    SeamFiller fill(Subsystem::HudKit);
    fill(LayersText().GetFontGlyphGrid, &GetFontGlyphGrid);
    fill(LayersInfo().DrawTexturedGLRectIntoLayer, &DrawImageIntoLayer);
}

}  // namespace

void RegisterHudKit() {
    FillEngineSeams();
    FillLayersSeams();
}

}  // namespace orv
