// A few threads that run the bands of a big flush side by side. The bands
// of one destination write disjoint rows and read nothing another band
// writes, so they may run in any order and at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace display::detail {

class BandWorkers {
public:
    using Work = void (*)(void* context, int32_t band);

    BandWorkers();
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Threads a flush may use, the calling one included: BLITDRV_THREADS
    // when it is set, else the processors the process may run on, up to 8.
    int32_t threads() const { return threads_; }
    // Tests choose the count, and every flush of more than one band is then
    // shared out, however small; 0 goes back to the usual count and use.
    void setThreads(int32_t threads);
    bool always() const { return always_; }
    // Runs work(context, b) for every b in [0, count), on this thread and
    // the workers, and returns once all have run. Without workers (none
    // wanted, or none could be started) this thread runs them all.
    void run(int32_t count, Work work, void* context);

private:
    void start();
    void stop();
    void serve();
    // Takes bands of the current run until none is left.
    void take(Work work, void* context, int32_t count);

    int32_t threads_ = 1;
    bool always_ = false;
    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t generation_ = 0;  // of the current run, under mutex_
    bool stopping_ = false;
    bool running_ = false;  // a run is under way, under mutex_
    Work work_ = nullptr;
    void* context_ = nullptr;
    int32_t count_ = 0;
    int32_t busy_ = 0;  // workers still in the current run, under mutex_
    std::atomic<int32_t> next_{0};
};

}  // namespace display::detail
