// The movie players (device slot 23, panel kind 2304): up to 8 players, each holding one movie
// file shown in the preview window of one of 8 stages. Cues stop, play, locate, clip, load and
// fade them; every player is also clock source 200 + n of the cue lists.
//
// The players are our own: a time base (rate, start and stop, loop flags) counted in the movie's
// time scale (the 'mvhd' scale of a QuickTime file, else 600), a detached controller that only
// takes clicks and idle time, preroll, and a stretch of the movie held in memory. One decoding
// thread per player decodes the picture the time base asks for and hands it to the main thread,
// which draws it into the player's stage window.
//
// Threads: `MoviesRealTimeControlOut` runs where the sequencer delivers cues (the real-time tick,
// or the main thread for panel faders and a clip dialog's Test) and only copies the cue into a
// fixed pool; `MoviesRealTime` steps the volume faders on the tick. Everything else (applying
// cues, loading, drawing, panels and dialogs) runs on the main thread. Pending bits and the
// fields the tick writes are atomics.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/timecode.h"
#include "sequencer/fileref.h"

namespace orv {

constexpr short kMovieDevice = 23;
constexpr short kMoviePanelKind = 2304;
constexpr short kMaxMovies = 8;
constexpr uint32_t kMovieClipMagic = 0x4572AB56;
constexpr int kMovieCueBufferSize = 100;
constexpr size_t kMovieSettingsSize = 768;
constexpr short kMovieDefaultScale = 600;

// Pending-change bits of a player.
enum : uint16_t {
    kMovieSetTime = 0x0001,
    kMovieSetRate = 0x0002,
    kMovieWholeRange = 0x0004,
    kMovieChanged = 0x0008,
    kMovieApplyClip = 0x0010,
    kMovieSetVolume = 0x0020,
    kMovieLoad = 0x0040,
    kMovieStep = 0x0080,
    kMoviePanelRedraw = 0x0100,
    kMoviePreroll = 0x0200,
    kMovieLoadClipFile = 0x0800
};

// Clip flags.
enum : uint32_t {
    kClipLoop = 0x0001,
    kClipPalindrome = 0x0008,
    kClipPlay = 0x0010,
    kClipUseRate = 0x0020,
    kClipSetStart = 0x0080,
    kClipSetStop = 0x0100,
    kClipLoadFile = 0x0200,
    kClipHighQuality = 0x0400,
    kClipPreroll = 0x0800,
    kClipEveryFrame = 0x1000
};

// A clip: the special data of Clip cues and the clip a player last applied. The record owns its
// name.
struct MOVIE_CLIP {
    uint32_t magic = kMovieClipMagic;
    ENCODED_SMPTE_FRAME inTime{};
    ENCODED_SMPTE_FRAME outTime{};
    float ratePercent = 100.0f;
    uint32_t flags = 0;
    int16_t memoryMode = 0;
    char movieFile[514] = {};
    std::unique_ptr<std::string> name;

    MOVIE_CLIP() = default;
    MOVIE_CLIP(const MOVIE_CLIP& o) { *this = o; }
    MOVIE_CLIP& operator=(const MOVIE_CLIP& o);
};

// The time base of one movie: value at the anchor, rate (16.16), range and loop flags. Times are
// in the movie's time scale.
struct MovieTimeBase {
    int64_t scale = kMovieDefaultScale;
    int64_t anchorValue = 0;
    double anchorSeconds = 0;
    int32_t rate = 0;
    int64_t start = 0, stop = 0;
    uint32_t flags = 0;  // 1 loop, 2 palindrome loop

    int64_t TimeAt(double seconds) const;
};

// One open movie (our Movie Toolbox's movie and its detached controller).
class MovieObject;

struct MOVIE_SETTINGS_VIEW;

// One player's state as the command step, the panel and the tests see it (main thread).
struct ONEMOVIE {
    ONEMOVIE();
    ~ONEMOVIE();
    ONEMOVIE(const ONEMOVIE&) = delete;
    ONEMOVIE& operator=(const ONEMOVIE&) = delete;
    std::unique_ptr<MovieObject> movie;
    std::atomic<uint16_t> pending{0};
    std::atomic<int64_t> timeScale{kMovieDefaultScale};
    std::atomic<int32_t> duration{0};
    std::atomic<int32_t> currentTime{0};
    MOVIE_CLIP clip;
    FILE_SPEC movieFile;
    bool hasWindow = false;  // the stage's preview window existed at the last load
    int16_t topOffset = 0, leftOffset = 0, height = 0, width = 0;
    int16_t naturalHeight = 0, naturalWidth = 0;
    int16_t windowFlags = 0;
    int16_t stage = 0;
    ENCODED_SMPTE_FRAME gotoTime{};
    std::atomic<int16_t> volume{256};
    int16_t stepCount = 0;
    int32_t shownTime = -1;
    std::atomic<int32_t> remoteState{0};
    int32_t rate = 0x10000;
    int16_t shownVolume = -1;
    int16_t shownPlaying = -1;
    int16_t keptA = 0;
    uint32_t videoOutputDevice = 0;
    int16_t soundRouted = 0;
    std::atomic<int16_t> nameChanged{0};
    int16_t shownSlider = -1;
    uint8_t inMemory = 0;
    int32_t memoryStart = 0, memoryDuration = 0;
    std::atomic<int16_t> remote{0};
    char remoteHost[25] = {};  // written by the options dialog and the settings only
    std::atomic<int16_t> remotePlayer{0};
    int16_t keptB = 0;
    int16_t effectMode = 0;
    double effectValue = 0;
};

// ---- Times -----------------------------------------------------------------------------------
// A cue time in a movie's time scale, clamped to `limit`.
long SMPTEToTimeRecord(long limit, const ENCODED_SMPTE_FRAME* time, int64_t scale, int64_t* record = nullptr);
void TimeValueToSmpte(long value, long scale, ENCODED_SMPTE_FRAME* out);

// ---- Registration and start-up -------------------------------------------------------------
short MakeMovieWindow();
void InitMoviesDevice();
short GetNumMovies();
bool IsMovieDeviceReady();
void DoEnterMovies();
bool IsQuickTimeInstalled();
// The open-file dialog for a movie; 1 with `out` filled when a file was chosen.
short GetMovieFileName(FILE_SPEC* out);

// ---- Clock sources -----------------------------------------------------------------------------
void GetThisMovieTime(int16_t n, ENCODED_SMPTE_FRAME* out);
void SetMovieCurrentTime(int16_t n, const ENCODED_SMPTE_FRAME* time);
int16_t SetMoviePlayStop(int16_t n, int16_t state);

// ---- Device operations -----------------------------------------------------------------------
short MoviesRealTimeControlOut(THE_SEQ_CUE* cue);
short MoviesControlOut(THE_SEQ_CUE* cue);
char* MoviesCommandString(THE_SEQ_CUE* cue, char* text);
char* MoviesDeviceString(THE_SEQ_CUE* cue, char* text);
void* MoviesSpecialData(short message, THE_SEQ_CUE* cue, char* text);
short MoviesRealTime();
short MovieDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
const char* MovieCommandName(int command);

// The clip's text form and its reading ("" / false on a wrong magic or a cut-short text).
std::string MovieClipToText(MOVIE_CLIP& clip);
bool MovieClipFromText(const char* text, MOVIE_CLIP* clip);

// ---- Main thread ---------------------------------------------------------------------------------
void AnyMovieCommands();
short LoadMovie(short n, const FILE_SPEC& file);
short GetMovie(short n);
void ShutDownMovies();
bool IsMoviePlaying(const ONEMOVIE* player);
void SetTimeBaseToMovieDuration(ONEMOVIE* player);
ONEMOVIE* MoviePlayer(short n);  // null unless n < NumMovies
short MoviePanelUnit(short op, short unit);

// The settings record of one player, and its reading; false (nothing taken) on a wrong size.
std::array<uint8_t, kMovieSettingsSize> MovieSettingsRecord(const ONEMOVIE& player);
bool MovieSettingsFromRecord(const uint8_t* data, size_t size, ONEMOVIE* player);
void LoadMovieSettings();
void SaveMovieSettings();

// What the time base of a player's movie says (false without a movie).
struct MOVIE_TIMEBASE_VIEW {
    int64_t time = 0, start = 0, stop = 0, scale = 0;
    int32_t rate = 0;
    uint32_t flags = 0;
    uint32_t hints = 0;
    int64_t memoryStart = -1, memoryDuration = 0;  // the stretch held in memory
    int16_t volume = 0;
    int64_t prerolledAt = -1;
    int32_t prerollRate = 0;
    int naturalWidth = 0, naturalHeight = 0;
    int boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    uint64_t picturesShown = 0;  // pictures drawn into the stage window
    int64_t lastPictureTime = -1;  // movie time of the last picture drawn
    uint64_t picturesDecoded = 0;  // pictures asked of the decoder since the load
    size_t heldPictures = 0;       // decoded pictures held in memory, from frame heldFirstFrame
    int64_t heldFirstFrame = -1;
    int64_t preparedFrame = -1;    // the frame the last preroll decoded
    int64_t handedFrame = -1;      // the frame last handed to the main thread to be drawn
    // The sound track's voice on the audio engine's movie output (soundPlaying false without one).
    bool soundPlaying = false;
    double soundRate = 0;
    float soundGain = 0;
    int64_t soundTime = 0;  // in frames of the output's rate
    int64_t soundBuffered = 0;  // frames decoded ahead of soundTime
    int soundSampleRate = 0;
};
bool GetMovieTimeBaseView(short n, MOVIE_TIMEBASE_VIEW* view);
// Direct time-base changes of the panel's loop and range area.
void SetMovieLoopFlag(short n, bool on);
bool SetMovieRangeStart(short n, int64_t value);
bool SetMovieRangeStop(short n, int64_t value);

// The picture hand-off: the main thread draws new pictures of every player into its stage
// window (also run by a main-thread timer at the movies' rate). Answers the pictures drawn.
int DrawNewMoviePictures();

// The pixel (x, y) of the held picture of movie frame `frame`, as B, G, R, A bytes; false when
// the frame is not held (tests).
bool GetHeldMoviePixel(short n, int64_t frame, int x, int y, uint32_t* bgra);

// For tests: a clock for the time bases (seconds), another bound on what a player may hold in
// memory (0: the usual 512 MB), and a fresh device with `count` players.
void SetMovieClockForTests(double (*clock)());
void SetMovieHoldLimitForTests(uint64_t bytes);
void ResetMoviesForTests(short count);

}  // namespace orv
