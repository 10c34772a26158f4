// The machine's Art-Net node: one protocol engine (artnet_node.h) on UDP port 6454, with its
// receive task, the poll clock and the routed output universes, and the settings of the node.
//
// Network settings (preference file 20, dotted IPv4 texts; every one passes the network policy):
//   "Artnet/bindAddress"      local address of the socket (default all interfaces)
//   "Artnet/broadcastAddress" where broadcast replies and broadcast-routed universes go
//                             (default 255.255.255.255)
//   "Artnet/pollAddress"      where polls go (default the broadcast address)
//   "Artnet/nodeAddress"      this machine's address in its poll replies (default: pixel
//                             mapping's network check, else the bind address, else the
//                             primary interface's address)
#pragma once

#include <cstddef>
#include <cstdint>

#include "control/artnet_node.h"
#include "core/attrkeys.h"

namespace orv {

// Start-up. The node runs when its settings say so ("Artnet/enable" in file 20: 1 on, 0 off)
// and, without that setting, when a device that uses it has asked for it (InitialiseArtNet).
// The render task opens the port as it starts and the devices again as their settings load.
int32_t InitialiseArtNet();
bool GetArtNetEnabled();
// 1 on, 0 off, -1 not set (the devices decide).
int32_t GetArtNetEnableSetting();
int32_t ArtNetStartupRemotePorts(unsigned char unused = 0);
// Stops the receive task and closes the socket (shut-down and tests).
void ShutdownArtNet();
// A device that asked for the node is done with it: the node stops unless its settings keep it on.
void ReleaseArtNetForDevice();

// Configuration.
int32_t SetTZOutputMode(long operation, long value);
const PREFS_ATTRIBUTE_KEY_VALUE* GetTZDMXOutputModeKeysAutoInit(unsigned long selector, unsigned long* count);
uint8_t ToggleUsingBroadcastArtnet();
uint8_t GetUsingBroadcastArtnet();
void SetUsingBroadcastArtnet(uint8_t on);

// Polling (render task).
bool ArtNetPollDevices();
// The render task's Art-Net output step after its poll: polls the devices again (answering the
// poll's result).
bool SendOIBOutputToArtNet10();
void SetArtNetPollNow();
int16_t ArtNetSendPoll(int16_t unused = 0);
int16_t ArtNetSendPollReply(int16_t unicast, const InetAddress& sender);
ARTNET_POLL_RESULTS GetCurrentPollReplyResults();
bool isThisMacArtnet(const uint8_t* address);

// Input.
bool GetArtNetUniverseInputData(int16_t universe, uint8_t** data);
bool GetArtNetUniverseInfo(int16_t universe, int32_t* packets, InetAddress* sender, int16_t* physical);
bool GetHaveArtNetInputUniverse(int16_t universe);
bool GetArtNetUniverseData(int16_t universe, uint8_t** data);
bool GetHasArtNetDMXChannelChanged(int16_t universe, int16_t channel);
// The same for a reader outside the render task (the web server): a copy of the universe's data
// and of which channels changed; false when the universe has received nothing.
bool GetArtNetUniverseDataCopy(int16_t universe, uint8_t* data512, uint8_t* changed512);
uint32_t GetGlobalArtnetActivity();
// Makes the received universes visible to the render task's readers (once per frame).
void LatchArtNetInput();

// Output.
int32_t SendOneRoutedOutputUniverse(int16_t logicalUniverse, const uint8_t* data, long length);
int16_t ArtNetSendOneUniverse(uint32_t destination, int16_t universe, const uint8_t* data, unsigned long length);
ONE_ARTNET_PORT_MAPPING* GetOutputPortMappings();
bool GetHaveArtNetOutputUniverse(int16_t universe);
int16_t GetHaveArtNetOutputError(int16_t universe);
uint32_t GetHaveArtNetOutputCount(int16_t universe);

// Mapping settings and node texts.
int16_t ArtnetDeviceMessages(short message);
bool GetArtNetInfoStrings(const uint8_t* reply, char* nodeText, char* reportText, char* switchText, char* inputsText,
                          char* outputsText);
bool ArtnetPollIsInputOutputUniverseVisible(int16_t universe, int16_t input, char* text);

struct ONE_ARTNET_DEVICE {
    uint32_t oem;
    const char* label;
    int16_t inputs;
    int16_t outputs;
};
extern const ONE_ARTNET_DEVICE theArtnetDevices[45];
extern const char* const NodeTypeStyle_s[6];

// The engine behind the module (null before ArtNetStartupRemotePorts), for counters and tests.
ArtNetNode* GetArtNetNode();
// The port the node binds and the port it sends to (both 6454; tests choose others before start-up,
// 0 binds an ephemeral port).
void SetArtNetPortForTest(uint16_t port, uint16_t destinationPort);
uint16_t GetArtNetLocalPort();
// Forgets the node entirely (tests).
void ResetArtNetForTest();

}  // namespace orv
