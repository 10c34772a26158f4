#include "devices/framework/services.h"

namespace orv {

namespace {

void Nothing() {}
void NoTime(ENCODED_SMPTE_FRAME*) {}
short NoList(LINKEDLIST*) { return 0; }
short NoSelection(short, short, long) { return 0; }
short NoEcho(DATAPACKET*, SERIALDEVICE*) { return 0; }
short NoWrite(short, DATAPACKET*) { return 0; }
short NoTcpWrite(short, DATAPACKET*) { return -1; }
short NoCount() { return 0; }
short NoType(short) { return -1; }
void NoText(short, char* text) {
    if (text) text[0] = 0;
}
long NoPortID(const char*) { return 0; }
short NoIndexForID(long) { return -1; }
bool NoName(long, char*, int) { return false; }
short NoIndexForName(const char*) { return -1; }
void NoCue(THE_SEQ_CUE*) {}
void NoBytes(PARSEMIDIIN*) {}
void NoPacket(DATAPACKET*, SERIALDEVICE*) {}

}  // namespace

ServiceSeam<SequencerServices> gSequencerServices(
    "Sequencer services (play bar, cue lists, show file)",
    SequencerServices{&Nothing, &NoTime, &NoTime, &Nothing, &NoList, &NoSelection, &Nothing});

ServiceSeam<MidiDeviceServices> gMidiDeviceServices("MIDI device services (time code output)",
                                                    MidiDeviceServices{&Nothing});

ServiceSeam<AVDeviceServices> gAVDeviceServices("AV device services (repeaters, serial input queue)",
                                                AVDeviceServices{&NoEcho, &Nothing});

ServiceSeam<PortTransportServices> gPortTransportServices(
    "Port transports (IP, MIDI and serial ports)",
    PortTransportServices{&NoTcpWrite, &NoCount, &NoType, &NoText, &NoWrite, &NoPortID, &NoIndexForID, &NoName,
                          &NoText, &NoWrite, &NoIndexForName, &NoText, &Nothing, &Nothing, &Nothing, &Nothing,
                          &Nothing, &Nothing, &Nothing});

ServiceSeam<CaptureServices> gCaptureServices("I/O capture monitor",
                                              CaptureServices{&NoCue, &NoBytes, &NoPacket, &Nothing, &Nothing});

}  // namespace orv
