// The direct movie-file frame reader: for layers whose movies should not go through the general
// movie playback, the sample tables of the file's video track are read by our own code
// (movie_atoms.h), the compressed samples of the layer's current frame and the next few are read
// from the file in as few reads as their places allow, and handed to the decoder, which draws the
// current frame into the layer's offscreen image; the texture upload follows.
//
// The movie is still opened the usual way (movie_open.h) for its size, timing and frame count;
// only the frames come from here. Runs on the thread of the movie timers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/movie_atoms.h"
#include "platform/media/media.h"

namespace orv {

constexpr int kDirectFrameSlots = 15;
constexpr uint32_t kDirectReadBufferSize = 4194304;  // 4 MB

struct ONE_DODGYFRAME_SLOT {
    int32_t valid = 0;
    int32_t frame = 0;      // sample number (decode order)
    uint64_t offset = 0;
    uint32_t size = 0;
    uint8_t* data = nullptr;  // into the read buffer
};

// Per layer. File offsets are 64-bit (large files and 'co64' chunk tables).
struct ONE_DODGYLOADEDMOVIE {
    int16_t layer = 0;
    MOVIE_FILE_SOURCE file;            // open while the layer uses the reader
    uint64_t sampleTableOffset = 0;
    uint64_t tableSearchOffset = 0;
    uint64_t fileSize = 0;
    uint8_t valid = 0;
    MOVIE_SAMPLE_TABLES tables;        // description, sample-to-chunk, sizes, chunk offsets, times
    uint32_t sampleCount = 0;
    uint32_t chunkCount = 0;
    int32_t lastShownFrame = -1;
    std::unique_ptr<uint8_t[]> readBuffer;  // 4 MB, made on first use and kept
    std::array<ONE_DODGYFRAME_SLOT, kDirectFrameSlots> slots{};
    // Presentation order: frame k of the layer is sample frameToSample[k] (decode order), with
    // presentation time framePts[k]. Identity for codecs that do not reorder.
    std::vector<uint32_t> frameToSample;
    std::vector<int64_t> samplePts;    // by sample
    // Statistics (tests): file reads done and frames decoded.
    uint32_t fileReads = 0;
    uint32_t framesDecoded = 0;
};

// One decoder per layer, made from the track's first sample description.
struct myDepression {
    int32_t layer = 0;
    std::unique_ptr<platform::VideoDecoder> sequence;
    std::array<uint8_t, 86> imageDescription{};
    int32_t width = 0, height = 0;
    int64_t lastSentSample = -1;   // decode order; -1 after a flush
    bool ended = false;            // end of input was sent; flush before sending more
    int64_t lastOutPts = 0;        // presentation time of the last picture that came out
};

// Frames per read (0 = direct reading off); at most 15 are used.
void SetDirectFrameLoadingFrames(int32_t frames);
int32_t GetDirectFrameLoadingFrames();

bool examineMovie(uint32_t layer, const std::string& path);
bool findTheAtomsWeNeedToLoadThisFile(ONE_DODGYLOADEDMOVIE* movie);
bool loadThisDodgyFileTrackMediaInfo(ONE_DODGYLOADEDMOVIE* movie);
int32_t getThisMovieFrameOffset(ONE_DODGYLOADEDMOVIE* movie, int32_t sample, uint64_t* offset, uint32_t* size);
uint32_t getThisSampleSize(ONE_DODGYLOADEDMOVIE* movie, int32_t sample);
void ReadDodgyFramesFromFile(int32_t layer, int32_t firstFrame);
void DodgyMoviesTask();
void ClearDodgyFrameBuffer(int16_t layer);
bool SetUpDecompressSequence(int32_t layer, const MOVIE_SAMPLE_TABLES& tables);
// Decodes presentation frame `frame` of the layer into its offscreen image; true when drawn.
bool DoDodgyDecompress(int32_t layer, int32_t frame);
void dodgyDecompressionDone(int32_t result, int16_t flags, int32_t layer);

ONE_DODGYLOADEDMOVIE* GetDirectMovie(int32_t layer);
// Closes every layer's file and forgets its tables (tests, shut-down).
void ResetDirectMovies();

}  // namespace orv
