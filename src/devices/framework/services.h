// What the device framework calls in the subsystems above it, one seam each (see shell/seam.h).
// Each subsystem installs its table when it registers at start-up; until then the defaults
// below do nothing (and the start-up log says so once).
#pragma once

#include "devices/framework/timecode.h"
#include "shell/seam.h"

namespace orv {

struct THE_SEQ_CUE;
struct DATAPACKET;
struct SERIALDEVICE;
struct PARSEMIDIIN;
struct LINKEDLIST;

// Cue lists, tracks and show files.
struct SequencerServices {
    void (*PlayBarTick)();                           // every third real-time tick
    void (*GetRealRecordTime)(ENCODED_SMPTE_FRAME*); // the current cue list's time; unchanged when none
    void (*GetAbsoluteTime)(ENCODED_SMPTE_FRAME*);   // the play bar's absolute clock
    void (*InitInternalDevice)();                    // registers devices 0 and 88
    short (*RegisterLoadSaveDataList)(LINKEDLIST*);  // appends a show-file section
    // Changes every selected cue of the current cue list of `device` (message 4 Command,
    // 8 Data1, 16 Data2); answers how many changed.
    short (*SearchAllSelectedCuesCurrentSeq)(short message, short device, long value);
    void (*TSMenuCreate)();                          // play-bar clock and clock-source menu
};
extern ServiceSeam<SequencerServices> gSequencerServices;

// MIDI, MSC and timecode devices.
struct MidiDeviceServices {
    void (*MTCOutputRealTime)();  // every real-time tick
};
extern ServiceSeam<MidiDeviceServices> gMidiDeviceServices;

// Serial, network and AV control devices.
struct AVDeviceServices {
    short (*BrixRepeaterOutputEcho)(DATAPACKET*, SERIALDEVICE* written);
    void (*InitSerialInBuffers)();
};
extern ServiceSeam<AVDeviceServices> gAVDeviceServices;

// The port transports: IP ports, MIDI endpoints and serial ports. Index arguments are the
// port index within the kind's table.
struct PortTransportServices {
    short (*tcpSocketsIPWrite)(short index, DATAPACKET*);  // 0 when written
    short (*getTCPIPSerialPortCount)();
    short (*getTCPIPSerialPortType)(short index);           // 0 TCP client, 1 UDP, 2 TCP server, 3 HTTP
    void (*getSocketsTCPIPPortName)(short index, char* text);
    short (*WriteOSXMidi)(short index, DATAPACKET*);        // non-zero when written
    long (*FindMidiPortIDFromPartialName)(const char* part);
    short (*CheckForOSXMidiUniqueOutputID)(long uniqueID);  // index, or -1
    bool (*GetMidiEndpointName)(long uniqueID, char* text, int size);
    void (*getOSXMidiDevicesIndexed)(short index, char* text);
    short (*SerialPortOSXWrite)(short index, DATAPACKET*);  // non-zero when written
    short (*CheckForOSXSerialPortName)(const char* name);   // index, or -1
    void (*getOSXSerialPortParameters)(short index, char* text);
    void (*SetupOSXSerialPorts)();
    void (*InitOSXCoreMidi)();
    void (*ShutDownOSXSerialPorts)();
    void (*CheckOSXSerialPortInputs)();
    void (*LoadSocketTCPIPPrefs)();
    void (*InitialiseSocketsIPPorts)();
    void (*ShutdownSocketsTCPIP)();
};
extern ServiceSeam<PortTransportServices> gPortTransportServices;

// The I/O capture monitor.
struct CaptureServices {
    void (*CaptureSequencerOutput)(THE_SEQ_CUE*);
    void (*CaptureSerialBytesIn)(PARSEMIDIIN*);
    void (*CaptureOutputPacket)(DATAPACKET*, SERIALDEVICE*);
    void (*InitCaptureDevice)();
    void (*MakeCaptureControlWindow)();
};
extern ServiceSeam<CaptureServices> gCaptureServices;

}  // namespace orv
