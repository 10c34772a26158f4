// The start-up list of the movie codecs this machine can play, written to the start-up log.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/logs.h"
#include "engine/media_server_device.h"
#include "platform/media/media.h"

namespace orv {
namespace {

// Packs a four-character code with its first character in the highest byte, so "avc1" becomes
// 0x61766331. The char[5] parameter counts the closing null, so a literal of another length does
// not compile; shorter codes are padded with a space, as in "dvc ".
constexpr uint32_t FourCC(const char (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// The compressor types movie files carry that are worth asking about.
constexpr const char* kKnownVideoTypes[] = {"avc1", "hvc1", "jpeg", "mjpa", "mjpb", "apcn", "apch", "apcs",
                                            "apco", "ap4h", "icod", "Hap1", "Hap5", "HapY", "dvc ", "dv5p",
                                            "mp4v", "SVQ3", "rpza", "png ", "raw ", "2vuy", "v210"};

// Answers by actually creating a decoder for the type. The decoder is not kept and the error text
// is dropped, so a null result means no, whatever the reason.
bool HaveDecoder(uint32_t type) {
    std::string error;
    return platform::VideoDecoder::Create(type, {}, 16, 16, 1, &error) != nullptr;
}

// Run-time twin of FourCC for the names in kKnownVideoTypes, with the same byte order. It reads
// four characters without looking for the end, so a name must have at least four.
uint32_t TypeFromText(const char* s) {
    uint32_t type = 0;
    for (int i = 0; i < 4; ++i) type = (type << 8) | static_cast<uint8_t>(s[i]);
    return type;
}

}  // namespace

// The label is logged even when nothing can follow it, so the log has a heading for each kind
// asked about.
void FindQuicktimeComponent(const char* label, uint32_t type) {
    StartupLogDetail("%s\n", label);
    // Only decoders exist here (through the media layer); every other kind has no components.
    if (type != FourCC("imdc")) return;
    for (const char* name : kKnownVideoTypes) {
        if (HaveDecoder(TypeFromText(name))) StartupLogDetail("   '%s'\n", name);
    }
}

void PrintQuicktimeComponentsList() {
    StartupLogDetail("Have AIC :%s \n", HaveDecoder(FourCC("icod")) ? "YES" : "NO");
    StartupLogDetail("Have Prores :%s \n\n", HaveDecoder(FourCC("apcn")) ? "YES" : "NO");
    struct Kind {
        const char* label;
        uint32_t type;
    };
    // Only the "imdc" row leads to decoder probes; the others log their label alone.
    static constexpr Kind kinds[] = {
        {"Codecs decompress", FourCC("imdc")}, {"Codecs compress", FourCC("imco")},
        {"Movie import", FourCC("eat ")},      {"Media Handler", FourCC("mhlr")},
        {"Sound output", FourCC("sdev")},      {"Graphics Exporter", FourCC("grex")},
        {"Graphics Importer", FourCC("grip")}, {"Movie Controllers", FourCC("play")},
        {"Movie Export", FourCC("spit")},      {"Video Out", FourCC("vout")},
        {"Data Compressor", FourCC("dcom")},   {"Data decompressor", FourCC("ddec")},
        {"Video digitiser", FourCC("vdig")},   {"Sequence Grabber", FourCC("barg")},
        {"Clocks", FourCC("clok")},            {"Xml", FourCC("pars")},
        {"Tweens", FourCC("twen")},            {"File Preview", FourCC("pnot")},
    };
    for (const Kind& k : kinds) FindQuicktimeComponent(k.label, k.type);
    std::fflush(stdout);
}

}  // namespace orv
