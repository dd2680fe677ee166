/*
 * Sorts the latencies once, then picks each figure by its rank.
 */
#include "latency_figures.h"

#include <algorithm>
#include <cstdio>

namespace {

// For 100 values, share 0.99 gives 98.01 + 0.5, cut to index 98.
long long Rank(const std::vector<long long>& sorted, double share) {
  return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5)];
}

}  // namespace

std::string LatencyFigures(std::vector<long long> micros) {
  std::sort(micros.begin(), micros.end());
  char text[96];
  std::snprintf(text, sizeof text, "median %5lld us, p99 %5lld us, max %6lld us",
                Rank(micros, 0.5), Rank(micros, 0.99), micros.back());
  return text;
}
