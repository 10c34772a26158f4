// Small generated movies for the movie tests: frame k is one solid, known colour, so a decoded
// frame names itself. Made with the ffmpeg command-line program from raw RGB frames.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Colours chosen so that any two of the first 60 frames differ by more than 40 in some channel.
inline Rgb FrameColour(int k) { return Rgb{(k * 37) % 200 + 30, (k * 91) % 200 + 30, (k * 53) % 200 + 30}; }

// The frame whose colour is nearest to (r, g, b), and how far it is (largest channel difference).
inline int NearestFrame(int r, int g, int b, int frames, int* distance = nullptr) {
    int best = -1, bestD = 1 << 30;
    for (int k = 0; k < frames; ++k) {
        const Rgb c = FrameColour(k);
        const int d = std::max({std::abs(c.r - r), std::abs(c.g - g), std::abs(c.b - b)});
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    if (distance) *distance = bestD;
    return best;
}

struct MovieSpec {
    std::string codec = "mjpeg";  // mjpeg, mjpeg422 (4:2:2 chroma), prores, h264, png, yuvs
    int frames = 30;
    int width = 64, height = 48;
    int fps = 30;
    bool variableRate = false;     // frames 0..9 last two ticks, the rest one (time scale = fps)
    bool timecode = false;         // a timecode track starting at 01:00:00:00
    bool secondVideo = false;      // a second video track whose frame k has colour k + 7
    bool audio = false;            // an interleaved silent sound track
    int toneHz = 0;                // with audio: a sine tone of this frequency instead of silence
    int audioRate = 48000;         // with audio: its sample rate
    int audioChannels = 1;         // with audio: 1 or 2
    std::string audioCodec = "pcm_s16le";
    int colourOffset = 0;          // frame k gets colour k + colourOffset
};

inline std::vector<std::string> CodecArgs(const std::string& codec) {
    if (codec == "h264") return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10", "-bf", "2", "-crf", "8"};
    if (codec == "prores") return {"-c:v", "prores_ks", "-profile:v", "2"};
    if (codec == "png") return {"-c:v", "png"};
    if (codec == "mjpeg422") return {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p"};
    if (codec == "yuvs") return {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"};  // uncompressed Y U Y V
    return {"-c:v", "mjpeg", "-q:v", "2"};
}

inline void WriteRawFrames(const std::filesystem::path& p, const MovieSpec& s, int offset) {
    std::ofstream out(p, std::ios::binary);
    std::vector<char> frame(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3);
    for (int k = 0; k < s.frames; ++k) {
        const Rgb c = FrameColour(k + offset);
        for (size_t i = 0; i < frame.size(); i += 3) {
            frame[i] = static_cast<char>(c.r);
            frame[i + 1] = static_cast<char>(c.g);
            frame[i + 2] = static_cast<char>(c.b);
        }
        out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
    }
}

// Writes the movie to `out`; false (with ffmpeg's output) when it could not be made.
inline bool MakeTestMovie(const std::filesystem::path& out, const MovieSpec& s, std::string* log = nullptr) {
    const std::filesystem::path raw = out.string() + ".rgb", raw2 = out.string() + ".2.rgb";
    WriteRawFrames(raw, s, s.colourOffset);
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                  "-s", size, "-r", std::to_string(s.fps), "-i", raw.string()};
    if (s.secondVideo) {
        WriteRawFrames(raw2, s, s.colourOffset + 7);
        for (const char* x : {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s"}) a.push_back(x);
        a.push_back(size);
        a.push_back("-r");
        a.push_back(std::to_string(s.fps));
        a.push_back("-i");
        a.push_back(raw2.string());
    }
    if (s.audio) {
        const std::string rate = std::to_string(s.audioRate);
        std::string source = s.toneHz > 0 ? "sine=frequency=" + std::to_string(s.toneHz) + ":sample_rate=" + rate
                                          : "anullsrc=r=" + rate + ":cl=mono";
        if (s.audioChannels == 2) source += ",pan=stereo|c0=c0|c1=c0";  // the same in both channels
        for (const char* x : {"-f", "lavfi", "-i"}) a.push_back(x);
        a.push_back(source);
    }
    a.push_back("-map");
    a.push_back("0:v");
    if (s.secondVideo) {
        a.push_back("-map");
        a.push_back("1:v");
    }
    if (s.audio) {
        a.push_back("-map");
        a.push_back(s.secondVideo ? "2:a" : "1:a");
        a.push_back("-shortest");
        a.push_back("-c:a");
        a.push_back(s.audioCodec);
    }
    for (auto& x : CodecArgs(s.codec)) a.push_back(x);
    if (s.variableRate) {
        for (const char* x : {"-vf", "setpts='if(lt(N,10),N*2,N+10)/TB/30'", "-fps_mode", "passthrough"}) a.push_back(x);
    }
    a.push_back("-video_track_timescale");
    a.push_back(std::to_string(s.fps));
    if (s.timecode) {
        a.push_back("-timecode");
        a.push_back("01:00:00:00");
    }
    a.push_back("-f");
    a.push_back("mov");
    a.push_back(out.string());
    std::string output;
    const int rc = RunProgram(a, 120, &output);
    std::filesystem::remove(raw);
    std::filesystem::remove(raw2);
    if (log) *log = output;
    return rc == 0 && std::filesystem::exists(out);
}

}  // namespace orvtest
