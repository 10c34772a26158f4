// The sound envelope of a movie for the cue lists' timeline: one pair of level bytes per tick of
// 1/120 s (the loudest then the quietest sample of the tick, 128 the zero line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// Decodes the movie's first sound track into `pairs` (2 bytes a tick, as many ticks as the
// sound lasts). False with `*error` when the file cannot be opened or has no sound.
bool MovieSoundEnvelope(const std::string& path, std::vector<uint8_t>* pairs, std::string* error);

}  // namespace orv
