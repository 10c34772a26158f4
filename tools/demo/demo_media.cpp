// orvanetz-demo-media: makes the media library of the demo application folder.
//
//   orvanetz-demo-media DIR
//
// writes DIR/Media Library/001 Demo/ with
//   000 Counter 1080p.mov   H.264, 1920x1080, 25 fps, 12 s: scrolling colour bars, a bouncing
//                           square and the frame number in large digits
//   001 Rings MJPEG.mov     Motion JPEG, 640x360, 25 fps, 3 s: moving rings and the frame number
//   002 Test card.png       1280x720 still: colour bars, a grey ramp and a circle
//   003 Tone 440Hz.mov      H.264, 640x360, 25 fps, 8 s, with a stereo sound track: a 440 Hz
//                           beep at the start of every second, the picture flashing with it
// and DIR/Quorla Media Library/Demo.show, a show whose cue list "1" plays them through the
// media-server device's layer cues (the demo's settings open it at start), with the movie
// player's "Movie player demo.mov" (320x240, 10 s, a quiet 660 Hz tone as its sound track) and
// the audio channel's "Beep 440Hz.aif" beside it.
// Everything is drawn here and encoded with FFmpeg's libraries; nothing is downloaded.
// Progress goes to standard output. Exit status 0 when every file was made.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/encode.h"

namespace {

namespace fs = std::filesystem;
using orv::platform::MovieVideoCodec;
using orv::platform::MovieWriter;
using orv::platform::MovieWriterSettings;

struct Rgb {
    uint8_t r, g, b;
};

class Picture {
public:
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3) {}
    int width, height;
    std::vector<uint8_t> pixels;

    int rowBytes() const { return width * 3; }
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)) * 3];
            for (int x = x0; x < x1; ++x, p += 3) p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    }
};

Rgb Hue(double h) {  // h in [0, 1)
    const double x = 6.0 * (h - std::floor(h));
    const int i = static_cast<int>(x);
    const double f = x - i;
    const auto up = static_cast<uint8_t>(255 * f), down = static_cast<uint8_t>(255 * (1 - f));
    switch (i % 6) {
        case 0: return {255, up, 0};
        case 1: return {down, 255, 0};
        case 2: return {0, 255, up};
        case 3: return {0, down, 255};
        case 4: return {up, 0, 255};
        default: return {255, 0, down};
    }
}

// Seven-segment digits: segments a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle) as bits 0..6.
constexpr std::array<uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void DrawDigit(Picture& p, int x, int y, int w, int h, int stroke, int digit, Rgb c) {
    const uint8_t s = kSegments[static_cast<size_t>(digit % 10)];
    const int mid = y + (h - stroke) / 2;
    if (s & 0x01) p.Fill(x, y, x + w, y + stroke, c);
    if (s & 0x02) p.Fill(x + w - stroke, y, x + w, mid + stroke, c);
    if (s & 0x04) p.Fill(x + w - stroke, mid, x + w, y + h, c);
    if (s & 0x08) p.Fill(x, y + h - stroke, x + w, y + h, c);
    if (s & 0x10) p.Fill(x, mid, x + stroke, y + h, c);
    if (s & 0x20) p.Fill(x, y, x + stroke, mid + stroke, c);
    if (s & 0x40) p.Fill(x, mid, x + w, mid + stroke, c);
}

// A number of `digits` digits on a black box, its top-left corner at (x, y).
void DrawNumber(Picture& p, int x, int y, int digitWidth, int digitHeight, int digits, int value, Rgb c) {
    const int stroke = std::max(2, digitWidth / 5), gap = digitWidth / 3, pad = digitWidth / 3;
    p.Fill(x, y, x + 2 * pad + digits * digitWidth + (digits - 1) * gap, y + 2 * pad + digitHeight, Rgb{0, 0, 0});
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        DrawDigit(p, x + pad + i * (digitWidth + gap), y + pad, digitWidth, digitHeight, stroke, value % 10, c);
}

bool Report(const std::string& what, const std::string& error) {
    std::fprintf(stderr, "orvanetz-demo-media: %s: %s\n", what.c_str(), error.c_str());
    return false;
}

void Progress(const std::string& name, int done, int total) {
    std::printf("demo media: %s %d/%d frames\n", name.c_str(), done, total);
    std::fflush(stdout);
}

// ---- The pictures --------------------------------------------------------------------------------

void DrawCounterFrame(Picture& p, int frame, int frames) {
    // A hue sweep across the width scrolling right by 12 pixels a frame, darker towards the bottom.
    std::vector<Rgb> row(static_cast<size_t>(p.width));
    for (int x = 0; x < p.width; ++x) row[static_cast<size_t>(x)] = Hue(((x - frame * 12) % 1920 + 1920) % 1920 / 1920.0);
    for (int y = 0; y < p.height; ++y) {
        const int shade = 256 - y * 160 / p.height;
        uint8_t* out = &p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.rowBytes())];
        for (const Rgb& c : row) {
            *out++ = static_cast<uint8_t>(c.r * shade >> 8);
            *out++ = static_cast<uint8_t>(c.g * shade >> 8);
            *out++ = static_cast<uint8_t>(c.b * shade >> 8);
        }
    }
    // A white square bouncing between the edges.
    const int size = 160, spanX = p.width - size, spanY = p.height - size;
    const int tx = (frame * 23) % (2 * spanX), ty = (frame * 17) % (2 * spanY);
    const int sx = tx < spanX ? tx : 2 * spanX - tx, sy = ty < spanY ? ty : 2 * spanY - ty;
    p.Fill(sx, sy, sx + size, sy + size, Rgb{255, 255, 255});
    // The frame number, and a bar along the bottom that grows with the movie's time.
    DrawNumber(p, 535, 340, 150, 300, 4, frame, Rgb{255, 255, 255});
    p.Fill(0, p.height - 24, p.width * (frame + 1) / frames, p.height, Rgb{255, 255, 255});
}

void DrawRingsFrame(Picture& p, int frame) {
    const double cx = p.width / 2.0, cy = p.height / 2.0;
    for (int y = 0; y < p.height; ++y) {
        uint8_t* out = &p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.rowBytes())];
        for (int x = 0; x < p.width; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            const Rgb c = Hue(r / 240.0 - frame / 50.0);
            const int ring = (static_cast<int>(r) / 20 + frame) % 2;
            *out++ = ring ? c.r : static_cast<uint8_t>(c.r / 3);
            *out++ = ring ? c.g : static_cast<uint8_t>(c.g / 3);
            *out++ = ring ? c.b : static_cast<uint8_t>(c.b / 3);
        }
    }
    DrawNumber(p, 250, 130, 30, 60, 3, frame, Rgb{255, 255, 0});
}

void DrawTestCard(Picture& p) {
    static constexpr Rgb kBars[8] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                     {192, 0, 192},   {192, 0, 0},   {0, 0, 192},   {16, 16, 16}};
    const int barsBottom = p.height * 2 / 3;
    for (int i = 0; i < 8; ++i) p.Fill(i * p.width / 8, 0, (i + 1) * p.width / 8, barsBottom, kBars[i]);
    for (int x = 0; x < p.width; ++x) {
        const auto v = static_cast<uint8_t>(x * 255 / (p.width - 1));
        p.Fill(x, barsBottom, x + 1, p.height, Rgb{v, v, v});
    }
    const double cx = p.width / 2.0, cy = p.height / 2.0, radius = p.height * 0.3;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (std::abs(std::hypot(x - cx, y - cy) - radius) < 4.0) p.Fill(x, y, x + 1, y + 1, Rgb{255, 255, 255});
    p.Fill(0, 0, p.width, 8, Rgb{255, 255, 255});
    p.Fill(0, p.height - 8, p.width, p.height, Rgb{255, 255, 255});
    p.Fill(0, 0, 8, p.height, Rgb{255, 255, 255});
    p.Fill(p.width - 8, 0, p.width, p.height, Rgb{255, 255, 255});
}

void DrawToneFrame(Picture& p, int frame, int fps) {
    const int second = frame / fps, inSecond = frame % fps;
    const bool beep = inSecond < fps / 5;
    p.Fill(0, 0, p.width, p.height, beep ? Rgb{230, 230, 255} : Rgb{10, 20, 80});
    p.Fill(0, p.height - 30, p.width * (inSecond + 1) / fps, p.height, Rgb{255, 160, 0});
    DrawNumber(p, 270, 110, 60, 120, 1, second, beep ? Rgb{10, 20, 80} : Rgb{255, 255, 255});
}

// ---- The files ---------------------------------------------------------------------------------------

// The movie players' demo movie: a colour that walks round the hue circle once in ten seconds,
// a bar that crosses the picture once a second and the frame number.
void DrawPlayerFrame(Picture& p, int frame, int frames) {
    p.Fill(0, 0, p.width, p.height, Hue(static_cast<double>(frame) / frames));
    const int x = (frame % 25) * p.width / 25;
    p.Fill(x, p.height - 40, x + p.width / 25, p.height - 16, Rgb{255, 255, 255});
    DrawNumber(p, 40, 50, 48, 90, 3, frame, Rgb{20, 20, 20});
}

bool MakeMovie(const fs::path& path, const MovieWriterSettings& s, int frames, auto&& draw, auto&& sound) {
    const std::string name = path.filename().string();
    std::string error;
    auto writer = MovieWriter::Create(path.string(), s, &error);
    if (!writer) return Report(name, error);
    Picture picture(s.width, s.height);
    std::vector<int16_t> samples;
    for (int k = 0; k < frames; ++k) {
        draw(picture, k);
        if (!writer->WriteVideoFrame(picture.pixels.data(), picture.rowBytes(), &error)) return Report(name, error);
        if (s.audioRate > 0) {
            sound(k, &samples);
            if (!writer->WriteAudio(samples.data(), static_cast<int>(samples.size()) / s.audioChannels, &error))
                return Report(name, error);
        }
        if ((k + 1) % 50 == 0 || k + 1 == frames) Progress(name, k + 1, frames);
    }
    if (!writer->Finish(&error)) return Report(name, error);
    return true;
}

auto NoSound = [](int, std::vector<int16_t>*) {};

// ---- The show ------------------------------------------------------------------------------------

// One parameter of a layer cue: parameter number, fade type (1 snap, 2 fade to, 3 from first to
// second value), the two values and the fade time in seconds.
struct Entry {
    int parameter, fade;
    float a, b, seconds;
};
struct LayerCue {
    int seconds, layer;  // layer 0-based (the cue's unit)
    const char* comment;
    std::vector<Entry> entries;
};

constexpr int kIntensity = 7, kSize = 5, kXPos = 14, kYPos = 15, kPlayMode = 16, kLibrary = 28, kFile = 29;
constexpr float kLoop = 2, kAudioLoop = 71;

// The block a layer cue carries, as show files keep it: every 32-bit field big-endian (flags, two
// reserved words, then per entry parameter, fade type and six reals), each byte as two letters
// 'A'..'P'. Bytes after the last entry are left out: the reader takes them as 0.
std::string BlockText(const std::vector<Entry>& entries) {
    std::string text;
    auto put = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = static_cast<uint8_t>(v >> shift);
            text += static_cast<char>('A' + (byte >> 4));
            text += static_cast<char>('A' + (byte & 0x0F));
        }
    };
    auto real = [](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    };
    put(1);  // has data
    put(0);
    put(0);
    for (const Entry& e : entries) {
        put(static_cast<uint32_t>(e.parameter));
        put(static_cast<uint32_t>(e.fade));
        for (float f : {e.a, e.b, e.seconds, 0.0f, 0.0f, 0.0f}) put(real(f));
    }
    return text;
}

bool WriteDemoShow(const fs::path& path) {
    // Size 0.75 fills a 16:9 output with a 16:9 picture; 0.35 makes it a small inset. Positions
    // are in the output's units: x -1 (left edge) to 1, y -0.5625 (bottom) to 0.5625.
    const std::vector<Entry> counter = {{kLibrary, 1, 1, 0, 0}, {kFile, 1, 0, 0, 0},  {kPlayMode, 1, kLoop, 0, 0},
                                        {kSize, 1, 0.75f, 0, 0}, {kXPos, 1, 0, 0, 0}, {kYPos, 1, 0, 0, 0},
                                        {kIntensity, 3, 0, 1, 1}};
    const std::vector<Entry> rings = {{kLibrary, 1, 1, 0, 0},   {kFile, 1, 1, 0, 0},    {kPlayMode, 1, kLoop, 0, 0},
                                      {kSize, 1, 0.35f, 0, 0},  {kXPos, 1, 0.73f, 0, 0}, {kYPos, 1, 0.4f, 0, 0},
                                      {kIntensity, 3, 0, 1, 1}};
    const std::vector<Entry> card = {{kLibrary, 1, 1, 0, 0}, {kFile, 1, 2, 0, 0},      {kSize, 1, 0.35f, 0, 0},
                                     {kXPos, 1, -0.73f, 0, 0}, {kYPos, 1, -0.4f, 0, 0}, {kIntensity, 3, 0, 1, 1}};
    const std::vector<Entry> tone = {{kLibrary, 1, 1, 0, 0}, {kFile, 1, 3, 0, 0}, {kPlayMode, 1, kAudioLoop, 0, 0},
                                     {kIntensity, 3, 0, 1, 1}};
    const std::vector<Entry> fadeOut = {{kIntensity, 2, 0, 0, 2}};
    // Cue list 3's cue: the test card as a small inset on layer 4, at half intensity.
    const std::vector<Entry> inset = {{kLibrary, 1, 1, 0, 0}, {kFile, 1, 2, 0, 0},     {kSize, 1, 0.25f, 0, 0},
                                      {kXPos, 1, 0.7f, 0, 0},  {kYPos, 1, -0.35f, 0, 0}, {kIntensity, 1, 0.5f, 0, 0}};
    const std::vector<LayerCue> cues = {
        {0, 0, "Counting movie on layer 1", counter},
        {4, 1, "Motion JPEG rings on layer 2", rings},
        {8, 2, "Test card on layer 3", card},
        {12, 1, "Movie with sound on layer 2", tone},
        {16, 1, "Layer 2 fades out", fadeOut},
        {16, 2, "Layer 3 fades out", fadeOut},
    };
    // A show file: CR line ends; the cue list section only. List "1": absolute times, stops at
    // its end (flags 16), internal clock.
    std::string show = "=Track_List\r[1,Demo tour,ABS,16,0,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r";
    int number = 1;
    for (const LayerCue& c : cues) {
        char head[256];
        std::snprintf(head, sizeof head, "@0,60,1,%d,0,0:0:%d:0,0:0:0:0,%s,*,%d,%d,", number, c.seconds, c.comment,
                      c.layer, number);
        show += head + BlockText(c.entries) + ",0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r";
        ++number;
    }
    // Two MIDI cues, sent to the MIDI port the demo settings give both MIDI devices (JACK's
    // "midi-monitor:input", which jack_midi_dump opens), after the tour's pictures: at 17 s an
    // MSC SET of control 1 to 100 (device 1, its text form "[1$100]"), at 18 s note 60 at
    // velocity 100 of no length (notes device, unit 1): a note-on, and its note-off at the play
    // bar's next step.
    show += "@0,2,6,1,0,0:0:17:0,0:0:0:0,MSC SET 1 to 100,*,1,7,[1$100],0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r";
    show += "@0,16,1,60,100,0:0:18:0,0:0:0:0,Note 60 of no length,*,0,8,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r";
    show += "]\r\r";
    // List "2": movie player 1 loads the demo movie and plays it (the preview window "Movie
    // Preview 1" shows it), and audio channel 1 loads a beep and plays it. Both files are found
    // by name in the application's "Quorla Media Library" folder.
    const char* end = ",0,*,*,0,0,%d,0,0,0,0,0,0,0,0,0,0,0\r";
    auto cueLine = [&](int device, int command, int data1, int tick, const char* comment, int unit, int number,
                       const char* special, int mask) {
        char line[512];
        std::snprintf(line, sizeof line, "@0,%d,%d,%d,0,0:0:0:%d,0:0:0:0,%s,*,%d,%d,%s", device, command, data1, tick,
                      comment, unit, number, special);
        char tail[128];
        std::snprintf(tail, sizeof tail, end, mask);
        return std::string(line) + tail;
    };
    show += "[2,Movie player,ABS,16,0,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r";
    show += cueLine(23, 6, 0, 0, "Load the demo movie into player 1", 0, 1, "[Quorla Media Library:$0$Movie player demo.mov]", 0);
    show += cueLine(64, 4, 0, 0, "Load the beep on audio channel 1", 0, 2, "[Quorla Media Library:$0$Beep 440Hz.aif]", 1);
    show += cueLine(23, 2, 0, 12, "Play movie player 1", 0, 3, "*", 0);
    show += cueLine(64, 2, 0, 12, "Play audio channel 1", 0, 4, "*", 1);
    show += "]\r\r";
    // List "3" follows clock source 200, "Movie 1 Time": its cue fires as movie player 1 passes
    // 00:00:02:00.
    show += "[3,Follows movie 1,ABS,16,200,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r";
    show += "@0,60,1,1,0,0:0:2:0,0:0:0:0,Test card inset on layer 4 at 2 s,*,3,1," + BlockText(inset) +
            ",0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r";
    show += "]\r\r";
    // One key patch: Q plays list 1 from its third cue, W stops it, E plays it on (internal device
    // cues: "Play At Cue", "Stop", "Play").
    const char* tail = ",0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    show += "=Key_Patches\r[1,Demo keys\r";
    show += std::string("@010,0,0,18,0,0,0:0:0:0,0:0:0:0,Play from cue 3,1,0,*,*,0,3,*") + (tail + 6) + "\r";
    show += std::string("@011,0,0,14,0,0,0:0:0:0,0:0:0:0,Stop the tour,1,0,*,*") + tail + "\r";
    show += std::string("@012,0,0,16,0,0,0:0:0:0,0:0:0:0,Play the tour,1,0,*,*") + tail + "\r";
    show += "]\r\r";
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (!out) return Report(path.filename().string(), "cannot be made");
    const bool ok = std::fwrite(show.data(), 1, show.size(), out) == show.size();
    if (std::fclose(out) != 0 || !ok) return Report(path.filename().string(), "cannot be written");
    std::printf("demo show: %s\n", path.filename().string().c_str());
    return true;
}

}  // namespace

// The audio channels' demo sound: "Beep 440Hz.aif", one second of a 440 Hz sine at half scale,
// 16-bit stereo at 44.1 kHz (the form the channels read straight from the file).
bool WriteBeepAIFF(const fs::path& path) {
    constexpr uint32_t kFrames = 44100;
    std::vector<uint8_t> f;
    auto u32 = [&](uint32_t v) { for (int i = 3; i >= 0; --i) f.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { f.push_back(uint8_t(v >> 8)); f.push_back(uint8_t(v)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(t[i])); };
    const uint32_t soundBytes = kFrames * 4;
    tag("FORM");
    u32(4 + 26 + 16 + soundBytes);
    tag("AIFF");
    tag("COMM");
    u32(18);
    u16(2);
    u32(kFrames);
    u16(16);
    // 44100 as an 80-bit extended number.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    f.insert(f.end(), rate, rate + 10);
    tag("SSND");
    u32(8 + soundBytes);
    u32(0);
    u32(0);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * 3.14159265358979323846 * 440.0 * i / 44100.0)));
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v));
    }
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (out == nullptr) return Report(path.string(), "cannot be written");
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    std::fclose(out);
    if (ok) std::printf("demo media: %s\n", path.filename().string().c_str());
    return ok ? true : Report(path.string(), "cannot be written");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR  (writes DIR/Media Library/001 Demo/)\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "Media Library" / "001 Demo";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Report(folder.string(), ec.message()) ? 0 : 1;
    bool ok = true;

    MovieWriterSettings counter;
    counter.width = 1920;
    counter.height = 1080;
    constexpr int kCounterFrames = 300;
    ok = MakeMovie(folder / "000 Counter 1080p.mov", counter, kCounterFrames,
                   [](Picture& p, int k) { DrawCounterFrame(p, k, kCounterFrames); }, NoSound) && ok;

    MovieWriterSettings rings;
    rings.codec = MovieVideoCodec::MotionJPEG;
    rings.width = 640;
    rings.height = 360;
    rings.quality = 8;
    ok = MakeMovie(folder / "001 Rings MJPEG.mov", rings, 75, [](Picture& p, int k) { DrawRingsFrame(p, k); }, NoSound) && ok;

    Picture card(1280, 720);
    DrawTestCard(card);
    std::string error;
    if (orv::platform::WriteStillImagePNG((folder / "002 Test card.png").string(), card.pixels.data(), card.rowBytes(),
                                          card.width, card.height, &error))
        std::printf("demo media: 002 Test card.png\n");
    else
        ok = Report("002 Test card.png", error);

    MovieWriterSettings tone;
    tone.width = 640;
    tone.height = 360;
    tone.audioRate = 48000;
    tone.audioChannels = 2;
    ok = MakeMovie(
             folder / "003 Tone 440Hz.mov", tone, 200, [&](Picture& p, int k) { DrawToneFrame(p, k, tone.fps); },
             [&](int k, std::vector<int16_t>* out) {
                 // A 440 Hz beep during the first fifth of every second.
                 const int perFrame = tone.audioRate / tone.fps;
                 out->assign(static_cast<size_t>(perFrame) * 2, 0);
                 for (int i = 0; i < perFrame; ++i) {
                     const long n = static_cast<long>(k) * perFrame + i;
                     if (n % tone.audioRate >= tone.audioRate / 5) continue;
                     const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * n / tone.audioRate));
                     (*out)[static_cast<size_t>(2 * i)] = v;
                     (*out)[static_cast<size_t>(2 * i + 1)] = v;
                 }
             }) && ok;
    MovieWriterSettings player;
    player.width = 320;
    player.height = 240;
    player.audioRate = 44100;
    player.audioChannels = 2;
    constexpr int kPlayerFrames = 250;
    fs::create_directories(fs::path(argv[1]) / "Quorla Media Library", ec);
    // Its sound track: a quiet 660 Hz tone (30 dB below full scale) under the beep of list 2.
    ok = MakeMovie(
             fs::path(argv[1]) / "Quorla Media Library" / "Movie player demo.mov", player, kPlayerFrames,
             [](Picture& p, int k) { DrawPlayerFrame(p, k, kPlayerFrames); },
             [&](int k, std::vector<int16_t>* out) {
                 const int perFrame = player.audioRate / player.fps;
                 out->assign(static_cast<size_t>(perFrame) * 2, 0);
                 for (int i = 0; i < perFrame; ++i) {
                     const long n = static_cast<long>(k) * perFrame + i;
                     const auto v = static_cast<int16_t>(1036 * std::sin(2 * M_PI * 660.0 * n / player.audioRate));
                     (*out)[static_cast<size_t>(2 * i)] = v;
                     (*out)[static_cast<size_t>(2 * i + 1)] = v;
                 }
             }) && ok;
    ok = WriteDemoShow(fs::path(argv[1]) / "Quorla Media Library" / "Demo.show") && ok;
    ok = WriteBeepAIFF(fs::path(argv[1]) / "Quorla Media Library" / "Beep 440Hz.aif") && ok;
    return ok ? 0 : 1;
}
