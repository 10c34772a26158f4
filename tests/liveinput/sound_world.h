// The sound input's test world: a fresh settings folder, the program's registration of the live
// inputs, the sound-input panel kind declared and started as the start-up does, and WAV files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/prefs.h"
#include "core/seam.h"
#include "layers/geometry_fx.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "liveinput/register.h"
#include "liveinput/sound_device.h"
#include "liveinput/sound_input.h"
#include "shell/startup.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace orvtest {

// Writes a 32-bit float WAV of `frames` frames; sample(frame, channel) gives each value.
inline void WriteFloatWav(const std::filesystem::path& path, int rate, int channels, int frames,
                          const std::function<float(int, int)>& sample) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t data = static_cast<uint32_t>(frames) * static_cast<uint32_t>(channels) * 4;
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 4));
    u16(static_cast<uint16_t>(channels * 4));
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(data);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const float v = sample(i, c);
            std::fwrite(&v, 4, 1, f);
        }
    std::fclose(f);
}

class SoundWorld {
public:
    SoundWorld() {
        UseFreshSettingsFolder(dir_.path() / "app");
        orv::ResetSoundInputForTest();
        orv::ResetSoundDeviceForTest();
        orv::ResetControlPanelRegistry();
        orv::InitDeviceList();
        orv::RegisterLiveInput();
    }
    ~SoundWorld() {
        orv::ResetSoundInputForTest();
        orv::ResetSoundDeviceForTest();
        orv::ResetDeviceListForTests();
        orv::ResetControlPanelRegistry();
        orv::PanelKinds().Clear();
        orv::GeometryDrawRows().Clear();
        orv::ResetAllSeams();
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders("");
    }
    // Declares the panel kind through the program's registration and starts it as the start-up
    // does (the kind is enabled by default).
    void StartPanel() {
        const auto* row = orv::PanelKinds().Find(orv::kPanelAudioInput);
        ASSERT_NE(row, nullptr);
        row->make();
        orv::LoadControlPanelEnablePrefs();
        orv::InitOrvaneIIIAudioInputDevice();
    }
    std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }
    void UseFile(const std::filesystem::path& path, int bufferFrames = 512) {
        orv::platform::audio::AudioInputSource s;
        s.kind = orv::platform::audio::AudioInputKind::File;
        s.path = path.string();
        s.manualClock = true;
        s.bufferFrames = bufferFrames;
        orv::SetSoundInputSource(s);
    }
    void UseNoInput() {
        orv::platform::audio::AudioInputSource s;
        s.kind = orv::platform::audio::AudioInputKind::None;
        orv::SetSoundInputSource(s);
    }

private:
    TempDir dir_;
};

}  // namespace orvtest
