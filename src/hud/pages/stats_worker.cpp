/*
 * Runs jobs on one thread and counts them in and out under a single mutex, so that a caller can
 * wait for what was posted. Post queues a job and starts the thread on first use, Run takes jobs
 * from the front, and Drain compares the two counts.
 */
#include "hud/pages/stats_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orv {
namespace {

class StatsWorker {
public:
    ~StatsWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            jobs_.push_back(std::move(job));
            ++posted_;
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The target is fixed here, so jobs posted during the wait don't prolong it. A job must
        // not call this: it is already in posted_ but reaches finished_ only after it returns.
        const unsigned long long target = posted_;
        done_.wait(lock, [&] { return finished_ >= target || !thread_.joinable(); });
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // The lock is released while the job runs, so that posting never waits for a slow job.
            lock.unlock();
            job();
            lock.lock();
            ++finished_;
            done_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;
    unsigned long long posted_ = 0, finished_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

StatsWorker& Worker() {
    static StatsWorker worker;
    return worker;
}

}  // namespace

void PostStatsJob(std::function<void()> job) { Worker().Post(std::move(job)); }
void DrainStatsJobs() { Worker().Drain(); }

}  // namespace orv
