// Opening a layer's movie: the file that the layer's library and file numbers select is opened
// through the media layer, measured (tracks, frame count, the time of every frame, timecode),
// given an offscreen image in the pixel format its codec suits, and adjusted by the tags in its
// file name ("[SIZE w x h]", "[ASP=a]", "[LTR]"). Also the general offscreen image buffers.
//
// Runs on the thread that does the movie work of the layers (the movie timer's thread).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/layer.h"
#include "platform/media/media.h"

namespace orv {

constexpr uint32_t kPixelFormatARGB32 = 32;
constexpr uint32_t kPixelFormat2vuy = platform::FourCC("2vuy");
constexpr uint32_t kPixelFormatYuvs = platform::FourCC("yuvs");
constexpr int32_t kMaxMovieFrames = 864000;  // 8 hours at 30 frames per second
constexpr int32_t kMaxMovieWidth = 4480, kMaxMovieHeight = 2600;

struct ORV_MOVIE_DECODER;

// An open movie: the media file and the track whose frames the layer shows.
struct ORV_MOVIE {
    ORV_MOVIE();
    ~ORV_MOVIE();
    std::unique_ptr<platform::MediaFile> file;
    int32_t videoTrack = -1;               // index into file->tracks()
    platform::MediaTrackInfo videoInfo;
    // Decoding: the frame last asked for (its time) and whether it still has to be drawn.
    int64_t requestedTime = 0;
    int32_t requestedIndex = -1;           // its frame number, -1 when not known
    bool drawPending = false;
    bool holdInMemory = false;             // "[LTR]": the file is read ahead into the system's cache
    // Where the picture lands in the layer's image: scaled to this size at its top-left corner
    // (the image's own size unless the name carries "[ASP=a]", which makes it 640a x 480a).
    int32_t drawWidth = 0, drawHeight = 0;
    std::string name;                      // the file's name in the library (for log lines)
    bool reportedUndecodable = false;      // a frame that could not be decoded was logged
    int32_t decodeThreads = 0;             // 0: the decoder's own choice
    // Decodes on a thread of its own, one frame ahead of the one asked for; the only user of
    // `file` once made. Declared after `file`, so it ends before the file closes.
    std::unique_ptr<ORV_MOVIE_DECODER> decoder;
};

// The offscreen image a movie draws into: pixels of the image buffer, with their layout.
struct ORV_IMAGE_BUFFER {
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t rowBytes = 0;
    uint32_t pixelFormat = kPixelFormatARGB32;  // 32 (BGRA in memory), '2vuy' or 'yuvs'
};

// One offscreen image with its own pixel memory, allocated once and reused.
struct IMAGE_BUFFER {
    std::unique_ptr<uint8_t[]> baseMemory;
    uint8_t* pixels = nullptr;
    uint32_t byteSize = 0;
    int32_t width = 0, height = 0;  // the size asked for when the memory was allocated
    std::unique_ptr<ORV_IMAGE_BUFFER> offscreenImage;
    ORV_RECT16 bounds;
};

// Flags of CreateImageBuffer.
constexpr uint32_t kImageBufferMovieMaximum = 1;  // 4480 x 2600 x 4 + 32 bytes
constexpr uint32_t kImageBufferHD = 4;            // 1920 x 1080 x 4 + 32 bytes

bool CreateImageBuffer(IMAGE_BUFFER* buffer, uint32_t flags, uint32_t pixelFormat, int16_t width, int16_t height);
int32_t DisposeImageBuffer(IMAGE_BUFFER* buffer);
IMAGE_BUFFER* GetLayerImageBuffer(int32_t layer);

// What the movie code needs from the media library and the machine settings, which live above
// the engine. The library fills its lookups at start-up; until then no file is found (and the
// start-up log says so once).
struct EngineMovieSourceSeam : SeamTable {
    EngineMovieSourceSeam() : SeamTable("EngineMovieSource", Subsystem::Engine) {}
    // The file of library `library`, file `file`: its full path and display name.
    SeamFn<bool(int16_t library, int16_t file, std::string* path, std::string* name)> FindLibraryFile{
        this, "FindLibraryFile", &NoLibraryFile};
    // Applies the library's stored timecode override of the file to the layer.
    SeamFn<bool(ONEGLMOVIE* layer, int16_t library, int16_t file)> CheckForOverrideTimecode{
        this, "CheckForOverrideTimecode"};
    // The YUV movie setting: 0 off, 1 where the codec suits it, 2 always.
    SeamFn<int32_t()> YUVMovieSetting{this, "YUVMovieSetting"};

private:
    static bool NoLibraryFile(int16_t library, int16_t file, std::string* path, std::string* name);
};
EngineMovieSourceSeam& EngineMovieSource();

// ---- Opening -----------------------------------------------------------------------------------
bool GetMovieOrvIII(ONEGLMOVIE* layer, int16_t library, int16_t file, int32_t layerIndex);
int32_t CountOrvIIIMovieFrames(ONEGLMOVIE* layer);
int32_t MovieScanFrameTimes(ONEGLMOVIE* layer);
uint32_t CanWeUseYUVOnThisMovie(ONEGLMOVIE* layer);
// Closes the layer's movie (if any) and clears the movie fields.
void DisposeLayerMovie(ONEGLMOVIE* layer);

// The file-name tags, exposed for the tests of their rules.
// "[SIZEw?h" (any case): true with the size when both numbers are read and lie in 10..2048.
bool ReadMovieSizeTag(const std::string& name, int32_t* width, int32_t* height);
// "[ASP=f" (any case): true with the factor when it is read.
bool ReadMovieAspectTag(const std::string& name, float* aspect);
// The size accept rule: within 4480 x 2600, or fewer pixels than 4480 x 2600.
bool IsMovieSizeAccepted(int32_t width, int32_t height);
// The pixel format a codec suits: '2vuy' or 32.
uint32_t PixelFormatForCodec(uint32_t codecType);

// ---- Drawing frames ----------------------------------------------------------------------------
// Called by the movie when it has drawn a changed frame into the layer's offscreen image.
int32_t myOrvIIIMovieDrawingComplete(ORV_MOVIE* movie, int32_t refCon);
// The movie task of one layer: draws the frame last asked for into the layer's offscreen image
// (and reports it through myOrvIIIMovieDrawingComplete). True when a frame was drawn.
bool OrvMovieTaskForLayer(int32_t layer);
// Where a drawn frame goes: the layer's texture upload.
void SetUpdateTexture(int32_t layer);

// Draws a decoded picture into an image of `width` x `height` pixels: scaled to `drawWidth` x
// `drawHeight` at its top-left corner and cut at its edges; what the picture leaves uncovered is
// black. False when the picture cannot be converted.
bool DrawPictureIntoImage(const platform::DecodedPicture& picture, platform::PixelLayout layout, uint8_t* dest,
                          int32_t rowBytes, int32_t width, int32_t height, int32_t drawWidth, int32_t drawHeight);
// The picture size an "[ASP=a]" tag asks for: 640a x 480a, each truncated (within +-1,000,000).
void MovieAspectDrawSize(float aspect, int32_t* drawWidth, int32_t* drawHeight);

// The byte layout of an image of this pixel format: '2vuy' U Y V Y, 'yuvs' Y U Y V, else BGRA.
platform::PixelLayout PixelLayoutOfImage(uint32_t pixelFormat);

// Decodes frame `frame` of the open movie into the layer's offscreen image right now.
bool DrawMovieFrameNow(int32_t layer, int32_t frame);

}  // namespace orv
