// The Art-Net output mappings and broadcast flag in the settings file, and the texts that
// describe the nodes of the last poll.
#include <cstdio>
#include <cstring>

#include "control/artnet.h"
#include "core/prefs.h"
#include "devices/framework/settings.h"

namespace orv {

// FindModel takes the first row whose code matches, so a duplicate code further down would never
// be reached. The port counts choose how many numbers GetArtNetInfoStrings prints; a count outside
// 0 to 4 would leave that text unwritten. The size is fixed, so raise the 45 together with each
// added row.
const ONE_ARTNET_DEVICE theArtnetDevices[45] = {
    {0x0000, "ArtLic DMX Hub", 4, 4}, {0x0001, "ADB Netgate", 4, 4},   {0x0002, "MA DMXHub", 4, 4},
    {0x0003, "EtherLynx", 2, 4},      {0x0006, "Avo", 4, 4},           {0x0340, "Avo", 4, 4},
    {0x0341, "Avo", 4, 4},            {0x0342, "Avo", 4, 4},           {0x0010, "DownLynx", 0, 2},
    {0x0011, "UpLynx", 2, 0},         {0x0014, "Net-Lynx OP", 0, 2},   {0x0015, "Net-Lynx IP", 2, 0},
    {0x0030, "Fleenor", 4, 4},        {0x0031, "Fleenor", 4, 4},       {0x0230, "Fleenor", 4, 4},
    {0x0231, "Fleenor", 4, 4},        {0x0410, "Pathport", 4, 4},      {0x0411, "Pathport", 4, 4},
    {0x0412, "Pathport", 4, 4},       {0x0413, "Pathport", 4, 4},      {0x0070, "ADB", 4, 4},
    {0x0071, "ADB", 4, 4},            {0x0270, "ADB", 4, 4},           {0x0271, "ADB", 4, 4},
    {0x0072, "ADB", 4, 4},            {0x0090, "ELC", 4, 4},           {0x0091, "ELC", 4, 4},
    {0x0092, "ELC", 4, 4},            {0x04B0, "MA", 4, 4},            {0x04B1, "MA", 4, 4},
    {0x04B2, "MA", 4, 4},             {0x04B3, "MA", 4, 4},            {0x01D0, "Hippo", 4, 4},
    {0x0380, "Archaos", 4, 4},        {0x0180, "Martin", 4, 4},        {0x0190, "Entec-Datagate", 4, 4},
    {0x0320, "Luminex DMX 8", 4, 4},  {0x0321, "Luminex DMX 2", 4, 4}, {0x0360, "ECUE", 4, 4},
    {0x0361, "ECUE", 4, 4},           {0x0362, "ECUE", 4, 4},          {0x0A50, "Luminair", 4, 4},
    {kDotmuraArtNetOEM, "Dotmura", 4, 4}, {kOrvaneArtNetOEM, "Orvane", 4, 4}, {0x4242, "Chamsys", 4, 4},
};

// Indexed by byte 200 of a poll reply. StyleLabel checks against a literal 6, which must change
// along with the list.
const char* const NodeTypeStyle_s[6] = {"Node", "Server", "Media Server", "Router", "Backup", "Config"};

namespace {

// directAddress is unsigned in memory; it is stored as the same 32 bits.
void SetField(ONE_ARTNET_PORT_MAPPING& m, int i, int32_t v) {
    // These index numbers are a storage order: GetField, kMappingKeys and the nine words of the
    // old settings blocks all use the same one. Reordering the cases here alone would load values
    // into the wrong fields. Other indexes are ignored.
    switch (i) {
    case 0: m.onOff = v; break;
    case 1: m.flags = v; break;
    case 2: m.type = v; break;
    case 3: m.universe = v; break;
    case 4: m.directAddress = static_cast<uint32_t>(v); break;
    case 5: m.mergeFlags = v; break;
    case 6: m.mergeType = v; break;
    case 7: m.mergeAddress = v; break;
    case 8: m.mergeUniverse = v; break;
    default: break;
    }
}
int32_t GetField(const ONE_ARTNET_PORT_MAPPING& m, int i) {
    switch (i) {
    case 0: return m.onOff;
    case 1: return m.flags;
    case 2: return m.type;
    case 3: return m.universe;
    // The broadcast address 0xFFFFFFFF is therefore stored as -1, and SetField turns it back into
    // the same bits.
    case 4: return static_cast<int32_t>(m.directAddress);
    case 5: return m.mergeFlags;
    case 6: return m.mergeType;
    case 7: return m.mergeAddress;
    case 8: return m.mergeUniverse;
    default: return 0;
    }
}

// Position in this list is the field index given to SetField and GetField; the universe number is
// passed separately as the second key index.
constexpr const char* kMappingKeys[9] = {"Artnet/outputPortOnOff", "Artnet/outputPortFlags", "Artnet/outputPortType",
                                         "Artnet/outputUniverse",  "Artnet/directAddress",   "Artnet/mergeFlags",
                                         "Artnet/mergeType",       "Artnet/mergeAddress",    "Artnet/mergeUniverse"};

// Resets every field first, so the merge settings and flags become 0. Logical universe n then goes
// out switched on, as Art-Net, to universe n at the broadcast address.
void SetMappingDefaults(ONE_ARTNET_PORT_MAPPING& m, int n) {
    m = ONE_ARTNET_PORT_MAPPING{};
    m.onOff = 1;
    m.type = 1;
    m.universe = n;
    m.directAddress = kArtNetLimitedBroadcast;
}

// Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
// overflow a signed int. Bytes 00 00 01 2C give 300.
uint32_t BE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The array of 5 is four characters plus the terminator, so a tag of any other length fails to
// compile. "arNT" becomes 0x61724E54.
constexpr long FourCC(const char (&s)[5]) {
    return (static_cast<long>(s[0]) << 24) | (static_cast<long>(s[1]) << 16) | (static_cast<long>(s[2]) << 8) | s[3];
}

// Whether the broadcast flag key exists decides the source for everything: if found, only the
// keyed preferences are read, otherwise only the old blocks. SaveArtnetMappings writes that key,
// so the old blocks stop counting after a save.
void LoadArtnetMappings(ONE_ARTNET_PORT_MAPPING* maps) {
    uint8_t flag = GetUsingBroadcastArtnet();
    bool havePrefs = GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Artnet/UseBroadcastArtnet", 0, 1, &flag);
    if (havePrefs) SetUsingBroadcastArtnet(flag);
    for (int n = 0; n < kArtNetOutputUniverses; ++n) {
        // Defaults go in before either source is read, so a missing key or block leaves a usable
        // mapping.
        SetMappingDefaults(maps[n], n);
        if (!havePrefs) continue;
        for (int f = 0; f < 9; ++f) {
            int32_t v = 0;
            if (GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, kMappingKeys[f], 0, n, 4, &v)) SetField(maps[n], f, v);
        }
    }
    if (havePrefs) return;
    // Settings of older versions.
    for (int n = 0; n < kArtNetOutputUniverses; ++n) {
        SettingsBlock b = LoadSettingsResourceEndian(FourCC("pMap"), static_cast<short>(2000 + n), 0);
        // Only the first 36 of the 116 bytes are used, as nine big-endian words in SetField order.
        // A block of another size is skipped and that universe keeps its defaults.
        if (b && b->size() == 116) {
            for (int f = 0; f < 9; ++f) SetField(maps[n], f, static_cast<int32_t>(BE32(b->data() + 4 * f)));
        }
    }
    SettingsBlock b = LoadSettingsResourceEndian(FourCC("arNT"), 2000, 0);
    if (b && b->size() == 8) SetUsingBroadcastArtnet((*b)[0]);
}

void SaveArtnetMappings(const ONE_ARTNET_PORT_MAPPING* maps) {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Artnet/UseBroadcastArtnet", 0, GetUsingBroadcastArtnet());
    for (int n = 0; n < kArtNetOutputUniverses; ++n)
        for (int f = 0; f < 9; ++f)
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, kMappingKeys[f], 0, n, GetField(maps[n], f));
}

// Reads the code from bytes 20 (high) and 21 (low): 2B 50 gives 0x2B50, the "Orvane" row. The
// result points into the static table and must not be freed; it is null for an unlisted code.
const ONE_ARTNET_DEVICE* FindModel(const uint8_t* reply) {
    uint16_t oem = static_cast<uint16_t>((reply[20] << 8) | reply[21]);
    for (const auto& d : theArtnetDevices)
        if ((d.oem & 0xFFFF) == oem) return &d;
    return nullptr;
}

const char* StyleLabel(uint8_t style) { return style < 6 ? NodeTypeStyle_s[style] : "Unknown"; }

}  // namespace

// Message 1 loads the mappings, 2 and 5 save them, and others do nothing. The result is 0 in every
// case, so it does not tell whether anything was loaded or saved.
int16_t ArtnetDeviceMessages(short message) {
    ONE_ARTNET_PORT_MAPPING* maps = GetOutputPortMappings();
    if (!maps) return 0;
    if (message == 1) LoadArtnetMappings(maps);
    else if (message == 2 || message == 5) SaveArtnetMappings(maps);
    return 0;
}

// Any text pointer may be null to skip that text. The caller provides 64 bytes for reportText and
// 50 for each of the others; longer text is cut to fit. The reply must be a whole 240-byte packet,
// since fields are read at fixed offsets.
bool GetArtNetInfoStrings(const uint8_t* reply, char* nodeText, char* reportText, char* switchText, char* inputsText,
                          char* outputsText) {
    if (!reply) return false;
    const ONE_ARTNET_DEVICE* model = FindModel(reply);
    const uint8_t* ip = reply + 10;
    if (nodeText) {
        if (model) {
            std::snprintf(nodeText, 50, "%s - %d.%d.%d.%d", isThisMacArtnet(ip) ? "This Mac" : model->label, ip[0], ip[1],
                          ip[2], ip[3]);
        } else {
            long oem = (reply[20] << 8) | reply[21];
            std::snprintf(nodeText, 50, "%s %lx - %d.%d.%d.%d", StyleLabel(reply[200]), oem, ip[0], ip[1], ip[2], ip[3]);
        }
    }
    // Two bytes are joined into one decimal number, so 1 and 2 print as 258.
    if (switchText) std::snprintf(switchText, 50, "%d", (reply[18] << 8) | reply[19]);
    if (reportText) {
        // Copies 63 bytes and ends the text itself, because the received field may lack a
        // terminator.
        std::memcpy(reportText, reply + 108, 63);
        reportText[63] = 0;
    }
    // An unlisted model is shown with all four ports each way, the number of switch bytes a reply
    // holds per direction.
    int inputs = model ? model->inputs : 4, outputs = model ? model->outputs : 4;
    const uint8_t* in = reply + 186;
    const uint8_t* out = reply + 190;
    if (inputsText) {
        switch (inputs) {
        case 0: std::snprintf(inputsText, 50, "no inputs"); break;
        case 1: std::snprintf(inputsText, 50, "%d ", in[0]); break;
        case 2: std::snprintf(inputsText, 50, "%d    %d ", in[0], in[1]); break;
        case 3: std::snprintf(inputsText, 50, "%d    %d    %d", in[0], in[1], in[2]); break;
        case 4: std::snprintf(inputsText, 50, "%d    %d    %d    %d", in[0], in[1], in[2], in[3]); break;
        default: break;
        }
    }
    if (outputsText) {
        switch (outputs) {
        case 0: std::snprintf(outputsText, 50, "no outputs"); break;
        case 1: std::snprintf(outputsText, 50, "%d", out[0]); break;
        case 2: std::snprintf(outputsText, 50, "%d    %d ", out[0], out[1]); break;
        case 3: std::snprintf(outputsText, 50, "%d    %d    %d", out[0], out[1], out[2]); break;
        case 4: std::snprintf(outputsText, 50, "%d    %d    %d    %d", out[0], out[1], out[2], out[3]); break;
        default: break;
        }
    }
    return true;
}

// Finds the first port in the last poll's replies that carries the universe, in reply order and
// then port order. A nonzero input looks at input ports, zero at output ports. text may be null,
// otherwise needs 50 bytes, and is left untouched when the answer is false.
bool ArtnetPollIsInputOutputUniverseVisible(int16_t universe, int16_t input, char* text) {
    ARTNET_POLL_RESULTS results = GetCurrentPollReplyResults();
    for (int i = 0; i < results.count && i < kArtNetMaxPollReplies; ++i) {
        const uint8_t* r = results.replies[i];
        for (int port = 0; port < 4; ++port) {
            uint8_t types = r[174 + port];
            // The port type byte has separate bits for input (0x40) and output (0x80), so a port
            // with 0xC0 qualifies for either search.
            bool can = input ? (types & 0x40) : (types & 0x80);
            uint8_t sw = input ? r[186 + port] : r[190 + port];
            // The switch value is a single byte, so a universe below 0 or above 255 matches
            // nothing.
            if (!can || sw != universe) continue;
            if (text) {
                const ONE_ARTNET_DEVICE* model = FindModel(r);
                const uint8_t* ip = r + 10;
                // The own-address test comes first, so this machine is named as such even when its
                // code is not in the table.
                const char* name = isThisMacArtnet(ip) ? "This Mac" : model ? model->label : StyleLabel(r[200]);
                std::snprintf(text, 50, "%s - %d.%d.%d.%d - Port %d", name, ip[0], ip[1], ip[2], ip[3], port + 1);
            }
            return true;
        }
    }
    return false;
}

}  // namespace orv
