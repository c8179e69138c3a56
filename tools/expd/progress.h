// Progress of a long sweep on stderr: a live bar on a terminal, one final line otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace expd_tool {

class Progress {
public:
    Progress(std::uint64_t total, bool live);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
    // Stops the bar and prints "N samples in T s (R per second)".  Destroying it without
    // finish() (a failed sweep) just clears the bar.
    void finish();

private:
    bool stop();  // ends the painter thread; false if already stopped
    void draw(bool final_line);

    std::uint64_t total_;
    bool live_;
    std::atomic<std::uint64_t> done_{0};
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stop_ = false, finished_ = false;
    std::thread painter_;
};

}  // namespace expd_tool
