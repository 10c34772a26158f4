// The render engine core: layers and their parameters, fades, play modes, the GL contexts, the
// render task and the media-server device. Include this header to reach all of it.
//
// Decisions that every later subsystem keeps:
//
// * Threads and per-frame state. The render task owns per-frame state: the fade state of every
//   parameter slot, each layer's play-mode state and the output contexts. Values that several
//   threads read or write (a slot's value and change counter, the hand-off frames, the texture
//   load state, the play range, the layer-output enable matrix, the output options and flags)
//   are std::atomic fields. A setter called on another thread while the render task runs posts
//   its set-up to a lock-free multi-producer queue that the render task drains at the start of
//   its parameter step; on the render task, or before it starts, it applies at once. Nothing else
//   is shared without an atomic or a lock, and the engine tests run clean under ThreadSanitizer.
//
// * Path names. A path-name lookup takes the longest matching path name, so that
//   "Layer/VisualFXparam/10" is never taken for "Layer/VisualFXparam/1" with more text after it.
//
// * GL contexts. Every context has one owner thread at a time: contexts are made on the starting
//   thread and released; from then on each output context is current only on the render task,
//   and the upload context only where uploads run. Hand-offs between contexts use fences.
//
// * Shut-down stops the render task and joins its thread before any context is destroyed. While
//   drawing is switched off the task sleeps between checks (it does not spin) and still takes
//   parameter set-ups.
//
// * Start-up without any GL context fails loudly: the reason goes to the start-up log and to
//   standard error, OrvaneIIIMain answers 0 and no render task runs. Software renderers
//   (llvmpipe) are accepted.
#pragma once

#include "engine/autofade.h"
#include "engine/controllers.h"
#include "engine/cue_parameter.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/seams.h"
