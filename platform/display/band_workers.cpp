#include "platform/display/band_workers.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <pthread.h>
#include <sched.h>

namespace display::detail {
namespace {

// Beyond about this many a frame's bands come from memory no faster.
constexpr int32_t kMostThreads = 8;
constexpr int32_t kMostAsked = 64;

int32_t threadsWanted()
{
    if (const char* asked = std::getenv("BLITDRV_THREADS"); asked && *asked) {
        char* end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        if (*end == '\0' && n >= 1)
            return int32_t(std::min<long>(n, kMostAsked));
    }
    // The processors this process may run on, which a pinned or confined
    // process has fewer of than the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int32_t processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (processors < 1)
        processors = int32_t(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, kMostThreads);
}

}  // namespace

BandWorkers::BandWorkers() : threads_(threadsWanted()) {}

BandWorkers::~BandWorkers()
{
    stop();
}

void BandWorkers::setThreads(int32_t threads)
{
    stop();
    always_ = threads > 0;
    threads_ = always_ ? std::min(threads, kMostAsked) : threadsWanted();
}

void BandWorkers::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    // A thread that cannot be had leaves the work to those that started.
    try {
        while (int32_t(pool_.size()) + 1 < threads_)
            pool_.emplace_back([this] { serve(); });
    } catch (const std::exception&) {
    }
}

void BandWorkers::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : pool_)
        t.join();
    pool_.clear();
}

void BandWorkers::take(Work work, void* context, int32_t count)
{
    for (int32_t b = next_.fetch_add(1, std::memory_order_relaxed); b < count;
         b = next_.fetch_add(1, std::memory_order_relaxed))
        work(context, b);
}

void BandWorkers::serve()
{
    // Named, so a debugger, top or a test tells them from the caller's own.
    pthread_setname_np(pthread_self(), "blitdrv-bands");
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        // A worker that wakes after its run ended stays out of the next one
        // until that one wakes it.
        if (!running_)
            continue;
        ++busy_;
        const Work work = work_;
        void* const context = context_;
        const int32_t count = count_;
        lock.unlock();
        take(work, context, count);
        lock.lock();
        if (--busy_ == 0)
            done_.notify_one();
    }
}

void BandWorkers::run(int32_t count, Work work, void* context)
{
    if (threads_ > 1 && count > 1 && pool_.empty())
        start();
    if (pool_.empty() || count < 2) {
        for (int32_t b = 0; b < count; ++b)
            work(context, b);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = work;
        context_ = context;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        running_ = true;
        ++generation_;
    }
    wake_.notify_all();
    take(work, context, count);
    // Every band is taken; those the workers took are done once none of
    // them is still in the run.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    running_ = false;
}

}  // namespace display::detail
