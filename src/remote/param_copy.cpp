/*
 * Copies parameter values between machines in two passes: the sources are read first, then the
 * values are written to their destinations, with a wait for replies after both passes.
 * CopyBackupParamters fills the shared table from the document; DoCopyParams numbers the copy,
 * runs the passes in the calling task and writes the summary. An entry's state carries it along:
 * the reply callbacks change it and leave a text under gCopyLock, and WaitForReplies turns that
 * into a report line and releases a read value for the write pass. A reply finds its entry through
 * a token made of copy number and index.
 */
#include "remote/param_copy.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/xmldoc.h"
#include "devices/framework/identity.h"
#include "devices/framework/net/libcurl_queue.h"
#include "engine/controllers.h"
#include "engine/parameters.h"
#include "remote/network_servers.h"

namespace orv {
namespace {

// EntryOf looks reply tokens up in this table, so entries that are read or written over HTTP have
// to live here, not in a table of the caller's own.
COPY_PARAMETERS copyParameters;
// The entries' states and texts: the replies write them on the completion thread while the copy
// reads them.
std::mutex gCopyLock;
// Which copy the replies belong to: a reply of an earlier copy (one that came too late) is
// refused, never written into the entries of a later one.
std::atomic<uint32_t> gCopyGeneration{0};
// True while curlWorkThread runs. Between two copies the generation number is still that of the
// last one, so this flag is what makes EntryOf refuse its stragglers.
std::atomic<bool> gCopyWaiting{false};
std::atomic<int> gWaitStepMs{200};
// Set before the first request is queued, so the "%.2fs" stamps in the result texts count from the
// start of the current copy.
double fStartTime = 0;

// The steady clock keeps durations right when the wall clock is changed during a copy; only
// differences between two of its values mean something.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double Elapsed() { return NowSeconds() - fStartTime; }

void Report(COPY_PARAMETERS* copy, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Does nothing without a stream. Callers release gCopyLock first, so a slow stream does not hold
// up the reply callbacks.
void Report(COPY_PARAMETERS* copy, const char* format, ...) {
    if (!copy || !copy->report) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(copy->report, format, args);
    va_end(args);
}

// Formats into one of an entry's 256-byte texts (cut there), through a buffer of its own: the
// arguments may be other texts of the same entry.
void Put(char (&to)[256], const char* format, ...) __attribute__((format(printf, 2, 3)));
void Put(char (&to)[256], const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // At most 255 characters and the closing zero, so a text that is cut still ends properly.
    std::snprintf(to, sizeof to, "%.255s", line);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    // A text shorter than the prefix stops the loop at its closing zero, which differs from the
    // prefix character there, so nothing is read past its end.
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}
bool EqualNoCase(const char* a, const char* b) { return std::strlen(a) == std::strlen(b) && StartsWithNoCase(a, b); }

std::string ThisMachineAddress() {
    char text[32] = {};
    GetThisMachineIPAddress(text);
    return text;
}

bool IsLocalSource(const char* from) {
    return StartsWithNoCase(from, "local") || (from[0] && EqualNoCase(from, ThisMachineAddress().c_str()));
}

// "host" or "host:port" with only the characters of a host name and a port.
bool IsHostPortText(const char* text) {
    const size_t n = std::strlen(text);
    if (n == 0 || n > 255) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Leaves out "/", "?", "#" and "@", which would otherwise change the host, path or query
        // of the URL that MachineURL builds from this text.
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && c != ':') return false;
    }
    return true;
}

// The base URL of a machine the copy may reach ("http://host:port"), or "" when the address is
// neither this machine nor one of the network servers.
std::string MachineURL(const char* address) {
    if (!IsHostPortText(address)) return "";
    std::string host = address;
    const size_t colon = host.find(':');
    if (colon != std::string::npos) host.resize(colon);
    // This machine is recognised by host alone, so a port given in the address does not matter
    // here.
    bool known = EqualNoCase(host.c_str(), ThisMachineAddress().c_str());
    for (int32_t i = 0, n = GetNetworkServerCount(); !known && i < n; ++i) {
        const ONE_NETWORK_SERVER* s = GetNetworkServerInfo(i);
        if (!s) continue;
        // The length is bounded by the size of the field, so an address that fills it without a
        // closing zero is still read correctly.
        const std::string server(s->address, strnlen(s->address, sizeof s->address));
        const size_t serverColon = server.find(':');
        // A server named with a port is reached only on that port; one without, on any.
        known = EqualNoCase(server.c_str(), address) ||
                (serverColon == std::string::npos && EqualNoCase(server.c_str(), host.c_str()));
    }
    if (!known) return "";
    return "http://" + std::string(address) + (colon == std::string::npos ? ":8080" : "");
}

// Packs the copy number above an 8-bit entry index: entry 5 of copy 3 becomes 3 * 256 + 5 = 773.
// This works while kMaxCopyParameters is at most 256; a larger table needs more index bits here
// and in EntryOf.
void* Token(const COPY_PARAMETERS* copy, const ONE_COPY_PARAM* entry) {
    const auto index = static_cast<uintptr_t>(entry - copy->entries);
    return reinterpret_cast<void*>((static_cast<uintptr_t>(gCopyGeneration.load()) << 8) | index);
}
// The entry a reply belongs to, or null when it belongs to no copy still waiting.
ONE_COPY_PARAM* EntryOf(void* token) {
    const auto t = reinterpret_cast<uintptr_t>(token);
    const uintptr_t index = t & 0xFF;
    // Eight bits can hold 200 to 255 as well, so the index is checked against the table size
    // besides the copy number. Both callbacks call this with gCopyLock held and then test the
    // entry's state themselves.
    if (!gCopyWaiting.load() || (t >> 8) != gCopyGeneration.load() || index >= kMaxCopyParameters) return nullptr;
    return &copyParameters.entries[index];
}

std::string ReplyText(const CURL_COMMAND_REF* request) {
    if (!request || !request->response || request->responseLength <= 0) return "";
    // Built from pointer and length, so the response needs no closing zero.
    return std::string(reinterpret_cast<const char*>(request->response), static_cast<size_t>(request->responseLength));
}

// A reply that is one number (and white space): the number; otherwise false.
bool ReplyNumber(const std::string& reply, double* value) {
    const char* start = reply.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    // strtod also accepts "inf" and "nan"; they are refused here because they must not be sent on
    // as values.
    if (end == start || !std::isfinite(v)) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // The number has to fill the whole reply: "0.5" with a line end passes, "0.5 x" does not.
    // Comparing with the size also refuses a reply with a zero byte in it, where the scan would
    // stop early.
    if (*end || static_cast<size_t>(end - start) != reply.size()) return false;
    *value = v;
    return true;
}

// Takes gCopyLock itself, as SetState does. The mutex is not recursive, so neither may be called
// by code that already holds it.
int32_t StateOf(const ONE_COPY_PARAM& e) {
    std::lock_guard lock(gCopyLock);
    return e.state;
}
void SetState(ONE_COPY_PARAM& e, int32_t state) {
    std::lock_guard lock(gCopyLock);
    e.state = state;
}

// Waits for the replies of `waiting` entries, reporting each as it arrives. A reply still
// missing when the wait ends is reported as an error (the entry's error flag is set).
void WaitForReplies(COPY_PARAMETERS* copy, int32_t sent, bool writes) {
    const int32_t waitingState = writes ? kCopyWriteSent : kCopyReadSent;
    for (int32_t k = 1;; ++k) {
        bool waiting = false;
        for (int j = 0; j < kMaxCopyParameters; ++j) {
            ONE_COPY_PARAM& e = copy->entries[j];
            std::unique_lock lock(gCopyLock);
            // Copied under the lock, because the report line is written after the unlock, when a
            // callback could be changing the texts.
            const std::string getText = e.getResultText, setText = e.setResultText;
            // A local read sends no request, yet it becomes ready to write only here. The read
            // wait therefore has to run even when no request was sent; it then returns after one
            // look.
            if (!writes && e.state == kCopyReadLocally) {
                e.state = kCopyReadyToWrite;
                lock.unlock();
                Report(copy, "local %d  %s\n", j + 1, getText.c_str());
            } else if (!writes && e.state == kCopyReadArrived) {
                e.state = kCopyReadyToWrite;
                lock.unlock();
                Report(copy, "CURL %d get print %s\n", j + 1, getText.c_str());
            } else if (!writes && e.state == kCopyReadFailed) {
                e.state = kCopyReadFailureReported;
                lock.unlock();
                Report(copy, "CURL %d err %s\n", j + 1, getText.c_str());
            } else if (writes && e.state == kCopyWriteDone) {
                e.state = kCopyWriteReported;
                lock.unlock();
                Report(copy, "CURL %d get print %s\n", j + 1, setText.c_str());
            } else if (writes && e.state == kCopyWriteFailed) {
                e.state = kCopyWriteFailureReported;
                lock.unlock();
                Report(copy, "CURL %d err %s\n", j + 1, setText.c_str());
            } else if (e.state == waitingState) {
                waiting = true;
            }
        }
        if (!waiting) return;
        Report(copy, "waiting  %d\n", k);
        std::this_thread::sleep_for(std::chrono::milliseconds(gWaitStepMs.load()));
        // The limit grows with the number of requests: 3 requests at 200 ms give 18 pauses, about
        // 3.6 seconds in all.
        if (k >= 6 * sent) break;  // at most six looks per request sent
    }
    // What has not come by now will not be used: an error, reported, and its reply refused later.
    for (int j = 0; j < kMaxCopyParameters; ++j) {
        ONE_COPY_PARAM& e = copy->entries[j];
        std::unique_lock lock(gCopyLock);
        // Changing the state under the lock settles the race with a late reply: the callbacks
        // accept an entry only in its waiting state, so whichever side takes the lock first
        // decides the outcome.
        if (e.state != waitingState) continue;
        char* text = writes ? e.setResultText : e.getResultText;
        if (writes) Put(e.setResultText, "%.2fs no reply in time", Elapsed());
        else Put(e.getResultText, "%.2fs no reply in time\n", Elapsed());
        if (writes) {
            e.setError = 1;
            e.state = kCopyWriteFailureReported;
        } else {
            e.getError = 1;
            e.state = kCopyReadFailureReported;
        }
        const std::string line = text;
        lock.unlock();
        // The read text already ends with a line end and the write text does not, so it is added
        // for writes only.
        Report(copy, "CURL %d err %s%s", j + 1, line.c_str(), writes ? "\n" : "");
    }
}

// Runs in the calling task and returns when both passes are over. Because the read pass ends
// before the first write, entries may depend on each other: copying A to B and B to A swaps the
// two values instead of spreading one of them.
void curlWorkThread(COPY_PARAMETERS* copy) {
    // The queued HTTP client may not run yet (nothing else needed it): start it and give its
    // worker a moment, or every request of the copy would be refused.
    SetupLibCURLServer();
    // Waits at most 100 * 20 ms, 2 seconds, and then goes on regardless; requests that are refused
    // after that show up as "not queued" errors of their entries.
    for (int i = 0; i < 100 && !LibCURLServerRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Report(copy, "Start Get\n");
    copy->startTime = NowSeconds();
    fStartTime = copy->startTime;
    int32_t reads = 0;
    for (int j = 0; j < kMaxCopyParameters; ++j) {
        ONE_COPY_PARAM& e = copy->entries[j];
        SetState(e, kCopyNotLooked);
        if (!e.id[0]) {
            SetState(e, kCopyNoParameter);
            continue;
        }
        // Has to come before the read, which needs the controller and index found here and sends
        // the id as rewritten here.
        if (!FindBackupCopyParameter(copy, &e)) {
            SetState(e, kCopyNoParameter);
            Report(copy, "not found param %s\n", e.id);
            continue;
        }
        SetState(e, kCopyFound);
        switch (GetFromParamViaCURL(copy, &e)) {
        case 1:
            Report(copy, "local Get %d %s %s \n", j + 1, e.from, e.id);
            SetState(e, kCopyReadLocally);
            break;
        case 2:
            Report(copy, "Send CURL Get %d %s %s \n", j + 1, e.from, e.id);
            ++reads;
            break;
        // Nothing was started. The entry is either kCopyReadFailed, which the wait below reports,
        // or still kCopyFound because an address is missing, which the wait passes over.
        default:
            break;
        }
    }
    Report(copy, "End Get\n");
    Report(copy, "Wait  Get replies\n");
    WaitForReplies(copy, reads, false);

    Report(copy, "Start SET\n");
    int32_t writes = 0;
    for (int j = 0; j < kMaxCopyParameters; ++j) {
        ONE_COPY_PARAM& e = copy->entries[j];
        if (StateOf(e) != kCopyReadyToWrite) continue;
        // False means no request was tried, and the entry ends as "NO" in the summary. A request
        // that could not be queued still counts, so that the wait below runs and reports its
        // failure.
        if (SetToParamViaCURL(copy, &e)) {
            Report(copy, "Send CURL set %d %s %s \n", j + 1, e.to, e.id);
            ++writes;
        }
    }
    if (writes > 0) {
        Report(copy, "Wait  Set replies\n");
        WaitForReplies(copy, writes, true);
        Report(copy, "end SET\n");
    } else {
        Report(copy, "No  Sets sent\n");
    }
}

}  // namespace

bool FindBackupCopyParameter(COPY_PARAMETERS*, ONE_COPY_PARAM* entry) {
    if (!entry) return false;
    const ONE_CONTROLLER_DEF* row = GetControllerFromXMLName(entry->id);
    for (char* c = entry->id; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (!row || !row->pathName || !row->pathName[0]) return false;
    const size_t n = std::strlen(row->pathName);
    // The row's path name is the start of the id, so the rest must be the number: for
    // "Layer/Int/12" the rest is "/12", which gives index 11.
    const char* rest = entry->id + n;
    if (*rest != '/' || !std::isdigit(static_cast<unsigned char>(rest[1]))) return false;
    for (const char* d = rest + 1; *d; ++d)
        if (!std::isdigit(static_cast<unsigned char>(*d)) || d - rest > 6) return false;  // "/" and a number only
    // The loop above lets at most six digits through, so the number cannot overflow. Number 0 is
    // taken as 1: the index becomes 0 and the rewritten id ends in "/1".
    const long number = std::strtol(rest + 1, nullptr, 10);
    entry->controller = row;
    entry->index = static_cast<int32_t>(std::max(1L, number) - 1);
    // The id sent on is the parameter's own path name and number, whatever the document wrote.
    Put(entry->id, "%s/%d", row->pathName, entry->index + 1);
    return true;
}

int32_t GetFromParamViaCURL(COPY_PARAMETERS* copy, ONE_COPY_PARAM* entry) {
    if (!copy || !entry || !entry->controller) return 0;
    {
        std::lock_guard lock(gCopyLock);
        // Emptied first because an empty value text is how SetToParamViaCURL knows that there is
        // nothing to write.
        entry->valueText[0] = 0;
        entry->getResultText[0] = 0;
    }
    if (IsLocalSource(entry->from)) {
        float value = 0;
        std::lock_guard lock(gCopyLock);
        if (GetOrvIIIParamForCueEdit(entry->index, entry->controller->parameterNumber, &value, nullptr) &&
            std::isfinite(value)) {
            Put(entry->getResultText, "local %s\n", entry->id);
            Put(entry->valueText, "%f", static_cast<double>(value));
        } else {
            // Still answers 1, but the value text stays empty, so the write is refused later and
            // the summary says "NO".
            Put(entry->getResultText, "local not valid param\n");
        }
        return 1;
    }
    if (!entry->from[0] || !entry->to[0]) return 0;
    const std::string base = MachineURL(entry->from);
    if (base.empty()) {
        std::lock_guard lock(gCopyLock);
        Put(entry->getResultText, "%.2fs %s is not this machine or a network server\n",
                      Elapsed(), entry->from);
        entry->getError = 1;
        entry->state = kCopyReadFailed;
        return 0;
    }
    const std::string url = base + "/getparam/?" + entry->id;
    CURL_COMMAND_REF request;
    request.commandId = 0;
    request.url = url.c_str();
    request.callback = &getParamCallbackFromCURL;
    request.userData = Token(copy, entry);
    // Set before queueing, because the reply may arrive before the queue call returns and the
    // callback refuses an entry that is not in this state.
    SetState(*entry, kCopyReadSent);
    if (LibCURLQueueUpCommandRequest(&request) != 1) {
        std::lock_guard lock(gCopyLock);
        Put(entry->getResultText, "%.2fs CURL error %s\n", Elapsed(), "not queued");
        entry->getError = 1;
        entry->state = kCopyReadFailed;
        return 0;
    }
    entry->getSent = 1;
    return 2;
}

bool SetToParamViaCURL(COPY_PARAMETERS* copy, ONE_COPY_PARAM* entry) {
    if (!copy || !entry || !entry->from[0] || !entry->to[0] || !entry->valueText[0]) return false;
    const std::string base = MachineURL(entry->to);
    // Held across the queueing, so the callback of a quick reply waits until the state below is
    // settled.
    std::lock_guard lock(gCopyLock);
    entry->setResultText[0] = 0;
    if (base.empty()) {
        Put(entry->setResultText, "%.2fs %s is not this machine or a network server",
                      Elapsed(), entry->to);
        entry->setError = 1;
        return false;
    }
    // The value is the text made with "%f", for example "/setparam/?Layer/Int/1=0.500000". A
    // destination that is this machine is written over HTTP like the others.
    const std::string url = base + "/setparam/?" + entry->id + "=" + entry->valueText;
    CURL_COMMAND_REF request;
    request.url = url.c_str();
    request.callback = &setParamCallbackFromCURL;
    request.userData = Token(copy, entry);
    entry->state = kCopyWriteSent;
    if (LibCURLQueueUpCommandRequest(&request) != 1) {
        Put(entry->setResultText, "%.2fs curl set ERR %s", Elapsed(), "not queued");
        entry->setError = 1;
        entry->state = kCopyWriteFailed;
    }
    return true;
}

// Only leaves a text and a state in the entry; the report line is written by the copying task in
// WaitForReplies, so the stream is used by one thread.
void getParamCallbackFromCURL(int32_t, CURL_COMMAND_REF* request, void* token) {
    std::lock_guard lock(gCopyLock);
    ONE_COPY_PARAM* e = EntryOf(token);
    if (!e || e->state != kCopyReadSent || !request) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Parameter copy: a reply came after the copy stopped waiting; not used");
        return;
    }
    e->getReplyArrived = 1;
    const std::string reply = ReplyText(request);
    double value = 0;
    // The transfer result is tested before the text, so a failed transfer is reported with its own
    // error and not as a reply that is no number.
    if (request->curlResult != 0) {
        Put(e->getResultText, "%.2fs CURL error %s\n", Elapsed(),
                      request->resultText ? request->resultText : "");
        e->state = kCopyReadFailed;
        e->getError = 1;
    } else if (!ReplyNumber(reply, &value)) {
        Put(e->getResultText, "%.2fs %s = reply not a number\n", Elapsed(),
                      request->url ? request->url : "");
        e->state = kCopyReadFailed;
        e->getError = 1;
    } else {
        // The value goes on as a number of our own writing (the reply's line end would end the URL).
        Put(e->valueText, "%f", value);
        Put(e->getResultText, "%.2fs %s = output %s (%.3fsecs)\n", Elapsed(),
                      request->url ? request->url : "", e->valueText, request->totalTime);
        e->state = kCopyReadArrived;
    }
}

void setParamCallbackFromCURL(int32_t, CURL_COMMAND_REF* request, void* token) {
    std::lock_guard lock(gCopyLock);
    ONE_COPY_PARAM* e = EntryOf(token);
    if (!e || e->state != kCopyWriteSent || !request) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Parameter copy: a reply came after the copy stopped waiting; not used");
        return;
    }
    e->setReplyArrived = 1;
    const std::string reply = ReplyText(request);
    std::printf("CURL set");
    if (request->curlResult == 0) {
        std::printf(" %s = set %.60s (%.3fsecs)\n", request->url ? request->url : "", reply.c_str(), request->totalTime);
        // Shows at most 60 characters of the reply, which leaves room in the 256-byte text for the
        // URL and the time.
        Put(e->setResultText, "%.2fs %s = output %.60s (%.3fsecs)", Elapsed(),
                      request->url ? request->url : "", reply.c_str(), request->totalTime);
        e->state = kCopyWriteDone;
    } else {
        Put(e->setResultText, "%.2fs curl set ERR %s", Elapsed(),
                      request->resultText ? request->resultText : "");
        e->state = kCopyWriteFailed;
        e->setError = 1;
    }
    std::printf("\n");
}

void DoCopyParams(COPY_PARAMETERS* copy) {
    if (!copy) return;
    // The number goes up before the flag opens, so a token of the previous copy is already out of
    // date when EntryOf starts to accept replies.
    gCopyGeneration.fetch_add(1);
    gCopyWaiting.store(true);
    curlWorkThread(copy);
    gCopyWaiting.store(false);
    int32_t getErrors = 0, setErrors = 0;
    for (int l = 1; l <= kMaxCopyParameters; ++l) {
        const ONE_COPY_PARAM& e = copy->entries[l - 1];
        std::unique_lock lock(gCopyLock);
        // Errors are counted before entries without a source or destination are skipped, so the
        // totals cover the whole table.
        getErrors += e.getError ? 1 : 0;
        setErrors += e.setError ? 1 : 0;
        if (!e.from[0] || !e.to[0]) continue;
        const std::string id = e.id, from = e.from, to = e.to, value = e.valueText;
        // "YES" only for a value that was written: a parameter not found, a read that never came or a
        // destination refused is not a copy made.
        const bool failed = e.getError || e.setError || e.state != kCopyWriteReported;
        lock.unlock();
        Report(copy, "%3d copy %s from %s to %s =%s -- %s\n", l, id.c_str(), from.c_str(), to.c_str(), value.c_str(),
               failed ? "NO" : "YES");
    }
    if (getErrors || setErrors)
        Report(copy, "\n*** Errors get %d set %d\n", getErrors, setErrors);
    else
        Report(copy, "*** no errors\n");
    Report(copy, "\n");
    Report(copy, "\n***BACKUP copy total time %.2fsecs\n", NowSeconds() - copy->startTime);
}

int32_t CopyBackupParamters(APP_PREFS_FILES* document) {
    if (!document || !FindXMLParamVA_ARG(document, {{"prefs", 0}, {"copy", 0}}, 0)) return 0;
    COPY_PARAMETERS* copy = &copyParameters;
    copy->report = document->writeStream;
    if (copy->report) {
        std::fflush(copy->report);
        std::fputs("<pre>", copy->report);
    }
    {
        std::lock_guard lock(gCopyLock);
        // The table outlives a copy, so entries of a longer earlier document would otherwise be
        // copied again after those of a shorter one.
        for (ONE_COPY_PARAM& e : copy->entries) e = ONE_COPY_PARAM{};
    }
    int j = 0;
    // Stops at the first missing "param" index or when the table is full.
    for (; j < kMaxCopyParameters && FindXMLParamVA_ARG(document, {{"prefs", 0}, {"copy", 0}, {"param", j}}, 0); ++j) {
        ONE_COPY_PARAM& e = copy->entries[j];
        FindXMLParamVA_ARG(document, {{"prefs", 0}, {"copy", 0}, {"param", j}, {"from", 0}}, 2, XmlOutBuffer(e.from, sizeof e.from));
        FindXMLParamVA_ARG(document, {{"prefs", 0}, {"copy", 0}, {"param", j}, {"to", 0}}, 2, XmlOutBuffer(e.to, sizeof e.to));
        FindXMLParamVA_ARG(document, {{"prefs", 0}, {"copy", 0}, {"param", j}, {"id", 0}}, 2, XmlOutBuffer(e.id, sizeof e.id));
    }
    // Looks for one more element only when the table is full, so a document with exactly
    // kMaxCopyParameters entries logs nothing.
    if (j == kMaxCopyParameters && FindXMLParamVA_ARG(document, {{"prefs", 0}, {"copy", 0}, {"param", j}}, 0))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Parameter copy: only the first %d parameters are copied", kMaxCopyParameters);
    DoCopyParams(copy);
    if (copy->report) std::fputs("</pre>", copy->report);
    return 0;
}

// Zero or a negative number brings back the normal 200 ms.
void SetCopyWaitStepForTests(int milliseconds) { gWaitStepMs.store(milliseconds > 0 ? milliseconds : 200); }

}  // namespace orv
