#include "progress.h"

#include <algorithm>
#include <cstdio>

namespace expd_tool {

Progress::Progress(std::uint64_t total, bool live) : total_(total), live_(live), start_(std::chrono::steady_clock::now())
{
    if (live_)
        painter_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; }))
                draw(false);
        });
}

Progress::~Progress()
{
    if (stop() && live_)
        std::fputs("\r\033[K", stderr);
}

bool Progress::stop()
{
    {
        const std::lock_guard lock(mutex_);
        if (finished_)
            return false;
        finished_ = stop_ = true;
    }
    stop_cv_.notify_all();
    if (painter_.joinable())
        painter_.join();
    return true;
}

void Progress::finish()
{
    if (!stop())
        return;
    done_.store(total_);
    draw(true);
}

void Progress::draw(bool final_line)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), total_);
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
    if (final_line) {
        std::fprintf(stderr, "%s%llu samples in %.1f s (%.0f per second)\n", live_ ? "\r\033[K" : "",
                     static_cast<unsigned long long>(done), elapsed, rate);
        return;
    }
    constexpr int width = 30;
    const double share = total_ ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
    const int filled = static_cast<int>(share * width);
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0.0;
    std::fprintf(stderr, "\r\033[K[%s] %llu/%llu  %.0f/s  %.0f s left", bar, static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), rate, left);
    std::fflush(stderr);
}

}  // namespace expd_tool
