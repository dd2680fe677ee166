// kt90rx-sim --replay: the adapter answers as the adapter in a kt90rx-downloader trace did.
// What the tool sent in the trace is what the replay expects to receive, byte for byte and
// at the same line speed; each chunk the adapter sent goes out once the tool has sent all
// that preceded it in the trace, after the delay the trace shows. The first departure from
// the trace ends the answers and is the run's problem. Simulator thread only.
#pragma once

#include <string>
#include <vector>

// Reads the trace; false (with the file and line in `error`) when it cannot be read.
bool LoadReplay(const std::string& path, std::string& error);
// The same from the trace's text; `name` stands for the file in errors.
bool LoadReplayText(const std::string& text, const std::string& name, std::string& error);

// True once a trace has been loaded: the adapter then answers from it alone.
bool ReplayActive();
// Drops the trace: an adapter started afterwards answers as itself.
void ForgetReplay();
// Queues what the adapter sent before the tool's first byte; call as the adapter starts.
void StartReplay();
// A byte from the tool, at the speed its port was at, received at `now` on the adapter's
// clock (Adapter.unitsPerMs to the millisecond).
void ReplayReceive(unsigned char byte, unsigned speed, long long now);

// The departure from the trace, if any: the first differing byte, or what the tool did not
// send of it.
std::vector<std::string> ReplayProblems();
