// Offscreen buffers: the mixes, layers shown through other layers and the blur passes draw into
// rectangle textures instead of an output. Render start sizes every buffer; a buffer's texture is
// made once, the first time something draws into it (in whichever context of the share group
// the render task has current), and shared by every output context: a show that uses two mixes
// pays for two buffers, not for all 32 mixes, 32 layers and their blur passes. Drawing into it binds it to a
// framebuffer object of whichever context is current on the render task (framebuffer objects are
// not shared), and ends with a flush so the other contexts of the share group see the image.
//
// A buffer is drawn at most once per output frame: the first request in a frame draws it, later
// ones only read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/attrkeys.h"
#include "engine/layer.h"
#include "engine/render.h"

namespace orv {

// Buffer flags.
constexpr uint32_t kPBufferDepth = 1, kPBufferDouble = 2, kPBufferFloat = 4;

struct PBUFFER_INFO {
    uint32_t flags = 0;
    std::atomic<uint32_t> lastFrame{0};
    int16_t width = 0, height = 0;
    // The texture holds a storage of width x height: the buffer was made.
    bool made = false;
    // Sized by render start and made on first use (with `pendingFlags`); cleared once tried, so
    // a size the driver refuses is tried (and logged) once.
    bool pending = false;
    uint32_t pendingFlags = 0;
    // The image readers see. A double-buffered record draws into `backTexture` and swaps the two
    // when the drawing ends, so readers never see a half-drawn image.
    std::atomic<uint32_t> texture{0};
    uint32_t backTexture = 0;
    uint32_t depth = 0;  // depth renderbuffer (flag bit 0)
};

// Makes the buffer's texture storage (and its depth buffer) for the size already in the record,
// in the current context; nothing when it is made already. Sizes outside 1..8192 make nothing.
// Flag bit 2 stores 32-bit float channels (values outside 0..1 and finer than 1/255 are kept);
// flag bit 1 makes a second image to draw into.
void SetUpGLpBuffer(uint32_t flags, PBUFFER_INFO* buffer);
// Answers whether the texture is ready to be drawn into (false when it is not made).
bool SetUpPBufferTextureTarget(PBUFFER_INFO* buffer);
// Makes a buffer that render start sized but left unmade, in the current context; answers
// whether the buffer is made. Render task.
bool MakePBufferOnFirstUse(PBUFFER_INFO* buffer);
// Draws into the buffer with `draw`, in the current context: binds the buffer through a
// framebuffer object, calls draw(layer, buffer) and restores the caller's framebuffer, viewport,
// matrices and state. Skipped for an unmade buffer or when no context is current.
void DrawIntoPBufferUsing(void (*draw)(ONEGLMOVIE*, PBUFFER_INFO*), ONEGLMOVIE* layer, PBUFFER_INFO* buffer);
// Render start: sizes two blur buffers per layer, one buffer per mix, one per layer (made when
// first drawn into). Once.
void SetupPBufferTest();

// The buffer sets (null before set-up or out of range).
PBUFFER_INFO* GetMixPBuffer(int mix);
PBUFFER_INFO* GetLayerPBuffer(int layer);
PBUFFER_INFO* GetFXPBuffer(int index);
// Buffers made so far and their memory in bytes.
int GetPBufferCount();
uint64_t GetPBufferBytes();

// Mix buffer sizes and offscreen rendering modes (tables for the mix options panel).
bool GetEditablepBufferMixSize(unsigned mix, int* width, int* height);
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixBufferSizeKeysAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixRenderOffscreenKeysAutoInit(unsigned long flags, unsigned long* count);

// The mix's composite, drawn first when it was not drawn in this output frame; 0 (sizes
// untouched) for a mix outside 0..31.
uint32_t DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(int16_t mix, int16_t* width, int16_t* height);
// The mix buffer's texture and size without drawing; 0 for a mix outside 0..31 or not made.
uint32_t GetKelmarCompositeMixPBufferImage(int16_t mix, int16_t* width, int16_t* height);
uint32_t GetMixInfoFromPBuffer(int16_t mix, int16_t* width, int16_t* height);
// Whether the mix buffer was drawn within the last 10 output frames.
bool GetMixLastUpdatedTime(int16_t mix);
// Draws every "active mixes" mix not drawn in this output frame that has an enabled layer.
void OrvaneVCheckUndrawnMixes(ONEGLOUTPUT* output);

// Geometry FX 104 (another layer's picture) and 105 (a plain mix composite) on a layer's plane.
void DrawCompositeLayerIntoPBufferImage(ONEGLMOVIE* layer);
void DrawCompositeMixIntoPBufferImage(ONEGLMOVIE* layer);

// The mix composite: the mix's layers under its offset, scale, aspect and rotation, trails,
// blend mode, intensity and edge blends. `mixLayer` is a zeroed layer whose parameter 35 is the mix.
void DrawEdgeBlendedMixIntoPBuffer(ONEGLMOVIE* mixLayer, PBUFFER_INFO* buffer);
// The mix's edge blends over the viewport (x, y, width, height) of the current drawing,
// vertical half-extent a.
void DrawEdgeBlendOntoMix(int16_t mix, float x, float y, float width, float height, double a);

// Forgets every buffer (their contexts are gone; textures are not deleted). Tests.
void ForgetPBuffers();

}  // namespace orv
