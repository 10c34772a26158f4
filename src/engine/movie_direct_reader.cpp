/*
 * Shows movie frames by reading samples straight from the file and decoding them, one movie per
 * layer. examineMovie has to come first: it opens the file, loads the tables, builds the frame
 * order and creates the decoder, and only then is the layer marked valid. From then on
 * DodgyMoviesTask works out the frame a layer wants, has a batch of compressed samples read into
 * slots, and has the frame decoded and drawn into the layer's image. A sample missing from the
 * slots is read singly during decoding, so the slots save reads but are not required.
 */
#include "engine/movie_direct_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <numeric>

#include "core/logs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/movie_open.h"

namespace orv {
namespace {

// File, tables and slots of a layer; the decoder state is in theDepressions under the same index,
// and both must be set up for the same movie.
std::array<ONE_DODGYLOADEDMOVIE, kMaxLayers> directMovie;
std::array<myDepression, kMaxLayers> theDepressions;
std::atomic<int32_t> gFramesPerRead{0};

constexpr int kLayerCurrentFrame = 37;
// A decode that has to reach far from its sync sample is given up after this many samples.
constexpr int kMaxSamplesPerDecode = 1200;

[[gnu::format(printf, 1, 2)]] void debugDirectMovieLoading(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it, from an error message for
    // instance, is not taken as a format.
    printToLog(kLogWrite, kLogGLDebug, 0, 0, "%s", text);
}

std::string Tag(uint32_t t) { return platform::FourCCText(t); }

// Reads one sample into `out` (outside the slots).
bool ReadSample(ONE_DODGYLOADEDMOVIE* m, uint32_t sample, std::vector<uint8_t>* out) {
    uint64_t off = 0;
    uint32_t size = 0;
    // An empty sample, or one that would not fit the shared read buffer, is refused before any
    // memory is taken for it.
    if (!GetMovieSampleOffset(m->tables, sample, &off, &size) || size == 0 || size >= kDirectReadBufferSize) return false;
    out->resize(size);
    ++m->fileReads;
    return m->file.ReadAt(off, out->data(), size);
}

}  // namespace

// 0 switches the task off. Values up to 255 are kept, but a read still takes no more than
// kDirectFrameSlots frames.
void SetDirectFrameLoadingFrames(int32_t frames) { gFramesPerRead.store(std::clamp(frames, 0, 255)); }
int32_t GetDirectFrameLoadingFrames() { return gFramesPerRead.load(); }

ONE_DODGYLOADEDMOVIE* GetDirectMovie(int32_t layer) {
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    return &directMovie[static_cast<size_t>(layer)];
}

// Returns each layer to the state before examineMovie. The read buffer stays allocated for the
// next movie; with the slots marked invalid, nothing reads its old contents.
void ResetDirectMovies() {
    for (int i = 0; i < kMaxLayers; ++i) {
        ONE_DODGYLOADEDMOVIE& m = directMovie[static_cast<size_t>(i)];
        m.file.Close();
        m.tables = MOVIE_SAMPLE_TABLES{};
        m.valid = 0;
        m.sampleCount = m.chunkCount = 0;
        m.lastShownFrame = -1;
        m.frameToSample.clear();
        m.samplePts.clear();
        m.fileReads = m.framesDecoded = 0;
        ClearDodgyFrameBuffer(static_cast<int16_t>(i));
        theDepressions[static_cast<size_t>(i)].sequence.reset();
    }
}

void ClearDodgyFrameBuffer(int16_t layer) {
    ONE_DODGYLOADEDMOVIE* m = GetDirectMovie(layer);
    if (!m) return;
    // Only the flags are cleared; offsets, sizes and data pointers stay behind, so a slot's other
    // fields mean something only while valid is set.
    for (auto& s : m->slots) s.valid = 0;
}

bool examineMovie(uint32_t layer, const std::string& path) {
    // A negative layer converted to unsigned becomes a huge number and is refused here too.
    if (layer >= static_cast<uint32_t>(kMaxLayers)) return false;
    SetOrvaneMovieInfoString(static_cast<int32_t>(layer), nullptr);
    ClearDodgyFrameBuffer(static_cast<int16_t>(layer));
    ONE_DODGYLOADEDMOVIE* m = &directMovie[layer];
    m->layer = static_cast<int16_t>(layer);
    // Cleared before the file is opened, so a failure at any later step leaves the layer refusing
    // reads and decodes.
    m->valid = 0;
    if (!m->file.OpenFile(path)) {
        debugDirectMovieLoading(" !! Could not open the movie file\n");
        return false;
    }
    m->fileSize = m->file.size();
    if (!findTheAtomsWeNeedToLoadThisFile(m)) return false;
    return loadThisDodgyFileTrackMediaInfo(m);
}

bool findTheAtomsWeNeedToLoadThisFile(ONE_DODGYLOADEDMOVIE* m) {
    std::string why;
    if (!LoadMovieSampleTables(m->file, &m->tables, &why)) {
        debugDirectMovieLoading(" !! Could not read the sample table: %s\n", why.c_str());
        // Drops whatever was loaded before the failure, so that no half-filled tables remain.
        m->tables = MOVIE_SAMPLE_TABLES{};
        return false;
    }
    m->sampleTableOffset = m->tables.sampleTableOffset;
    debugDirectMovieLoading("Found sample table\n");
    return true;
}

bool loadThisDodgyFileTrackMediaInfo(ONE_DODGYLOADEDMOVIE* m) {
    m->lastShownFrame = -1;
    m->valid = 0;
    // Allocated once and kept across movies. If the allocation fails the pointer stays null: batch
    // reads then do nothing and decoding reads its samples singly.
    if (!m->readBuffer) m->readBuffer.reset(new (std::nothrow) uint8_t[kDirectReadBufferSize]);
    debugDirectMovieLoading("***loading sample info+\n");
    m->tableSearchOffset = m->sampleTableOffset + 8;
    const MOVIE_SAMPLE_TABLES& t = m->tables;
    m->sampleCount = t.sampleCount;
    m->chunkCount = static_cast<uint32_t>(t.chunkOffsets.size());
    if (m->sampleCount == 0 || m->chunkCount == 0) return false;
    // Presentation order of the samples.
    std::vector<int64_t> dts;
    // Without usable times the sample number serves as its time, which makes presentation order
    // equal to decode order.
    if (!GetMovieSampleTimes(t, &dts, &m->samplePts)) {
        m->samplePts.resize(m->sampleCount);
        std::iota(m->samplePts.begin(), m->samplePts.end(), int64_t{0});
    }
    m->frameToSample.resize(m->sampleCount);
    std::iota(m->frameToSample.begin(), m->frameToSample.end(), 0u);
    // Turns the list into frame number to sample number. With presentation times 0, 3, 1, 2 for
    // samples 0 to 3 it becomes 0, 2, 3, 1, so frame 1 is sample 2. The sort is stable, so samples
    // with equal times keep their decode order.
    std::stable_sort(m->frameToSample.begin(), m->frameToSample.end(),
                     [&](uint32_t a, uint32_t b) { return m->samplePts[a] < m->samplePts[b]; });
    if (!SetUpDecompressSequence(m->layer, t)) return false;
    debugDirectMovieLoading("     width %d height %d depth %d\n", t.width, t.height, t.depth);
    char info[160];
    // Average thousands of bytes per frame over the whole file: 600,000,000 bytes and 3000 samples
    // give 200.
    const uint64_t perFrame = m->fileSize / m->sampleCount / 1000;
    std::snprintf(info, sizeof info, "%.4s %dx%d %dbit %luMB %luk/fr %lu frames", Tag(t.codecType).c_str(), t.width,
                  t.height, t.depth, static_cast<unsigned long>(m->fileSize / 1000000), static_cast<unsigned long>(perFrame),
                  static_cast<unsigned long>(m->sampleCount));
    SetOrvaneMovieInfoString(m->layer, info);
    m->valid = 1;
    return true;
}

int32_t getThisMovieFrameOffset(ONE_DODGYLOADEDMOVIE* m, int32_t sample, uint64_t* offset, uint32_t* size) {
    if (!m || !m->valid || sample < 0) return 0;
    uint64_t o = 0;
    uint32_t s = 0;
    if (!GetMovieSampleOffset(m->tables, static_cast<uint32_t>(sample), &o, &s)) return 0;
    if (offset) *offset = o;
    if (size) *size = s;
    return 0;
}

uint32_t getThisSampleSize(ONE_DODGYLOADEDMOVIE* m, int32_t sample) {
    if (!m || sample < 0) return 0;
    return GetMovieSampleSize(m->tables, static_cast<uint32_t>(sample));
}

void ReadDodgyFramesFromFile(int32_t layer, int32_t firstFrame) {
    ONE_DODGYLOADEDMOVIE* m = GetDirectMovie(layer);
    ONEGLMOVIE* gl = GetGLMovieStorage(layer);
    if (!m || !gl || !m->valid || !m->readBuffer || firstFrame < 0) return;
    const int32_t n = std::min(GetDirectFrameLoadingFrames(), kDirectFrameSlots);
    const uint32_t frames = std::min<uint32_t>(m->sampleCount, static_cast<uint32_t>(std::max(0, gl->frameCount.load())));
    uint64_t total = 0;
    // All slots are dropped first, so a batch that ends early leaves no frames of the previous one
    // looking valid.
    for (int32_t k = 0; k < kDirectFrameSlots; ++k) m->slots[static_cast<size_t>(k)].valid = 0;
    int32_t filled = 0;
    for (int32_t k = 0; k < n; ++k) {
        ONE_DODGYFRAME_SLOT& s = m->slots[static_cast<size_t>(k)];
        s.frame = firstFrame + k;
        s.size = 0;
        // Past the last frame the batch just ends; the slots filled so far are still read.
        if (static_cast<uint32_t>(s.frame) >= frames) break;
        const uint32_t sample = m->frameToSample[static_cast<size_t>(s.frame)];
        if (!GetMovieSampleOffset(m->tables, sample, &s.offset, &s.size)) break;
        if (total + s.size >= kDirectReadBufferSize) break;
        // Data pointers follow the running total, so the samples lie back to back in the buffer in
        // slot order. The joined reads below depend on this.
        s.data = m->readBuffer.get() + total;
        total += s.size;
        filled = k + 1;
    }
    // The samples are placed one after another in the buffer; each run of samples that also lie
    // one after another in the file is read at once (frames of an interleaved file, or frames
    // stored out of order, take several reads).
    int32_t k = 0;
    while (k < filled) {
        int32_t e = k + 1;
        uint64_t bytes = m->slots[static_cast<size_t>(k)].size;
        // Slots at offsets 1000, 1200 and 5000 with sizes 200, 300 and 100 make two reads: 500
        // bytes at 1000, then 100 bytes at 5000.
        while (e < filled && m->slots[static_cast<size_t>(e)].offset ==
                                 m->slots[static_cast<size_t>(e - 1)].offset + m->slots[static_cast<size_t>(e - 1)].size) {
            bytes += m->slots[static_cast<size_t>(e)].size;
            ++e;
        }
        ONE_DODGYFRAME_SLOT& first = m->slots[static_cast<size_t>(k)];
        ++m->fileReads;
        // A failed read ends the batch. Earlier runs stay valid, and this one and the later ones
        // stay invalid.
        if (!m->file.ReadAt(first.offset, first.data, static_cast<size_t>(bytes))) break;
        for (int32_t j = k; j < e; ++j) m->slots[static_cast<size_t>(j)].valid = 1;
        k = e;
    }
}

bool SetUpDecompressSequence(int32_t layer, const MOVIE_SAMPLE_TABLES& t) {
    if (layer < 0 || layer >= kMaxLayers) return false;
    myDepression& d = theDepressions[static_cast<size_t>(layer)];
    d.layer = layer;
    d.imageDescription = t.imageDescription;
    d.width = t.width;
    d.height = t.height;
    // -1 means nothing has been sent, which makes the first decode flush and start at a sync
    // sample.
    d.lastSentSample = -1;
    d.ended = false;
    std::string error;
    d.sequence = platform::VideoDecoder::Create(t.codecType, t.codecSetup, t.width, t.height, 1, &error);
    if (!d.sequence) {
        debugDirectMovieLoading("Error *** No decompressor for '%s': %s\n", Tag(t.codecType).c_str(), error.c_str());
        return false;
    }
    return true;
}

// Feeds samples in decode order until a picture with the wanted presentation time comes out, then
// draws it. Frame numbers are in presentation order, so frameToSample must be applied before any
// sample table is used.
bool DoDodgyDecompress(int32_t layer, int32_t frame) {
    ONE_DODGYLOADEDMOVIE* m = GetDirectMovie(layer);
    if (!m || !m->valid || frame < 0 || static_cast<uint32_t>(frame) >= m->sampleCount) return false;
    myDepression& d = theDepressions[static_cast<size_t>(layer)];
    if (!d.sequence) return false;
    const uint32_t target = m->frameToSample[static_cast<size_t>(frame)];
    const int64_t targetPts = m->samplePts[target];
    const uint32_t sync = GetMovieSyncSampleAtOrBefore(m->tables, target);
    // Go on from the samples already sent when the decoder has passed the sync sample and has not
    // yet given out the wanted picture; otherwise start again at the sync sample.
    const bool intra = !m->tables.hasSyncTable && m->tables.compositionOffsets.empty();
    // With the sync sample at 30, sample 34 sent last and a target later than the last picture
    // given out, decoding goes on at 35. Had 28 been sent last, it would restart at 30. A target
    // at or before the last picture also restarts, because the decoder has already given that
    // picture out.
    const bool goOn = !intra && !d.ended && d.lastSentSample >= 0 && d.lastSentSample + 1 >= static_cast<int64_t>(sync) &&
                      targetPts > d.lastOutPts;
    if (!goOn) {
        d.sequence->Flush();
        d.ended = false;
        // One before the first sample to send, since the loop below sends lastSentSample + 1.
        d.lastSentSample = static_cast<int64_t>(intra ? target : sync) - 1;
    }
    std::vector<uint8_t> scratch;
    platform::DecodedPicture picture, got;
    bool found = false;
    int sent = 0;
    while (!found) {
        // Finished pictures are taken before more data is sent. Earlier ones are dropped, as they
        // were decoded only to reach the target; the first at or after the target time is
        // accepted, so a missing exact match yields the next later picture.
        while (d.sequence->Receive(&got)) {
            d.lastOutPts = got.pts();
            if (got.pts() >= targetPts) {
                picture = std::move(got);
                found = true;
                break;
            }
        }
        if (found) break;
        const int64_t next = d.lastSentSample + 1;
        // For intra-only movies just the target sample is sent. Otherwise feeding stops at the
        // last sample or at the limit, and the branch below then ends the input.
        if (!d.ended && next < static_cast<int64_t>(m->sampleCount) && sent < kMaxSamplesPerDecode &&
            !(intra && next > static_cast<int64_t>(target))) {
            const uint8_t* data = nullptr;
            size_t size = 0;
            // Slots hold frame numbers while the loop counts samples, so each is mapped through
            // frameToSample before the comparison.
            for (const auto& s : m->slots)
                if (s.valid && m->frameToSample[static_cast<size_t>(s.frame)] == static_cast<uint32_t>(next)) {
                    data = s.data;
                    size = s.size;
                    break;
                }
            if (!data) {
                if (!ReadSample(m, static_cast<uint32_t>(next), &scratch)) break;
                data = scratch.data();
                size = scratch.size();
            }
            // The presentation time travels with the data and comes back as the picture's pts,
            // which is how the target is recognised.
            d.sequence->Send(data, size, m->samplePts[static_cast<size_t>(next)]);
            d.lastSentSample = next;
            ++sent;
        } else if (!d.ended) {
            // Makes the decoder give out pictures it still holds back for reordering. Having
            // ended, it must be flushed before it takes new samples, which the ended flag brings
            // about in the next call.
            d.sequence->SendEnd();
            d.ended = true;
        } else {
            break;
        }
    }
    if (intra) {
        // Pictures of intra-only codecs stand alone: end the input so the next decode starts clean.
        d.ended = true;
    }
    if (!found) {
        dodgyDecompressionDone(-1, 0, layer);
        return false;
    }
    ++m->framesDecoded;
    IMAGE_BUFFER* buffer = GetLayerImageBuffer(layer);
    ORV_IMAGE_BUFFER* img = buffer ? buffer->offscreenImage.get() : nullptr;
    if (!img) return false;
    const auto layout = PixelLayoutOfImage(img->pixelFormat);
    // The movie's own placement of its picture ("[ASP=a]") holds for frames read here too.
    const ONEGLMOVIE* gl = GetGLMovieStorage(layer);
    const ORV_MOVIE* mv = gl ? gl->movie : nullptr;
    const int32_t drawW = mv ? mv->drawWidth : img->width;
    const int32_t drawH = mv ? mv->drawHeight : img->height;
    if (!DrawPictureIntoImage(picture, layout, img->pixels, img->rowBytes, img->width, img->height, drawW, drawH))
        return false;
    dodgyDecompressionDone(0, 2, layer);
    return true;
}

void dodgyDecompressionDone(int32_t result, int16_t flags, int32_t layer) {
    // Only a result of 0 with flag bit 2 set has the texture updated; after a failure the layer
    // keeps the picture it had.
    if (result == 0 && (flags & 2) && layer >= 0 && layer < kMaxLayers) SetUpdateTexture(layer);
}

void DodgyMoviesTask() {
    if (GetDirectFrameLoadingFrames() <= 0) return;
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* gl = GetGLMovie(i);
        ONE_DODGYLOADEDMOVIE* m = GetDirectMovie(i);
        if (!gl || gl->directFrameLoading != 1 || !m || m->sampleCount == 0) continue;
        const int32_t f = TruncToInt32(gl->parameters[kLayerCurrentFrame].value.load());
        // Frame numbers wrap round the movie: with 100 samples, 250 becomes 50. Negative ones
        // become 0.
        const int32_t wanted = static_cast<int32_t>(static_cast<uint32_t>(f < 0 ? 0 : f) % m->sampleCount);
        if (wanted == m->lastShownFrame) continue;
        bool held = false;
        for (const auto& s : m->slots)
            if (s.valid && s.frame == wanted) held = true;
        // Reading starts at the wanted frame and takes in those after it, so forward playback
        // finds its next frames already in the slots.
        if (!held) ReadDodgyFramesFromFile(i, wanted);
        DoDodgyDecompress(i, wanted);
        // Set whether or not the decode succeeded, so a frame that fails is not tried again on
        // every pass, only after another frame has been wanted.
        m->lastShownFrame = wanted;
    }
}

}  // namespace orv
