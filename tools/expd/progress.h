// Progress of a long sweep on stderr: a live line on a terminal, redrawn in place, then
// a summary line; nothing when stderr is not a terminal (errors stay one line there).
// Each line is drawn under a leftovers::WriteGuard, so that none follows "stopped by ...".
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace expd_tool {

// "42 s", "12 min 5 s", "3 h 12 min", "19 d 7 h": a duration as the progress line shows it.
std::string format_duration(double seconds);

// The live progress line, cut to fit a terminal `columns` wide (it never reaches the last
// column, so the terminal does not wrap it and a carriage return redraws it in place).
std::string progress_line(std::uint64_t done, std::uint64_t total, double rate, double seconds_left, int columns);

class Progress {
public:
    Progress(std::uint64_t total, bool live);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `total` may grow during the run (the local search's steps join the samples).
    void update(std::uint64_t done, std::uint64_t total)
    {
        done_.store(done, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
    }
    // Stops the bar and prints "N evaluations in T s (R per second)".  Destroying it without
    // finish() (a failed sweep) just clears the bar.
    void finish();

private:
    bool stop();  // ends the painter thread; false if already stopped
    void draw(bool final_line);

    std::atomic<std::uint64_t> total_;
    bool live_;
    std::atomic<std::uint64_t> done_{0};
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stop_ = false, finished_ = false;
    std::thread painter_;
};

}  // namespace expd_tool
