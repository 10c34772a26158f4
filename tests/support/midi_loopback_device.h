// A MIDI device for the loopback backend's tests: one entity with one destination ("In") and one
// source ("Out"), as a desk or control surface plugged in shows itself.
#pragma once

#include <string>

#include "platform/midi/midi.h"

namespace orvtest {

inline orv::platform::midi::MidiDeviceInfo LoopbackMidiDevice(const std::string& name, const std::string& model) {
    orv::platform::midi::MidiDeviceInfo d;
    d.name = name;
    d.manufacturer = "Maker";
    d.model = model;
    d.entities.resize(1);
    d.entities[0].destinations.push_back({0, "In", false});
    d.entities[0].sources.push_back({0, "Out", false});
    return d;
}

}  // namespace orvtest
