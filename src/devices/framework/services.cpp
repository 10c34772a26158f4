/*
 * Holds the one instance of each seam table and hands it out by reference, so an entry filled
 * through an accessor is seen by every later caller. The accessors take no lock, and other files'
 * static initialisers must not count on the tables being constructed yet.
 */
#include "devices/framework/services.h"

namespace orv {

namespace {

SequencerServicesSeam gSequencerServices;
MidiDeviceServicesSeam gMidiDeviceServices;
AVDeviceServicesSeam gAVDeviceServices;
CaptureServicesSeam gCaptureServices;
DeviceMenusSeam gDeviceMenus;
DeviceWebPanelsSeam gDeviceWebPanels;
DeviceNetworkStatusSeam gDeviceNetworkStatus;

}  // namespace

SequencerServicesSeam& SequencerServices() { return gSequencerServices; }
MidiDeviceServicesSeam& MidiDeviceServices() { return gMidiDeviceServices; }
AVDeviceServicesSeam& AVDeviceServices() { return gAVDeviceServices; }
CaptureServicesSeam& CaptureServices() { return gCaptureServices; }
DeviceMenusSeam& DeviceMenus() { return gDeviceMenus; }
DeviceWebPanelsSeam& DeviceWebPanels() { return gDeviceWebPanels; }
DeviceNetworkStatusSeam& DeviceNetworkStatus() { return gDeviceNetworkStatus; }

}  // namespace orv
