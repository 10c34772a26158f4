// Work of a web request that takes seconds (the system tools of the profile commands) runs on a
// task of its own, and the request is answered when it is done: the web server serves one
// request at a time, and meanwhile every other request would wait for the tools.
#pragma once

#include <functional>

namespace orv {

// Called from a handler on the web server's task: takes the connection of the request being
// served, runs `work` on the tools' task and then answers "HTTP/1.0 204 blah" on it. The handler
// writes nothing more for this request. A few such requests wait their turn; more are answered
// 503 and not run. False (nothing taken, nothing run) when no request is being served on this
// thread.
bool AnswerWebRequestWhenDone(std::function<void()> work);

// Runs what is still queued and ends the tools' task (the web server's stop).
void StopWebTools();

}  // namespace orv
