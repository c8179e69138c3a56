// The reports of `expd accuracy`: the text report, and the same figures as one JSON object.
#pragma once

#include <string>

#include "accuracy_sweep.h"

namespace expd_tool {

// The first line, printed before the sampling starts.
void print_report_header(const SweepOptions& options);

// Histogram, tail classes beside their proved bounds (for the run's rounding mode), the
// worst inputs, the summary of what is proved.
void print_report(const SweepResult& result, const SweepOptions& options);

// The JSON report (expd(1), JSON OUTPUT), written through nlohmann-json.
std::string json_report(const SweepResult& result, const SweepOptions& options, const std::string& version);

}  // namespace expd_tool
