/*
 * Draws live pictures of layers, video inputs and mixes, either as a labelled grid or as a single
 * layer in a rectangle. A thumbnail code selects a table row, its count function gives the number
 * of items and hence the grid, and each cell then gets a viewport, a projection, a backdrop, its
 * contents and a label, in that order. The single preview follows the same steps without the
 * label; for a remote machine it draws a private layer record, refilled with that machine's
 * parameters on each call, instead of the live one. The backdrop also resets texture state, so the
 * drawing after it must set the fragment program mode it wants.
 */
#include "hud/pages/layer_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/seams.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "liveinput/video_input.h"
#include "outputs/mix_buffers.h"
#include "hud/kit/gl_drawing.h"
#include "hud/pages/tile_labels.h"
#include "layers/draw_contents.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// Mixes have no running count here: the mix grid has 32 cells, and a mix not composited lately
// shows a placeholder.
constexpr int32_t kMixCapacity = 32;
constexpr int32_t kWholeOutputInset = 5;

int32_t LayerCount() { return GetNumOrv3Layers(); }
// As many video inputs as may run at once (the machine setting).
int32_t ActiveVideoInputCapacity() { return std::clamp(SetMaxActiveVideoInputs(1, 0), 0, 48); }
int32_t MixCount() { return kMixCapacity; }
// Whether a mix was composited within the last 10 output frames.
bool MixRenderedLately(int32_t mix) { return GetMixLastUpdatedTime(static_cast<int16_t>(mix)); }

// GetThumbnailKind falls back to index 1 for an unknown code, so the row without FX has to stay
// second. The counts are function pointers because the number of layers or inputs can differ from
// one draw to the next.
constexpr std::array<THUMBNAIL_KIND, 4> kThumbnailKinds = {{
    {kThumbLayersWithFX, ThumbnailItems::Layers, true, false, &LayerCount, "Layer"},
    {kThumbLayersNoFX, ThumbnailItems::Layers, false, false, &LayerCount, "Layer No FX"},
    {kThumbVideoInputs, ThumbnailItems::VideoInputs, false, true, &ActiveVideoInputCapacity, "Video Input"},
    {kThumbMixes, ThumbnailItems::Mixes, false, true, &MixCount, "Mix"},
}};

// Grid sizes by the largest item count each serves.
struct GridRow {
    int32_t upTo, columns, rows;
};
// The first row whose upTo reaches the count wins, so the rows must stay in ascending order. Ten
// items skip the 9 row and get 4 by 3; 32 items get 6 by 6 with four cells left empty.
constexpr std::array<GridRow, 10> kGrids = {{
    {1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {6, 3, 2}, {9, 3, 3},
    {12, 4, 3}, {16, 4, 4}, {25, 5, 5}, {32, 6, 6}, {48, 8, 6},
}};
// More items than the largest grid serves wrap round a 4 by 4 grid.
constexpr THUMBNAIL_GRID kOverflowGrid{4, 4};

// GetglFragmentTextureMode's result is passed straight in; a 0 is skipped because glEnable(0)
// would only raise a GL error.
void EnableCap(uint32_t cap, bool on) {
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// Works on the live layer record and writes its fragmentTarget. Without a record the cell keeps
// just its backdrop. ShowMoviePreviewFromParameter uses it too, for this machine's layers.
void DrawLayerCell(const ONEGLOUTPUT* o, const THUMBNAIL_KIND& kind, int32_t i) {
    ONEGLMOVIE* m = GetGLMovie(i);
    if (!m) return;
    const uint32_t fp = GetglFragmentTextureMode();
    m->fragmentTarget = fp;
    // The backdrop leaves the fragment program mode switched on, so the variant without FX has to
    // switch it off here.
    EnableCap(fp, kind.withFX);
    if (kind.withFX)
        LayersComposite().DoColourShader(static_cast<int16_t>(o->outputIndex), m,
                                         TruncToInt32(m->parameters[11].value.load()));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawContents(m, static_cast<int16_t>(i), kind.withFX);
}

void DrawVideoInputCell(ONEGLOUTPUT* o, int32_t i, const CGRect& cell) {
    EnableCap(GetglFragmentTextureMode(), false);
    SetSubClipRect(o, cell);
    int32_t w = 0, h = 0;
    const uint32_t tex = EngineTextureSources().GetVideoInputpBufferIDSize(i, &w, &h);
    if (!tex) return;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(1, 1, 1, 1);
    // Rectangle textures are addressed in texels, not 0 to 1, so the source rectangle is the full
    // w by h.
    DrawGLCGRectWithTexture(0, cell, CGRect{0, 0, static_cast<float>(w), static_cast<float>(h)});
}

// There are three outcomes: a recent composite is drawn, a recent one without a texture leaves the
// backdrop, and anything older gets a flat blue fill.
void DrawMixCell(ONEGLOUTPUT* o, int32_t i, const CGRect& cell) {
    // A mix's picture and its placeholder are drawn as they are, not through a colour FX program.
    EnableCap(GetglFragmentTextureMode(), false);
    SetSubClipRect(o, cell);
    if (MixRenderedLately(i)) {
        int32_t w = 0, h = 0;
        const uint32_t tex = EngineTextureSources().GetKelmarCompositeMixPBufferImage(i, &w, &h);
        if (!tex) return;
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glColor4f(1, 1, 1, 1);
        // The composite was drawn with its first row at the bottom.
        DrawFlippedGLCGRectWithTexture(0, cell, CGRect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        return;
    }
    // The white texture is stretched over the cell, so the colour set below is what shows.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(0.1f, 0.1f, 0.3f, 1.0f);
    DrawGLCGRectWithTexture(0, cell, CGRect{0, 0, 1, 1});
}

}  // namespace

const THUMBNAIL_KIND& GetThumbnailKind(int32_t code) {
    for (const auto& kind : kThumbnailKinds)
        if (kind.code == code) return kind;
    return kThumbnailKinds[1];
}

THUMBNAIL_GRID GetNLayerPreviewGrid(int32_t items) {
    // The 0 by 0 result tells the caller to stop before it divides by the column count.
    if (items <= 0) return {};
    for (const auto& g : kGrids)
        if (items <= g.upTo) return {g.columns, g.rows};
    return kOverflowGrid;
}

// Only the modelview matrix is reset here; the projection is the caller's and must be set
// beforehand. Blending is not touched either.
void SimpleEraseScreenUsingGeometry(bool tint, float amount) {
    FlushHudBatch();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const uint32_t fp = GetglFragmentTextureMode();
    for (GLenum u = 1; u <= 3; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        EnableCap(fp, false);
    }
    // Unit 0 must be active again before the bind, or the white texture would land on unit 3.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableCap(fp, false);
    // The callers in these previews pass 1.0, whose square is 1: an opaque backdrop. An amount of
    // 0.5 gives 0.25.
    const float alpha = amount < 2.0f / 255.0f ? 2.0f / 255.0f : amount * amount;
    glColor4f(0, 0, tint ? 0.2f : 0.0f, alpha);
    glBegin(GL_QUADS);
    // The previews' projections run from -1 to 1 across and -r to r upwards, so 3 units each way
    // covers a cell up to three times as tall as it is wide.
    glTexCoord2f(0, 0); glVertex2f(-3, -3);
    glTexCoord2f(1, 0); glVertex2f(3, -3);
    glTexCoord2f(1, 1); glVertex2f(3, 3);
    glTexCoord2f(0, 1); glVertex2f(-3, 3);
    glEnd();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableCap(fp, true);
}

void glContextDrawNLayerPreview(ONEGLOUTPUT* o, int32_t code, int32_t overHUD, int32_t) {
    if (!o) return;
    const THUMBNAIL_KIND& kind = GetThumbnailKind(code);
    const bool inHUD = kind.overHUD || overHUD != 0;
    const int32_t count = kind.count();
    const THUMBNAIL_GRID grid = GetNLayerPreviewGrid(count);
    // Without this, the modulo and divisions by grid.columns below would divide by zero.
    if (grid.columns == 0) return;
    HudBatching unbatched(false);
    const ORV_VIEWPORT vp = o->viewport;
    const int32_t outputWidth = o->bufferRect.width, outputHeight = o->bufferRect.height;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t column = i % grid.columns;
        // GL counts rows from the bottom, so the row is turned over to put item 0 at the top. With
        // 10 items in 4 by 3, item 0 gets row 2, and item 9 gets column 1, row 0. On the overflow
        // grid item 16 wraps to row 3, column 0, over item 0.
        const int32_t row = (grid.rows - 1) - ((i / grid.columns) % grid.rows);
        CGRect cell;
        int32_t vx, vy, vw, vh;
        if (inHUD) {
            // The cell size stays fractional until the origin is computed, so rounding does not
            // add up: a 1000 pixel window at x 0 with three columns starts them at 0, 333 and 666.
            const float w = vp.width / static_cast<float>(grid.columns);
            const float h = vp.height / static_cast<float>(grid.rows);
            vx = static_cast<int32_t>(vp.x + static_cast<float>(column) * w);
            vy = static_cast<int32_t>(vp.y + static_cast<float>(row) * h);
            vw = static_cast<int32_t>(w);
            vh = static_cast<int32_t>(h);
            cell = {static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw), static_cast<float>(vh)};
        } else {
            // Only the viewport is inset; the cell passed to the label keeps its full size. An
            // output 1920 wide with six columns has cells of 320 and viewports of 310.
            const int32_t w = outputWidth / grid.columns, h = outputHeight / grid.rows;
            cell = {static_cast<float>(column * w), static_cast<float>(row * h), static_cast<float>(w),
                    static_cast<float>(h)};
            vx = column * w + kWholeOutputInset;
            vy = row * h + kWholeOutputInset;
            vw = w - 2 * kWholeOutputInset;
            vh = h - 2 * kWholeOutputInset;
        }
        // Tiny cells are skipped, which also keeps the ratio below from dividing by zero. A 10
        // pixel cell has nothing left after the inset.
        if (vw <= 0 || vh <= 0) continue;
        glViewport(vx, vy, vw, vh);
        // The vertical extent follows the cell's shape, so a unit is equally long both ways: 320
        // by 180 gives r = 0.5625.
        const double r = static_cast<double>(vh) / vw;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -r, r, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SimpleEraseScreenUsingGeometry(true, 1.0f);

        switch (kind.items) {
            case ThumbnailItems::Layers: DrawLayerCell(o, kind, i); break;
            case ThumbnailItems::VideoInputs: DrawVideoInputCell(o, i, cell); break;
            case ThumbnailItems::Mixes: DrawMixCell(o, i, cell); break;
        }
        // Drawn last so that the label lies over the picture; numbering starts at 1.
        OrvaneIIIFXDebugScreen2(o, 0, i + 1, kind.label, &cell);
    }
    // A grid in the HUD window gets no such reset here, so its callers should not count on the
    // viewport they had before.
    if (!inHUD) glViewport(0, 0, outputWidth, outputHeight);
}

bool SanitiseRemoteParameter(int32_t parameter, float* value) {
    // NaN has to be caught before the clamp, because it fails both comparisons and would pass
    // through unchanged.
    if (!value || std::isnan(*value)) return false;
    float lo = 0, hi = 0;
    GetOrvIIIParamInternalMinMax(0, static_cast<uint32_t>(parameter), &lo, &hi);
    // With a known range an infinity is kept and becomes the nearer limit; with limits of 0 and 1,
    // 1.7 becomes 1. When false is returned the value is left as it was.
    if (lo < hi) *value = std::clamp(*value, lo, hi);
    else if (!std::isfinite(*value)) return false;  // no known range: only finite values
    return true;
}

// Values are loaded and stored one by one, so the copy is not a single locked snapshot. The
// current texture is copied by name and stays shared with the source. Fields not listed, such as
// drawFxRow, keep what the target had.
void CopyLayerForPreview(const ONEGLMOVIE& f, ONEGLMOVIE* t) {
    if (!t || t == &f) return;
    t->layerIndex = f.layerIndex;
    t->frameCount.store(f.frameCount.load());
    t->pixelFormat = f.pixelFormat;
    t->movieBox = f.movieBox;
    t->movieHeight = f.movieHeight, t->movieWidth = f.movieWidth;
    t->movieTextureSize.store(f.movieTextureSize.load());
    t->sourceWidth = f.sourceWidth, t->sourceHeight = f.sourceHeight;
    t->vpX = f.vpX, t->vpY = f.vpY, t->vpW = f.vpW, t->vpH = f.vpH;
    t->currentTexture = f.currentTexture;
    t->textureA = f.textureA, t->textureB = f.textureB, t->textureC = f.textureC;
    t->previousTexture = f.previousTexture;
    t->textureReady = f.textureReady;
    t->displayedFrame = f.displayedFrame;
    t->frameAccumulator = f.frameAccumulator;
    t->videoInputActive = f.videoInputActive, t->isVideoInput = f.isVideoInput;
    t->strobeOn = f.strobeOn, t->strobeCounter = f.strobeCounter;
    t->layerFrameCounter.store(f.layerFrameCounter.load());
    t->previousFrame.store(f.previousFrame.load()), t->nextFrame.store(f.nextFrame.load());
    for (size_t i = 0; i < f.parameters.size(); ++i) {
        t->parameters[i].value.store(f.parameters[i].value.load());
        t->parameters[i].rawInput.store(f.parameters[i].rawInput.load());
        t->parameters[i].angle.store(f.parameters[i].angle.load());
        t->parameters[i].spin.store(f.parameters[i].spin.load());
    }
    t->fragmentTarget = f.fragmentTarget;
    t->frameBlendFrameCount = f.frameBlendFrameCount;
    t->frameBlendTexture = f.frameBlendTexture;
    t->frameBlendToggle = f.frameBlendToggle;
}

namespace {
// A non-zero first entry means that the set has been made, as glGenTextures never returns 0.
std::array<uint32_t, 32> fakePreviewTextures{};
// One record per layer index for the remote previews, private to the render task.
std::array<std::unique_ptr<ONEGLMOVIE>, 32> LocalCopyOfMovie;
}  // namespace

void SetUpFakeRemotePreviewTextures() {
    if (fakePreviewTextures[0] != 0) return;
    GLuint names[32] = {};
    glGenTextures(32, names);
    const uint32_t white = 0xFFFFFFFF;
    for (size_t i = 0; i < 32; ++i) {
        fakePreviewTextures[i] = names[i];
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, names[i]);
        // Rectangle textures have no mipmaps, and the default minifying filter needs them, so
        // without this the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

void ShowMoviePreviewFromParameter(ONEGLOUTPUT* o, int32_t machine, int32_t layer, const CGRect& rect, int32_t colourFX) {
    // 32 is the length of both the record and the placeholder arrays, so the bound protects the
    // indexing further down.
    if (!o || machine < 0 || layer < 0 || layer >= 32) return;
    // Only a local layer must exist on this machine; a remote one may have an index beyond the
    // local layer count.
    if (machine == 0 && layer >= LayerCount()) return;
    const auto vx = static_cast<int32_t>(rect.x), vy = static_cast<int32_t>(rect.y);
    const auto vw = static_cast<int32_t>(rect.width), vh = static_cast<int32_t>(rect.height);
    if (vw <= 0 || vh <= 0) return;
    HudBatching unbatched(false);  // the layer's own drawing follows
    glViewport(vx, vy, vw, vh);
    const double r = static_cast<double>(vh) / vw;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -r, r, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SimpleEraseScreenUsingGeometry(true, 1.0f);
    if (machine == 0) {
        DrawLayerCell(o, GetThumbnailKind(colourFX ? kThumbLayersWithFX : kThumbLayersNoFX), layer);
        return;
    }
    SetUpFakeRemotePreviewTextures();
    auto& slot = LocalCopyOfMovie[static_cast<size_t>(layer)];
    if (!slot) {
        // Made from this machine's layer of that index: a value the remote drops leaves a
        // layer's own default, never an empty record.
        slot = std::make_unique<ONEGLMOVIE>();
        if (const ONEGLMOVIE* local = GetGLMovieStorage(layer)) CopyLayerForPreview(*local, slot.get());
    }
    ONEGLMOVIE* m = slot.get();
    m->layerIndex = static_cast<int16_t>(layer);
    for (int32_t p = 0; p < static_cast<int32_t>(m->parameters.size()); ++p) {
        // Remote machines are numbered from 1 here but their slots from 0. A fetch that writes
        // nothing leaves 0, which is then held to the range and stored like a received value.
        float v = 0;
        EngineControl().OrvIIIGetRemoteGLParameter(machine - 1, layer, p, &v);
        if (SanitiseRemoteParameter(p, &v)) m->parameters[static_cast<size_t>(p)].value.store(v);
    }
    // The picture is the placeholder: a plain library keeps the copy on its own texture.
    m->parameters[28].value.store(1.0f);
    m->parameters[29].value.store(1.0f);
    // This and the settings around it come after the parameter loop and are repeated on each call,
    // so neither the remote's values nor the first local copy can replace the placeholder.
    m->currentTexture = fakePreviewTextures[static_cast<size_t>(layer)];
    m->movieTextureSize.store(0x00010001u);
    m->textureReady = 1;
    m->drawFxRow = nullptr;
    // Both updates need the remote's parameters already stored, and they act on the private
    // record, not on the live layer.
    EngineDrawing().UpdateLayerStrobe(m);
    EngineDrawing().UpdateRotations(m);
    const uint32_t fp = GetglFragmentTextureMode();
    m->fragmentTarget = fp;
    EnableCap(fp, colourFX != 0);
    if (colourFX)
        LayersComposite().DoColourShader(static_cast<int16_t>(o->outputIndex), m,
                                         TruncToInt32(m->parameters[11].value.load()));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    DrawContents(m, static_cast<int16_t>(layer), colourFX != 0);
}

}  // namespace orv
