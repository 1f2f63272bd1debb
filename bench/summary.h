// Summaries of measured durations (nearest-rank percentiles and the largest value) and the
// "result <name> <value>" lines through which the benchmarks hand their figures to bench/run.sh.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

struct Summary {
    std::size_t count = 0;
    double p50_ms = std::numeric_limits<double>::quiet_NaN();
    double p90_ms = std::numeric_limits<double>::quiet_NaN();
    double p99_ms = std::numeric_limits<double>::quiet_NaN();
    double max_ms = std::numeric_limits<double>::quiet_NaN();
};

// The smallest value with at least the fraction of all values at or below it; sorted must not
// be empty.
inline double nearest_rank(const std::vector<double>& sorted, double fraction) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Every field but count stays NaN when there are no values.
inline Summary summarise(std::vector<double> values_ms) {
    Summary summary;
    summary.count = values_ms.size();
    if (values_ms.empty()) return summary;
    std::sort(values_ms.begin(), values_ms.end());
    summary.p50_ms = nearest_rank(values_ms, 0.50);
    summary.p90_ms = nearest_rank(values_ms, 0.90);
    summary.p99_ms = nearest_rank(values_ms, 0.99);
    summary.max_ms = values_ms.back();
    return summary;
}

inline void print_result(std::FILE* out, const std::string& name, double value) {
    std::fprintf(out, "result %s %.4g\n", name.c_str(), value);
    std::fflush(out);
}

inline void print_summary(std::FILE* out, const std::string& prefix, const Summary& summary) {
    print_result(out, prefix + "_count", static_cast<double>(summary.count));
    print_result(out, prefix + "_p50_ms", summary.p50_ms);
    print_result(out, prefix + "_p90_ms", summary.p90_ms);
    print_result(out, prefix + "_p99_ms", summary.p99_ms);
    print_result(out, prefix + "_max_ms", summary.max_ms);
}
