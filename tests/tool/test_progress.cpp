// The progress line: durations in days and hours, and a line that never wraps.
#include <gtest/gtest.h>

#include <string>

#include "progress.h"

namespace {

using expd_tool::format_duration;
using expd_tool::progress_line;

TEST(Progress, DurationsInTheLargestUsefulUnits)
{
    // Seconds are rounded before they are split, so 59.6 becomes 60 and reads "1 min 0 s". Units
    // below the two shown are dropped: 1670093 s is 19 days, 7 hours and nearly 55 minutes,
    // written "19 d 7 h". A negative duration stands for unknown.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},           {42.4, "42 s"},           {59.6, "1 min 0 s"},      {725, "12 min 5 s"},
        {3600, "1 h 0 min"},  {11520, "3 h 12 min"},    {86399, "23 h 59 min"},   {86400, "1 d 0 h"},
        {1670093, "19 d 7 h"}, {-1, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
}

TEST(Progress, LineFitsTheTerminalAndHasNoLineBreak)
{
    for (int columns : {1, 2, 10, 20, 40, 80, 200}) {
        const std::string line = progress_line(123456, 1000000000, 2.5e6, 1670093, columns);
        // The line must stay one short of the width, leaving the last column free; for a width of
        // 1 a single character is tolerated.
        EXPECT_LT(line.size(), static_cast<std::size_t>(columns > 1 ? columns : 2)) << columns << ": " << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
    const std::string wide = progress_line(500, 1000, 100, 5, 200);
    // 500 of 1000 is half, so half of the bar's cells are filled.
    EXPECT_NE(wide.find("[###############...............]"), std::string::npos) << wide;
    EXPECT_NE(wide.find("500/1000"), std::string::npos) << wide;
    EXPECT_NE(wide.find("5 s left"), std::string::npos) << wide;
    EXPECT_NE(progress_line(0, 10, 1, 1670093, 80).find("19 d 7 h left"), std::string::npos);
}

}  // namespace
