// The movie players on screen: the movie box in its stage's window, clicks and idle time for the
// players' controllers, the links a movie fires, and the video-output components (none here; a
// test may script some, to check how players share one output).
#include "devices/media/movie_windows.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <cstring>
#include <string>

#include "core/logs.h"
#include "devices/framework/capture.h"
#include "devices/media/movie_device.h"
#include "platform/media/media.h"
#include "shell/appleevents.h"

namespace orv {

// The movie object's box, stage and pictures (movie_device.cpp).
void SetMovieBox(ONEMOVIE* p, const platform::TbRect& box);
bool MovieBoxOf(const ONEMOVIE* p, platform::TbRect* box);
void SetMovieStage(ONEMOVIE* p, short stage);
void RedrawMoviePictures(short stage);

namespace {

// Zero-based index of the player whose movie box was clicked last, or -1 before the first click.
// It is atomic, so it can be read without a lock.
std::atomic<int> gLastClick{-1};

// The links a loaded movie carries: text samples that hold a link (an 'href' URL, or a text with
// a "quorla(" command), with their span in the movie's time and their box in the movie's own
// picture coordinates (an empty box covers the whole picture).
struct MOVIE_LINK {
    int64_t start = 0, end = 0;
    std::string link;
    int top = 0, left = 0, bottom = 0, right = 0;
};
// One player's cache entry. The path, write time and scale together form its key: a change in one
// of the three makes LinksOf read the file again.
struct PLAYER_LINKS {
    std::string path;
    std::filesystem::file_time_type written{};
    // Time units per second of the movie. The link spans below are stored in these units, so they
    // hold only for this scale.
    int64_t scale = 0;
    std::vector<MOVIE_LINK> links;
};
// One slot per player, indexed by the zero-based player number. The array is built on first use.
std::array<PLAYER_LINKS, kMaxMovies>& LinkCache() {
    static std::array<PLAYER_LINKS, kMaxMovies> cache;
    return cache;
}

// The links of player n's movie, read from its file's text tracks once per loaded file.
const std::vector<MOVIE_LINK>& LinksOf(short n, const ONEMOVIE& p, int64_t scale) {
    PLAYER_LINKS& c = LinkCache()[static_cast<size_t>(n)];
    const std::string path = p.movieFile.path();
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    // A file replaced under the same name is noticed by its write time. The returned reference
    // points into the cache and holds only until this player's entry is refilled.
    if (c.path == path && c.scale == scale && c.written == written) return c.links;
    // The key is stored before the file is opened, so a missing or unreadable file is remembered
    // as having no links and isn't tried again on each click.
    c = PLAYER_LINKS{path, written, scale, {}};
    if (path.empty() || ec || scale <= 0) return c.links;
    auto file = platform::MediaFile::Open(path, nullptr);
    if (!file) return c.links;
    for (const platform::MediaTrackInfo& t : file->tracks()) {
        if (t.kind != platform::MediaTrackKind::Text || t.timeBaseDen <= 0 || t.timeBaseNum <= 0) continue;
        std::vector<platform::MediaTextSample> samples;
        if (!file->ReadTextSamples(t.index, 4096, &samples)) continue;
        // Converts a track time to movie time through seconds, dropping the fraction. With a time
        // base of 1/1000 and a scale of 600, a value of 1500 is 1.5 seconds and becomes 900.
        const auto toMovie = [&](int64_t v) {
            const long double seconds = static_cast<long double>(v) * t.timeBaseNum / t.timeBaseDen;
            return static_cast<int64_t>(seconds * static_cast<long double>(scale));
        };
        for (size_t i = 0; i < samples.size(); ++i) {
            const platform::MediaTextSample& s = samples[i];
            // An explicit link wins over the text. Plain text counts only when it holds the
            // command prefix, so ordinary captions are passed over.
            std::string link = !s.link.empty() ? s.link : (s.text.find("quorla(") != std::string::npos ? s.text : "");
            if (link.empty()) continue;
            MOVIE_LINK l;
            l.start = toMovie(s.pts);
            // A sample without a duration lasts until the next one (the last: to the end).
            l.end = s.duration > 0 ? toMovie(s.pts + s.duration)
                    : i + 1 < samples.size() ? toMovie(samples[i + 1].pts)
                                             : std::numeric_limits<int64_t>::max();
            l.link = std::move(link);
            l.top = s.boxTop;
            l.left = s.boxLeft;
            l.bottom = s.boxBottom;
            l.right = s.boxRight;
            c.links.push_back(std::move(l));
        }
    }
    if (!c.links.empty())
        printToLog(kLogWrite, kLogStartup, 0, 0, "Movie %d: %d link(s) in its text tracks", n + 1,
                   static_cast<int>(c.links.size()));
    return c.links;
}

// The link under a click at `local` (window coordinates) in player n's movie box at the movie's
// present time, or null.
const MOVIE_LINK* LinkAt(short n, const ONEMOVIE& p, const platform::TbRect& box, platform::TbPoint local) {
    MOVIE_TIMEBASE_VIEW v;
    // Without a time base there is no present time to match links against, so no link is found.
    if (!GetMovieTimeBaseView(n, &v)) return nullptr;
    const std::vector<MOVIE_LINK>& links = LinksOf(n, p, v.scale);
    // The natural size is a divisor below, so it is held to at least 1 for a movie that reports no
    // size.
    const int naturalW = std::max(1, v.naturalWidth), naturalH = std::max(1, v.naturalHeight);
    for (const MOVIE_LINK& l : links) {
        // The span includes its start but not its end, so where one sample ends just as the next
        // begins, only the later one matches. Among links that overlap in both time and place, the
        // first in track order is returned.
        if (v.time < l.start || v.time >= l.end) continue;
        platform::TbRect area = box;
        if (l.bottom > l.top && l.right > l.left) {
            // The text box in picture coordinates, scaled into the box the movie is shown in.
            area.left = static_cast<short>(box.left + static_cast<int64_t>(l.left) * box.Width() / naturalW);
            area.right = static_cast<short>(box.left + static_cast<int64_t>(l.right) * box.Width() / naturalW);
            area.top = static_cast<short>(box.top + static_cast<int64_t>(l.top) * box.Height() / naturalH);
            area.bottom = static_cast<short>(box.top + static_cast<int64_t>(l.bottom) * box.Height() / naturalH);
        }
        if (local.h >= area.left && local.h < area.right && local.v >= area.top && local.v < area.bottom) return &l;
    }
    return nullptr;
}

// The installed video-output components (scripted by tests) and the two open instances.
struct OUTPUTS {
    std::vector<VIDEO_OUTPUT_COMPONENT> installed;
    int fireWire = -1;  // index into installed, -1 closed
    int second = -1;
    bool begun = false;
    // Which slot the output was begun with: 0 for fireWire, 1 for second, -1 while none is begun.
    int beganWith = -1;
    int mode = 0;
    // Bit n is set while player n draws to the output; players 0 and 2 together give 5.
    int draws = 0;
    // Bit n is set while player n's sound is routed to the output.
    int sound = 0;
};
OUTPUTS& Outputs() {
    static OUTPUTS o;
    return o;
}

// Returns the index of the first installed component that fits, or -1. With fireWireKind set only
// the 'fire' subtype fits; otherwise the first component in the list is taken.
int FindComponent(bool fireWireKind) {
    const OUTPUTS& o = Outputs();
    for (size_t i = 0; i < o.installed.size(); ++i) {
        const VIDEO_OUTPUT_COMPONENT& c = o.installed[i];
        if (fireWireKind && c.subtype != platform::FourCC("fire")) continue;
        printToLog(kLogWrite, kLogStartup, 0, 0, "VIDOUT -- %s type - 'vout' subtype - '%s' flags 0 mask 1 ",
                   c.name.c_str(), platform::FourCCText(c.subtype).c_str());
        return static_cast<int>(i);
    }
    return -1;
}

// Family 'FW00' or 'BM00' and the mode number of a video-output device code.
int OutputForCode(uint32_t code, int* mode) {
    // Keeps the two family letters and sets the low half to '00', so 'FW03' compares as 'FW00' and
    // gives mode 3. The mode is taken from the last byte alone, so mode 10 is that byte at '0' +
    // 10, not two digits.
    const uint32_t family = (code & 0xFFFF0000u) | 0x3030u;
    *mode = static_cast<int>(code & 0xFF) - '0';
    if (family == platform::FourCC("BM00")) return Outputs().second;
    if (family == platform::FourCC("FW00")) return Outputs().fireWire;
    return -1;
}

}  // namespace

// Places the movie box from the player's window settings. Each of the low four flag bits selects a
// set value for left, top, width or height in turn; a clear bit means 0 for an offset and the
// natural size for an extent. With flags 5, a left offset of 20, a width of 400 and a natural
// height of 480, the box runs from 20,0 to 420,480.
short SetMoviePositionInWindow(ONEMOVIE* p) {
    if (p == nullptr) return 0;
    const int left = (p->windowFlags & 1) ? p->leftOffset : 0;
    const int top = (p->windowFlags & 2) ? p->topOffset : 0;
    const int right = left + ((p->windowFlags & 4) ? p->width : p->naturalWidth);
    const int bottom = top + ((p->windowFlags & 8) ? p->height : p->naturalHeight);
    platform::TbRect old;
    // The old box must be read before the new one is set, since it is needed below to erase the
    // picture's former place.
    if (!MovieBoxOf(p, &old)) return 0;
    const platform::TbRect box = platform::MakeRect(left, top, right, bottom);
    SetMovieBox(p, box);
    if (platform::Window* w = GetMoviesPreviewWindowPtrForStage(p->stage)) {
        w->GetPort().FillRect(old, 0x000000);
        // The union covers both the area the movie left and the one it now fills, so one redraw
        // deals with both.
        w->Invalidate(platform::UnionRects(old, box));
    }
    p->pending.fetch_or(kMovieChanged);
    return 0;
}

// Marks the loaded movies of one stage as changed and redraws that stage's pictures. Players
// assigned to a video output are passed over, as their picture isn't shown in the stage window.
short UpdateMoviesWindowsOnStage(short stage) {
    short count = 0;
    for (short n = 0; n < GetNumMovies(); ++n) {
        ONEMOVIE* p = MoviePlayer(n);
        if (p == nullptr || !p->movie || p->stage != stage || p->videoOutputDevice != 0) continue;
        SetMovieStage(p, stage);
        p->pending.fetch_or(kMovieChanged);
        ++count;
    }
    RedrawMoviePictures(stage);
    return static_cast<short>(GetNumMovies());
}

// Offers a mouse click to the players in order and returns 1 when one takes it, 0 when the event
// is left for others. Only a mouse-down inside a loaded movie's box is taken, whether or not it
// hits a link.
uint8_t IsQuickTimeEvent(platform::TbEvent* event) {
    if (!IsMovieDeviceReady() || event == nullptr) return 0;
    for (short n = 0; n < GetNumMovies(); ++n) {
        ONEMOVIE* p = MoviePlayer(n);
        if (p == nullptr) continue;
        platform::Window* w = GetMoviesPreviewWindowPtrForStage(p->stage);
        if (w == nullptr || event->what != platform::kEvMouseDown) continue;
        platform::Window* under = nullptr;
        platform::WindowPartAt(event->where, &under);
        // A window lying over the stage at this point keeps the click from reaching the movie.
        if (under != w) continue;
        const platform::TbPoint local = w->ToLocal(event->where);
        const platform::TbRect bounds = w->LocalBounds();
        // The bottom-right corner stays free for resizing the window.
        if (local.h > bounds.right - 16 && local.v > bounds.bottom - 16) continue;
        platform::TbRect box;
        if (!p->movie || !MovieBoxOf(p, &box)) continue;
        if (local.h >= box.left && local.h < box.right && local.v >= box.top && local.v < box.bottom) {
            gLastClick.store(n);
            // A click on a link the movie shows runs it, as the player's link action.
            if (const MOVIE_LINK* l = LinkAt(n, *p, box, local)) {
                const std::string link = l->link;  // the cache may be refilled while it runs
                printToLog(kLogWrite, kLogStartup, 0, 0, "Movie %d: link \"%.200s\" clicked", n + 1, link.c_str());
                MyPlayerEvent(59, link.c_str(), n);
            }
            return 1;
        }
    }
    return 0;
}

int LastControllerClick() { return gLastClick.load(); }

void UpdateAnyMovies() {
    if (GetNumMovies() != 0) xUpdateAnyMovies();
}

short xUpdateAnyMovies() {
    if (!IsMovieDeviceReady()) return 1;
    AnyMovieCommands();
    for (short n = 0; n < GetNumMovies(); ++n) {
        ONEMOVIE* p = MoviePlayer(n);
        if (p == nullptr || !p->movie) continue;
        // Clears only the changed bit and leaves other pending work alone. Doing this before the
        // drawing means a change flagged while pictures are drawn stays set for the next pass.
        p->pending.fetch_and(static_cast<uint16_t>(~kMovieChanged));
    }
    DrawNewMoviePictures();
    return 1;
}

// Returns what follows the command prefix, closing bracket included: "quorla(go)" gives "go)". A
// null link, or one without the prefix such as a plain URL, gives an empty string.
std::string MovieLinkCommand(const char* link) {
    const char* at = link ? std::strstr(link, "quorla(") : nullptr;
    if (at == nullptr) return "";
    // Bounded: a link runs no more than a command line holds.
    return std::string(at + 7, std::min<size_t>(std::strlen(at + 7), 1024));
}

// Handles the link action, 59, and returns 0 for other actions or null parameters. A link that
// holds no command still returns 1 but runs nothing.
short MyPlayerEvent(short action, const char* params, long reference) {
    if (action != 59) return 0;
    if (params == nullptr) return 0;
    const std::string run = MovieLinkCommand(params);
    if (run.empty()) return 1;
    // The prefix is put back for the captured cue, while the command processor below gets the text
    // without it.
    const std::string command = "quorla(" + run;
    if (isCaptureOutputOn()) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMovieDevice;
        cue.DeviceID = static_cast<int16_t>(reference);
        cue.Command = 17;
        // The cue takes a pointer into this writable copy, which lives only until the end of the
        // block.
        std::string text = command;
        cue.Macro_s = text.data();
        CaptureSequencerOutput(&cue);
    }
    APPLE_EVENT_REPLY reply;
    ProcessRemoteCommandStrings(run.c_str(), &reply);
    return 1;
}

// ---- Video outputs ---------------------------------------------------------------------------------

void SetVideoOutputComponentsForTests(const std::vector<VIDEO_OUTPUT_COMPONENT>& components) {
    OUTPUTS& o = Outputs();
    // The whole state is reset first, because slots left open would index into the old list.
    o = OUTPUTS{};
    o.installed = components;
}

// Opens whichever of the two slots is still closed and returns 1 only if this call opened one. A
// slot that is already open is left as it is, so repeated calls are harmless and return 0.
short CanSetOutputToFirewire() {
    OUTPUTS& o = Outputs();
    short opened = 0;
    if (o.fireWire < 0) {
        const int i = FindComponent(true);
        if (i >= 0 && o.installed[static_cast<size_t>(i)].opens) {
            o.fireWire = i;
            printToLog(kLogWrite, kLogStartup, 0, 0, "VIDOUT --  opening firewire output %ld", 0L);
            opened = 1;
        } else if (i >= 0) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "VIDOUT -- Error opening firewire output %ld", -1L);
        }
    }
    if (o.second < 0) {
        const int i = FindComponent(false);
        if (i >= 0 && o.installed[static_cast<size_t>(i)].opens) {
            o.second = i;
            printToLog(kLogWrite, kLogStartup, 0, 0, "VIDOUT -- opening blackmagic output %ld", 0L);
            opened = 1;
        } else if (i >= 0) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "VIDOUT -- Error opening blackmagic output %ld", -1L);
        }
    }
    return opened;
}

// Joins player n to the video output or takes it off, going by the device code already stored in
// the player, so that code must be set first. Returns 1 if the code leads to an open component,
// otherwise 0.
short SetupFireWireOutput(short n) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr) return 0;
    OUTPUTS& o = Outputs();
    int mode = 0;
    const int component = p->videoOutputDevice != 0 ? OutputForCode(p->videoOutputDevice, &mode) : -1;
    if (component >= 0) {
        // Only the first player begins the output and fixes its mode. Later ones just add their
        // bit to draws, whatever mode their own code names.
        if (!o.begun && o.installed[static_cast<size_t>(component)].begins) {
            o.begun = true;
            o.beganWith = component == o.fireWire ? 0 : 1;
            o.mode = mode;
        }
        if (o.begun) o.draws |= 1 << n;
        return 1;
    }
    if (o.begun) {
        o.draws &= ~(1 << n);
        // The output goes on while another player still has a device set. If players 0 and 2 share
        // it and 0 leaves, draws falls from 5 to 4; when 2 leaves too, the output ends.
        bool others = false;
        for (short j = 0; j < GetNumMovies(); ++j)
            if (j != n && MoviePlayer(j)->videoOutputDevice != 0) others = true;
        if (!others) {
            o.begun = false;
            o.beganWith = -1;
            o.mode = 0;
            o.draws = 0;
        }
    }
    return 0;
}

// Brings player n's sound routing in line with the output, so it must run after
// SetupFireWireOutput has begun or ended it. The soundRouted mark makes a second call do nothing
// while the output runs.
void SetSoundToFirewireIfOpen(short n) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr) return;
    OUTPUTS& o = Outputs();
    if (o.begun) {
        if (p->soundRouted) return;
        const int c = o.beganWith == 0 ? o.fireWire : o.second;
        if (c < 0 || !o.installed[static_cast<size_t>(c)].hasSound) return;
        p->soundRouted = 1;
        o.sound |= 1 << n;
    } else {
        p->soundRouted = 0;
        o.sound &= ~(1 << n);
    }
}

// Builds the menu, first opening closed outputs so that their modes can be listed. Reference 0
// stands for no video output, and the last field of an item marks a separator.
std::vector<VIDEO_OUTPUT_ITEM> VideoOutputMenuItems(uint32_t) {
    CanSetOutputToFirewire();
    OUTPUTS& o = Outputs();
    std::vector<VIDEO_OUTPUT_ITEM> items{{"No Direct video output", 0, false}, {"-", 0, true}};
    auto modes = [&](int c, const char* family) {
        const VIDEO_OUTPUT_COMPONENT& comp = o.installed[static_cast<size_t>(c)];
        // The mode number is the position in the component's list plus one, and a nameless mode
        // still uses up its number. The first FireWire mode gets 'FW01', which OutputForCode
        // splits back into family and mode 1.
        for (size_t i = 0; i < comp.modes.size(); ++i) {
            if (comp.modes[i].empty()) items.push_back({"No name available", 0, false});
            else
                items.push_back({comp.modes[i],
                                 ((static_cast<uint32_t>(family[0]) << 24) | (static_cast<uint32_t>(family[1]) << 16) |
                                  0x3030u) + static_cast<uint32_t>(i + 1),
                                 false});
        }
    };
    if (o.fireWire >= 0) modes(o.fireWire, "FW");
    if (o.second >= 0) {
        items.push_back({"-", 0, true});
        modes(o.second, "BM");
    }
    return items;
}

// Stores the player's new device code, then updates picture and sound. The order matters: the
// setup reads the stored code, and the sound step reads whether the output is begun. Choosing the
// present device again changes nothing.
void ChooseVideoOutput(short n, uint32_t reference) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr || !p->movie || reference == p->videoOutputDevice) return;
    p->videoOutputDevice = reference;
    SetupFireWireOutput(n);
    SetSoundToFirewireIfOpen(n);
}

VIDEO_OUTPUT_STATE GetVideoOutputState() {
    const OUTPUTS& o = Outputs();
    return VIDEO_OUTPUT_STATE{o.begun, o.beganWith, o.mode, o.draws, o.sound};
}

// Ends the output and closes both slots but keeps the installed list, so CanSetOutputToFirewire
// can open them again.
void CloseVideoOutputs() {
    OUTPUTS& o = Outputs();
    o.begun = false;
    o.beganWith = -1;
    o.draws = o.sound = 0;
    o.fireWire = o.second = -1;
}

// Clears the outputs, the last click and the link cache, so the next test reads its movie files
// afresh.
void ResetMovieWindowsForTests() {
    Outputs() = OUTPUTS{};
    gLastClick.store(-1);
    LinkCache() = {};
}

}  // namespace orv
