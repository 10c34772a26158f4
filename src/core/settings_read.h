// The devices' settings read: at start-up (and when the control panels are rebuilt) every device
// is asked to load its settings after its inputs have been opened. A command that reaches the
// program in between (a web request, for one) would be applied and then overwritten by the read
// that comes after it: the layer a request switched on is switched back, the mix a request set
// up goes back to its saved state. Inputs that take such commands wait until no read is running.
//
// Reads may nest; the waiters go on when the outermost one ends.
#pragma once

namespace orv {

void BeginDevicesSettingsRead();
void EndDevicesSettingsRead();
bool IsDevicesSettingsReadRunning();
// Waits until no read is running, at most `milliseconds`: true when none is running.
bool WaitForDevicesSettingsRead(int milliseconds);

// Start-up as the inputs see it: from the start of the start-up sequence until "Start-up
// finished" is logged. The inputs (web server, OSC, the local command channel) take nothing in
// meanwhile: a command run then found devices without their settings and did nothing, while its
// sender was told it was done. They hold what arrives and run it in order once start-up is over
// (the web server refuses a request that waited too long with 503). Outside the start-up sequence
// (tests, tools) start-up counts as finished.
void BeginStartUp();
void FinishStartUp();
bool IsStartUpRunning();
// Waits until start-up is over, at most `milliseconds`: true when it is.
bool WaitForStartUp(int milliseconds);

// A read for the lifetime of the object.
class DevicesSettingsReadScope {
public:
    DevicesSettingsReadScope() { BeginDevicesSettingsRead(); }
    ~DevicesSettingsReadScope() { EndDevicesSettingsRead(); }
    DevicesSettingsReadScope(const DevicesSettingsReadScope&) = delete;
    DevicesSettingsReadScope& operator=(const DevicesSettingsReadScope&) = delete;
};

}  // namespace orv
