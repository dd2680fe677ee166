#pragma once

#include <string>
#include <vector>

// "median N us, p99 N us, max N us" of latencies in microseconds, the line every latency
// benchmark prints; p99 is the nearest rank. Needs at least one value.
std::string LatencyFigures(std::vector<long long> micros);
