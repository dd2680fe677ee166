// What the station shows: on a terminal one live line per port, redrawn in place; off one,
// plain lines, each prefixed by its port; at the end a summary table.
#pragma once

#include <string>

#include "station.h"

void StationViewBegin(bool live);
// A line of one port's story; off a terminal it is printed as "PORT: text".
void StationViewTell(const StationPortRecord& port, const std::string& text);
// Redraws the live lines when something changed since the last draw.
void StationViewDraw();
// A question below the live lines, which stay as they are until it is answered; the answer
// erases it, so that the next draw is over the same lines and no port shows two.
void StationViewAsk(const char* question);
void StationViewAnswered();
void StationSummary();
// "completed", "not completed" or "not flashed".
std::string StationOutcome(const StationPortRecord& port);
