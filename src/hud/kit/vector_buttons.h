// Resolution-independent drawings addressed by a custom-button kind: the toolkit's custom-drawn
// panes call them with a vector context whose origin is the pane's top-left corner (y down) and
// the pane's size. Each drawing has a design canvas stretched to that size.
#pragma once

#include <cstdint>

typedef struct _cairo cairo_t;

namespace orv {

struct OPACITY_BUTTON {
    int32_t kind;
    uint32_t flags;
    int32_t image;
    int32_t reserved;
    void (*draw)(cairo_t* cr, double width, double height, int32_t image);
};

// The first row of this kind, or null.
const OPACITY_BUTTON* findOpacityButton(long kind);
// Draws the kind's drawing over (0, 0, width, height); a kind not in the table draws nothing.
void drawOpacityButton(long kind, cairo_t* cr, double width, double height);

}  // namespace orv
