// The sound envelope of a movie for the cue lists' timeline: 120 entries a second of movie, one
// for every tick of cue time, each the loudest then the quietest sample of its stretch of the
// first sound channel as unsigned 8-bit levels with 128 the zero line.
//
// Built on the main thread with the progress window; Escape (or Command-period) stops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

namespace platform {
class MovieSoundExtractor;
}

struct MINMAX {
    uint8_t max;
    uint8_t min;
};

// Longest envelope made: a day of ticks (longer sound is cut there).
constexpr long kMostEnvelopeEntries = 24L * 60 * 60 * 120;

// Adds the entries of one second of sound (a sound resource of `size` bytes) from entry `index`
// of an envelope of n + 1 entries (entry n the spare); answers the next index.
long GetSoundEnvelopeFromRsrc(const uint8_t* sound, size_t size, MINMAX* envelope, long n, long index);

enum class EnvelopeResult { Made, Aborted, NoSound, Failed };

// Builds the envelope of an open movie sound: `envelope` gets n + 1 entries and `*length` n (whole
// seconds x 120); on any other result both are emptied. Shows the progress and the alerts.
EnvelopeResult GetSoundFromMovie(platform::MovieSoundExtractor& movie, std::vector<MINMAX>* envelope, long* length);

// Opens the movie file and builds its envelope (the alert "Could load movie for Envelope %d" when
// it cannot be opened). True when made.
bool LoadMovieEnvelope(const std::string& path, std::vector<MINMAX>* envelope, long* length);

}  // namespace orv
