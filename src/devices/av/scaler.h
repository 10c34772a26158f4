// The network video scaler device (device slot 76, panel kind 1281): up to 10 scalers driven over
// their Telnet text interface (TCP, port 10001 unless the unit's setting says otherwise; commands
// end CR LF, replies CR). Cues route an input and set the output's pan and zoom; a status poll of
// 70 queries reads the scaler's state back every 6 s or so, and the panel shows it.
//
// Threads: cues enter a queue from the play-bar tick or the main thread; the scaler task (every
// 50 ms) drains it and writes to the connections and sends the polls; the main thread supervises
// the connections and receives the replies. Each unit's open, close and send hold the unit's lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kImageProDevice = 76;
constexpr short kImageProPanelKind = 1281;
constexpr short kMaxEdje = 10;
constexpr uint16_t kImageProDefaultPort = 10001;
constexpr int kImageProStatusRows = 28;
constexpr int kImageProPollQueries = 70;
constexpr size_t kImageProLineMax = 1023;  // receive buffer characters before a CR
constexpr size_t kImageProCueTextMax = 32;  // pan and zoom texts of a cue

// One row of the status table: the panel's information key (0 not shown), per input (one value
// per input 1 to 4), the command word, the panel's label and the last reply per input.
struct IMAGEPRO_STATUS {
    int16_t key;
    int16_t perInput;
    const char* command;
    const char* label;
    std::array<std::array<char, 51>, 4> reply;
};

// ---- The protocol, free of sockets and clocks ---------------------------------------------------

// The status poll: every row's query in table order ("%s? %d\r\n" per input, else "%s?\r\n").
std::string ImageProPollText();
// What a cue sends ("" for nothing). A pan or zoom text holding a control byte or longer than 32
// characters sends nothing; `refused` then says why (for the log).
std::string ImageProCueText(const THE_SEQ_CUE& cue, std::string* refused = nullptr);
// The status row and input (1 to 4) of the poll's reply index; false past the table.
bool FindStatusTypeFromInputPollIndex(int index, int* row, int* input);

// Splits received bytes into CR-ended lines: LF bytes are skipped; a run of more than 1023 bytes
// without CR is dropped up to the next CR (reported once per run through `overflowed`).
class ImageProLineReceiver {
public:
    // Calls line(text) for every completed line; answers the number of runs dropped by this call.
    template <typename F>
    int Feed(const uint8_t* bytes, size_t length, F&& line) {
        int dropped = 0;
        for (size_t i = 0; i < length; ++i) {
            const uint8_t c = bytes[i];
            if (c == '\n') continue;
            if (c == '\r') {
                if (!discarding_) line(std::string(buffer_.data(), length_));
                length_ = 0;
                discarding_ = false;
                continue;
            }
            if (discarding_) continue;
            if (length_ >= kImageProLineMax) {
                discarding_ = true;
                length_ = 0;
                ++dropped;
                continue;
            }
            buffer_[length_++] = static_cast<char>(c);
        }
        return dropped;
    }
    void Reset() {
        length_ = 0;
        discarding_ = false;
    }
    size_t Pending() const { return length_; }

private:
    std::array<char, kImageProLineMax + 1> buffer_{};
    size_t length_ = 0;
    bool discarding_ = false;
};

// The replies of one scaler: where the next answer of the poll lands, the answers and the input
// the scaler routes.
struct ImageProReplies {
    std::array<IMAGEPRO_STATUS, kImageProStatusRows> status;
    int16_t replyIndex = 0;
    uint16_t currentInput = 0;
    bool changed = false;
    ImageProReplies();
    // One reply line (C text rules: a NUL ends it). Answers false for a line that was ignored.
    bool ProcessLine(const std::string& line, std::string* complaint = nullptr);
    // The reply text of the first row with that key ("" when none).
    std::string Find(int key, int input, std::string* label = nullptr) const;
};

// ---- The device -----------------------------------------------------------------------------------

short MakeImageProControlWindow();
void InitImageProDevice();
short GetNumEdje();

short EdjeMidiOut(THE_SEQ_CUE* cue);
char* EdjeCommandString(THE_SEQ_CUE* cue, char* text);
char* EdjeDeviceString(THE_SEQ_CUE* cue, char* text);
short EdjeEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short EdjeNullProcess();
short EdjeDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

void RestartOneRemoteImageProPort(short unit);
void ShutdownRemoteImageProPorts();
void ProcessOneLineStringReplyFromAdtec(short unit, const char* line);
std::string FindImageProPollStatusString(short unit, int key, int input, std::string* label = nullptr);

// The unit's settings as the panel and its login dialog show them.
std::string GetImageProAddress(short unit);
std::string GetImageProUser(short unit);
uint16_t GetImageProPort(short unit);
bool ImageProOnline(short unit);
uint16_t GetImageProCurrentInput(short unit);
// The login dialog's OK: stores the texts (the password in the credential store; an empty
// password keeps the stored one) and closes the connection, so the supervision reconnects.
void SetImageProLogin(short unit, const std::string& address, const std::string& user, const std::string& password);
// The stored password, for the login dialog (never logged).
std::string GetImageProPassword(short unit);
// The information page the panel shows (0 to 3 the inputs, 4 the output).
int16_t GetImageProPage(short unit);
void SetImageProPage(short unit, int16_t page);
bool TakeImageProStatusChanged(short unit);
// Connection attempts of a unit since the device started.
uint32_t GetImageProConnectAttempts(short unit);

// Holds the scaler task between passes (tests: a burst of cues meets a task that does not drain);
// the hold ends with false. Never in the middle of a pass.
void HoldImageProTaskForTests(bool hold);
// Stops the scaler task and closes everything (tests; the program stops it at shut-down).
void ResetImageProForTests();

}  // namespace orv
