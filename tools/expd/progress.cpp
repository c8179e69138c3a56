/*
 * Paints the progress line from a thread of its own, while the counters it shows are atomics that
 * update() stores without taking the mutex. The painter wakes every 200 ms, reads them and redraws
 * until a flag guarded by the mutex tells it to end. Both finish() and the destructor go through
 * stop(), which joins the painter first, so the closing write never mixes with a redraw.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "leftovers.h"

namespace expd_tool {
namespace {

int terminal_columns()
{
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0)
        return w.ws_col;
    return 80;
}

}  // namespace

std::string format_duration(double seconds)
{
    // The negated test also catches NaN; draw() passes -1 while the rate is still zero, which
    // shows as "?".
    if (!(seconds >= 0) || std::isinf(seconds))
        return "?";
    // Rounding precedes the choice of unit, so 59.7 prints as "1 min 0 s", not "60 s".
    const double s = std::round(seconds);
    char buf[64];
    if (s < 60)
        std::snprintf(buf, sizeof buf, "%.0f s", s);
    else if (s < 3600)
        std::snprintf(buf, sizeof buf, "%.0f min %.0f s", std::floor(s / 60), std::fmod(s, 60));
    else if (s < 86400)
        std::snprintf(buf, sizeof buf, "%.0f h %.0f min", std::floor(s / 3600), std::floor(std::fmod(s, 3600) / 60));
    else
        std::snprintf(buf, sizeof buf, "%.0f d %.0f h", std::floor(s / 86400), std::floor(std::fmod(s, 86400) / 3600));
    return buf;
}

std::string progress_line(std::uint64_t done, std::uint64_t total, double rate, double seconds_left, int columns)
{
    char counts[128];
    std::snprintf(counts, sizeof counts, " %llu/%llu  %.0f/s  %s left", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), rate, format_duration(seconds_left).c_str());
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    std::string line;
    const std::size_t text = std::string(counts).size();
    // The bar takes what the numbers leave, 30 characters at most, none below 10.
    if (room >= text + 12) {
        // The 2 is for the brackets: with 80 columns and 45 characters of text, room is 79 and the
        // bar gets min(30, 32) = 30.
        const std::size_t width = std::min<std::size_t>(30, room - text - 2);
        // An empty run counts as complete, which avoids converting the NaN of 0/0 to an integer.
        const double share = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
        const auto filled = static_cast<std::size_t>(share * static_cast<double>(width));
        line = "[" + std::string(std::min(filled, width), '#') + std::string(width - std::min(filled, width), '.') + "]";
    }
    line += counts;
    if (line.size() > room)
        line.resize(room);
    return line;
}

Progress::Progress(std::uint64_t total, bool live) : total_(total), live_(live), start_(std::chrono::steady_clock::now())
{
    if (live_) {
        try {
            painter_ = std::thread([this] {
                std::unique_lock lock(mutex_);
                while (!stop_cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; }))
                    draw(false);
            });
        } catch (const std::system_error&) {
            live_ = false;  // no thread for the bar: the run goes on without it
        }
    }
}

Progress::~Progress()
{
    // After finish(), stop() returns false, so the summary line is not erased.
    if (stop() && live_) {
        const leftovers::WriteGuard guard;
        std::fputs("\r\033[K", stderr);
    }
}

bool Progress::stop()
{
    {
        const std::lock_guard lock(mutex_);
        if (finished_)
            return false;
        finished_ = stop_ = true;
    }
    // The mutex is released before the join because the painter must retake it to leave its wait.
    stop_cv_.notify_all();
    if (painter_.joinable())
        painter_.join();
    return true;
}

void Progress::finish()
{
    if (!stop())
        return;
    // The summary reports the full total, even if the last update() fell short of it.
    done_.store(total_.load());
    draw(true);
}

void Progress::draw(bool final_line)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::uint64_t total = total_.load(std::memory_order_relaxed);
    // The counters are loaded separately, so done can be newer than total; the clamp keeps total -
    // done from wrapping around.
    const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), total);
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
    // Nothing is drawn once a signal has begun to end the run: its message stays the last line.
    const leftovers::WriteGuard guard;
    if (final_line) {
        if (live_) {
            std::fprintf(stderr, "\r\033[K%llu evaluations in %.1f s (%.0f per second)\n",
                         static_cast<unsigned long long>(done), elapsed, rate);
            std::fflush(stderr);
        }
        return;
    }
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : -1.0;
    std::fprintf(stderr, "\r\033[K%s", progress_line(done, total, rate, left, terminal_columns()).c_str());
    std::fflush(stderr);
}

}  // namespace expd_tool
