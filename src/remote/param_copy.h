// Parameter copy between machines: a configuration document's "copy" element lists layer or mix
// parameters (controller path name, "/", 1-based number) to copy from one machine to another,
// for example to bring a backup machine to the state of the main one:
//
//   <prefs><copy><param from="local" to="10.0.0.2:8080" id="Layer/Int/1" /> ...</copy></prefs>
//
// Every source value is read first (here when the source is "local..." or this machine's
// address, otherwise with the source's "/getparam/"), then written to its destination with
// "/setparam/", and a plain-text report goes to the document's output stream.
//
// Other machines are reached only when they are this machine or one of the network servers
// ("host" or "host:port"; port 8080 when none is given). The id sent is rebuilt from the
// parameter's own path name and number, and a value read is sent again as "%f": nothing of a
// document or of a reply reaches a URL unchecked. A reply that comes after the copy stopped
// waiting for it is an error, not a late write.
//
// Threads: the copy blocks the task that applies the document, waiting in steps of 200 ms; the
// replies complete on the queued HTTP client's completion thread (the main thread's idle pass).
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

struct APP_PREFS_FILES;
struct CURL_COMMAND_REF;
struct ONE_CONTROLLER_DEF;

constexpr int kMaxCopyParameters = 200;

enum : int32_t {
    kCopyNotLooked = 0,
    kCopyFound = 1,
    kCopyNoParameter = 2,
    kCopyReadLocally = 3,
    kCopyReadSent = 4,
    kCopyReadArrived = 5,
    kCopyReadyToWrite = 6,
    kCopyReadFailed = 7,
    kCopyReadFailureReported = 8,
    kCopyWriteSent = 10,
    kCopyWriteDone = 11,
    kCopyWriteFailed = 12,
    kCopyWriteReported = 13,
    kCopyWriteFailureReported = 14,
};

struct ONE_COPY_PARAM {
    char id[256] = {};
    char from[256] = {};
    char to[256] = {};
    char valueText[256] = {};
    char getResultText[256] = {};
    char setResultText[256] = {};
    int32_t state = kCopyNotLooked;
    uint8_t getReplyArrived = 0, setReplyArrived = 0, getSent = 0;
    uint8_t getError = 0, setError = 0;
    const ONE_CONTROLLER_DEF* controller = nullptr;
    int32_t index = 0;
};

struct COPY_PARAMETERS {
    std::FILE* report = nullptr;
    double startTime = 0;  // seconds
    ONE_COPY_PARAM entries[kMaxCopyParameters];
};

// Applies the document's "copy" element (nothing without one). Answers 0.
int32_t CopyBackupParamters(APP_PREFS_FILES* document);
// Runs the copy of the filled entries and writes the report.
void DoCopyParams(COPY_PARAMETERS* copy);
bool FindBackupCopyParameter(COPY_PARAMETERS* copy, ONE_COPY_PARAM* entry);
// 1 read here, 2 read asked of the source, 0 nothing started.
int32_t GetFromParamViaCURL(COPY_PARAMETERS* copy, ONE_COPY_PARAM* entry);
bool SetToParamViaCURL(COPY_PARAMETERS* copy, ONE_COPY_PARAM* entry);
void getParamCallbackFromCURL(int32_t code, CURL_COMMAND_REF* request, void* entry);
void setParamCallbackFromCURL(int32_t code, CURL_COMMAND_REF* request, void* entry);

// The pause between two looks at the replies (200 ms; tests make it shorter).
void SetCopyWaitStepForTests(int milliseconds);

}  // namespace orv
