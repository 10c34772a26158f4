// The SMPTE audio reader device as the program starts it: its DMX offset personalities through
// the control inputs' registry, its options menu, its panel texts and its web panel.
#include "devices/midi/smpte_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/dmx_registry.h"
#include "control/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/register.h"
#include "liveinput/sound_input.h"
#include "liveinput/sound_tab.h"
#include "support/ltc_signal.h"
#include "remote/register.h"
#include "shell/startup.h"

using namespace orv;

namespace {

// Starts one SMPTE reader with its two channels, left as 0 and right as 1, along with the control
// inputs and the web side that the tests use.
class SMPTEReader : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        RegisterControl();
        RegisterRemote();
        // The input registry and the decoders are emptied before the reader starts, so entries or
        // offsets from another test cannot change the counts and values checked here.
        ResetDMXInputRegistryForTest();
        ResetSMPTEDecodersForTests();
        InitDeviceList();
        PanelKinds().Clear();
        RegisterMidiDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelSMPTEAudioIn);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kSMPTEReaderPanelKind, 1), 1);
        InitSMPTETrigger();
        ASSERT_TRUE(GetIsSMPTEControlPanelActive());
    }
    void TearDown() override {
        ResetSMPTEDecodersForTests();
        ResetDMXInputRegistryForTest();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
};

}  // namespace

// A desk level sets an offset by key: 200 and 201 give the hours for left and right, 204 and 205
// the frames. Frame levels are centred on 128, so 129 gives +1 and 1 gives -127, while level 0
// changes nothing. Hours are taken directly and held to 31.
TEST_F(SMPTEReader, DeskLevelsSetHourAndFrameOffsets) {
    int personalities = 0;
    for (const auto& e : GetDMXInputRegistry()) personalities += (e.key >= 200 && e.key <= 205 && e.ownerDeviceType == 48) ? 1 : 0;
    EXPECT_EQ(personalities, 4);

    // The right channel starts with minutes and seconds set, so the checks at the end can show
    // that an hour level replaces only the hours.
    SetSMPTEZeroTime(1, ENCODED_SMPTE_FRAME{2, 3, 4, 0});
    uint8_t data[512] = {};
    // The rows run in order on the same decoders, and the expected values carry over. Row two
    // needs the +1 from row one, and the hour row for the right channel still expects the -127 set
    // before it.
    struct Row {
        const char* what;
        uint32_t key;
        uint8_t level;
        int16_t channel;
        int32_t frameOffset;  // expected afterwards
        int16_t hours;        // expected zero-time hours afterwards
    } rows[] = {
        {"frame L 129", 204, 129, 0, 1, 0},
        {"frame L 0 leaves it", 204, 0, 0, 1, 0},
        {"frame L 128 is no offset", 204, 128, 0, 0, 0},
        {"frame R 1", 205, 1, 1, -127, 2},
        {"hour R 200 clamps to 31", 201, 200, 1, -127, 31},
        {"hour L 5", 200, 5, 0, 0, 5},
    };
    for (const Row& r : rows) {
        // The level is written at index 10, the same number that is passed to the call below.
        data[10] = r.level;
        DMXInputDeviceDoInputData(r.key, 48, 0, 10, data);
        EXPECT_EQ(GetSMPTEGlobalFrameOffset(r.channel), r.frameOffset) << r.what;
        EXPECT_EQ(GetSMPTEZeroTime(r.channel).hours, r.hours) << r.what;
    }
    // The hour offset keeps the rest of the zero time.
    EXPECT_EQ(GetSMPTEZeroTime(1).mins, 3);
    EXPECT_EQ(GetSMPTEZeroTime(1).secs, 4);
}

TEST_F(SMPTEReader, OptionsMenuChoices) {
    // Finds an item by its text and returns its menu number, which counts from 1. A text that is
    // not in the menu gives 0.
    auto itemOf = [](const char* text) {
        const std::vector<SMPTE_OPTION_ITEM> items = SMPTEOptionItems(0);
        for (size_t i = 0; i < items.size(); ++i)
            if (std::string(items[i].text) == text) return static_cast<short>(i + 1);
        return short{0};
    };
    auto marked = [](int16_t n, const char* text) {
        for (const SMPTE_OPTION_ITEM& i : SMPTEOptionItems(n))
            if (std::string(i.text) == text) return i.marked;
        return false;
    };
    ApplySMPTEOption(0, itemOf("Slop Low - 3 frames"));
    // The choice called "3 frames" is stored as 4, so the number in the menu text is not the
    // stored value.
    EXPECT_EQ(GetSMPTEPlaySlopTime(0), 4);
    EXPECT_STREQ(GetSMPTESlopAutoInit()[1].key, "3 frames");
    EXPECT_EQ(GetSMPTESlopAutoInit()[1].value, 4);
    EXPECT_TRUE(marked(0, "Slop Low - 3 frames"));
    EXPECT_FALSE(marked(0, "Slop Off"));
    EXPECT_TRUE(marked(1, "Slop Off")) << "the channels keep their own settings";

    ApplySMPTEOption(0, itemOf("Disable smpte Looping outside Movie length"));
    // The getter answers true once looping has been disabled, the opposite of what its name
    // suggests. A caller that reads it as "looping is on" would get it backwards.
    EXPECT_TRUE(GetSMPTEPlayLooping(0));
    ApplySMPTEOption(0, itemOf("Enable smpte Looping outside Movie length"));
    EXPECT_FALSE(GetSMPTEPlayLooping(0));
    ApplySMPTEOption(0, itemOf("Enable smpte Play speed"));
    EXPECT_TRUE(GetSMPTEPlaySpeedEnable(0));
    ApplySMPTEOption(0, itemOf("adjust speedup 30-29.97  video layer"));
    EXPECT_EQ(GetSMPTEPlaySpeedAdjustValue(0), 2);
    // The factor is 30 / 29.97, about 1.001001.
    EXPECT_FLOAT_EQ(GetSMPTEPlaySpeedAdjust(0), 1.001001f);
    // Disabling looping and enabling it again has left no flag behind, so the 2 that remains comes
    // from enabling the play speed.
    EXPECT_EQ(GetSMPTELockFlags(0), 2);
    // Separators and items past the end change nothing.
    ApplySMPTEOption(0, 4);
    ApplySMPTEOption(0, 99);
    EXPECT_EQ(GetSMPTEPlaySlopTime(0), 4);
    EXPECT_EQ(GetSMPTELockFlags(0), 2);
}

// The second argument tells whether the sound input runs, and it decides first: without input the
// decode switch does not matter. With input the text is "Decode OFF", an error or the time.
TEST_F(SMPTEReader, PanelTexts) {
    EXPECT_EQ(SMPTEPanelTimeText(0, false), "Orv Sound Input Off");
    SetSMPTEOnOff(true);
    EXPECT_EQ(SMPTEPanelTimeText(0, false), "Orv Sound Input Off") << "whatever the decode switch says";
    EXPECT_TRUE(SetSMPTEOnOff(false)) << "answers the previous value";
    EXPECT_EQ(SMPTEPanelTimeText(0, true), "Decode OFF");
    SetSMPTEOnOff(true);

    // A buffer at a rate the decoder cannot read: the panel says so.
    ONE_AUDIO_INPUT_DEVICE device;
    device.inputFormat.sampleRate = 96000;
    // 64 frames of two interleaved channels. The buffer size below is given in bytes, so 128
    // floats make 512.
    std::vector<float> samples(2 * 64, 0.0f);
    SOUND_BUFFER_LIST list;
    list.count = 1;
    list.buffers[0] = SOUND_BUFFER{2, static_cast<uint32_t>(samples.size() * sizeof(float)), samples.data()};
    SMPTEAudioIn(&device, &list);
    EXPECT_EQ(SMPTEPanelTimeText(1, true), "Err-96.0kHz - 2ch");
    // The same buffer at a readable rate clears the error, so the error lasts only until the next
    // good buffer. Silence carries no time code, so the time stays at zero.
    device.inputFormat.sampleRate = 48000;
    SMPTEAudioIn(&device, &list);
    EXPECT_EQ(SMPTEPanelTimeText(0, true), "00:00:00:00");
    // Switching the input time on adds " +" to the panel's text.
    ToggleSMPTEShowInputTime(0);
    EXPECT_EQ(SMPTEPanelTimeText(0, true), "00:00:00:00 +");

    // The editor's zero time keeps its hours within 0..31.
    SetSMPTEPanelZeroTime(1, ENCODED_SMPTE_FRAME{40, 1, 2, 3});
    EXPECT_EQ(SMPTEPanelZeroText(1), "31:01:02:03");
    EXPECT_EQ(SMPTEPanelRateText(1), "25");

    // A zero-time cue of the L channel changes only L.
    THE_SEQ_CUE cue{};
    cue.DeviceType = 48;
    cue.Command = 2;
    cue.CueEnd = ENCODED_SMPTE_FRAME{1, 0, 0, 0};
    ProcessSequencerOutput(&cue);
    EXPECT_EQ(GetSMPTEZeroTime(0).hours, 1);
    EXPECT_EQ(GetSMPTEZeroTime(1).hours, 31);
}

// Drives the reader through the sound tab's own calls, with generated time code in place of a real
// input. It then checks that the tab's controls change the same decoder settings that the reader's
// functions return.
TEST_F(SMPTEReader, TheInputsWindowSoundTabReadsTheReader) {
    EXPECT_STREQ(SoundTimecodeTitle(), "SMPTE Audio Timecode");
    LiveInputSound().SetSMPTEOnOff(true);
    ASSERT_TRUE(LiveInputSound().GetIsSMPTEOn());
    // 25 fps LTC at 48 kHz, as the sound input hands it over: 480-frame buffers.
    ONE_AUDIO_INPUT_DEVICE device;
    device.inputFormat.sampleRate = 48000;
    // Cuts the signal into mono buffers of 480 frames, and a rest shorter than that is not sent.
    // Both signals here divide evenly: at 1920 samples a frame, 130 frames give 520 buffers.
    auto feed = [&](const std::vector<float>& signal) {
        for (size_t at = 0; at + 480 <= signal.size(); at += 480) {
            SOUND_BUFFER_LIST list;
            list.count = 1;
            list.buffers[0] = SOUND_BUFFER{1, 480 * sizeof(float), signal.data() + at};
            SMPTEAudioIn(&device, &list);
        }
    };
    feed(orvtest::LtcSignal(48000, 25, 1, 2, 3, 0, 130));  // past the first frames' lengths
    const SOUND_TIMECODE_TEXTS first = SoundTimecodeTexts(0);
    EXPECT_EQ(first.rate, "25fps OK");
    EXPECT_EQ(first.measured, "22.9688") << "44100 over 1920 samples a frame";
    // The signal starts at 01:02:03 and lasts 5.2 seconds, so the last time read lies between 3
    // and 9 seconds. Comparing only the beginning avoids depending on the exact last frame.
    EXPECT_EQ(first.time.rfind("01:02:0", 0), 0u) << first.time;
    feed(orvtest::LtcSignal(48000, 25, 1, 2, 20, 0, 30));
    const SOUND_TIMECODE_TEXTS later = SoundTimecodeTexts(0);
    EXPECT_NE(later.time, first.time) << "the time runs";
    EXPECT_EQ(later.time.rfind("01:02:2", 0), 0u) << later.time;

    // The tab's controls: the time shown, the zero time (hours held to 31), a menu setting.
    SMPTE_CHANNEL_VIEW view;
    ASSERT_TRUE(LiveInputSound().GetSMPTEChannelView(0, &view));
    // The click switches between two states, so the state before it has to be read first.
    const bool shown = view.showInputTime;
    HUDClickSoundInput(nullptr, 0, nullptr, kClickSMPTEInOffset, 0, 0, nullptr);
    LiveInputSound().GetSMPTEChannelView(0, &view);
    EXPECT_NE(view.showInputTime, shown);
    SoundTabSetZeroTime(0, ENCODED_SMPTE_FRAME{40, 1, 2, 3});
    EXPECT_EQ(GetSMPTEZeroTime(0).hours, 31);
    EXPECT_EQ(SoundTimecodeTexts(0).zero.rfind("Offset zero   31:01:02:03", 0), 0u);
    // The arguments are the menu, the channel and the value: 10 arrives as the slop time of
    // channel 1.
    LiveInputSound().SetSMPTEMenuValue(0, 1, 10);
    EXPECT_EQ(GetSMPTEPlaySlopTime(1), 10);
    EXPECT_EQ(LiveInputSound().GetSMPTEMenuRows(3).size(), 2u);
    HUDClickSoundInput(nullptr, 0, nullptr, kClickSMPTEOnOff, 0, 0, nullptr);
    EXPECT_FALSE(GetIsSMPTEOn()) << "the switch's stored value";
}

// Writes the web panel twice into a memory stream and searches the page for the counter, the
// channel headings and the zero time.
TEST_F(SMPTEReader, WebPanelShowsBothChannels) {
    SetSMPTEZeroTime(0, ENCODED_SMPTE_FRAME{1, 2, 3, 60});  // half a second: frame 12 at 25 fps
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    DEVICE_MESSAGE_ARGS args;
    args.unit = 0;
    args.stream = f;
    SendDeviceMessage(48, kDeviceMsgWebPanel, &args);
    SendDeviceMessage(48, kDeviceMsgWebPanel, &args);
    // The text and its size are only reliable once the stream has been closed or flushed, so they
    // are read after this. The buffer then belongs to the test, which frees it.
    std::fclose(f);
    const std::string page(text, size);
    std::free(text);
    // Expects the first page to carry 1000 and the second 1001, so the count must be at its start
    // when this test begins.
    EXPECT_NE(page.find("1 1000"), std::string::npos) << page;
    EXPECT_NE(page.find("1 1001"), std::string::npos) << "one more per page";
    const size_t left = page.find("<p>Left</p>"), right = page.find("<p>Right</p>");
    ASSERT_NE(left, std::string::npos) << page;
    ASSERT_NE(right, std::string::npos) << page;
    // Together with the next check this places the time between the two headings, in the left
    // channel's part. If the time were absent, npos would pass this comparison but fail the next.
    EXPECT_LT(left, page.find("01:02:03:12")) << "the zero time in frames, like the times beside it";
    EXPECT_LT(page.find("01:02:03:12"), right);
    EXPECT_NE(page.find("text1_inline"), std::string::npos) << page;
}

// The channels' settings are keyed by the instance; the unindexed keys of earlier settings files
// are read when the indexed ones are missing and go at the next save, so they are read once.
TEST_F(SMPTEReader, ChannelSettingsAreIndexedAndOlderKeysAreReadOnce) {
    struct Key {
        const char* key;
        int32_t value;
    } older[] = {{"SMPTEAudioL/lockFlags", 8}, {"SMPTEAudioL/slopTime", 10}, {"SMPTEAudioR/playSpeedAdjust", 2},
                 {"SMPTEAudioR/showInputTime", 1}, {"SMPTEAudioL/zeroTime/hours", 3}, {"SMPTEAudioR/zeroTime/mins", 20}};
    for (const Key& k : older) SaveIntegerPreferences(kPrefsSettings, k.key, k.value);
    // An indexed key wins over its older form.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudioL/slopTime", 0, 100);
    SendDeviceMessage(kSMPTEReaderDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_TRUE(GetSMPTEPlayLooping(0)) << "lock flags 8: no looping";
    EXPECT_EQ(GetSMPTEPlaySlopTime(0), 100);
    EXPECT_EQ(GetSMPTEPlaySpeedAdjustValue(1), 2);
    EXPECT_EQ(GetSMPTEDecoder(1)->showInputTime.load(), 1);
    // Only the hours were stored for this channel. Each part of the zero time has its own key, and
    // the parts without one keep their value of 0.
    EXPECT_EQ(GetSMPTEZeroTime(0), (ENCODED_SMPTE_FRAME{3, 0, 0, 0}));
    EXPECT_EQ(GetSMPTEZeroTime(1), (ENCODED_SMPTE_FRAME{0, 20, 0, 0}));

    // Changed between loading and saving, so the 4 read back below proves that the save writes the
    // present value and not the one that was loaded.
    SetSMPTEPlaySlopTime(0, 4);
    SendDeviceMessage(kSMPTEReaderDevice, kDeviceMsgSaveSettings, nullptr);
    int32_t value = 0;
    for (const Key& k : older) {
        EXPECT_FALSE(GetIntegerPreferences(kPrefsSettings, k.key, &value)) << k.key << " is gone";
        EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, k.key, 0, 4, &value)) << k.key;
    }
    ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudioL/slopTime", 0, 4, &value));
    EXPECT_EQ(value, 4);
    ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudioR/zeroTime/mins", 0, 4, &value));
    EXPECT_EQ(value, 20);

    // A key missing from both forms leaves its field as it is.
    SetSMPTEPlaySpeedAdjustValue(0, 3);
    RemoveSavePreferences(kPrefsSettings, "SMPTEAudioL/playSpeedAdjust/0");
    SendDeviceMessage(kSMPTEReaderDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetSMPTEPlaySpeedAdjustValue(0), 3);
    EXPECT_EQ(GetSMPTEPlaySlopTime(0), 4);
}
