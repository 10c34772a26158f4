// The statistics pages' own worker thread: it writes the timing log and the test results, runs
// outside tools and prints the reports, so that none of that runs on the render task or blocks
// the main thread. Jobs run one at a time in the order they were posted; the thread starts with
// the first job and is joined when the program ends (after the jobs still queued).
#pragma once

#include <functional>

namespace orv {

void PostStatsJob(std::function<void()> job);
// Waits until every job posted so far has run (tests, and a report that needs the files).
void DrainStatsJobs();

}  // namespace orv
