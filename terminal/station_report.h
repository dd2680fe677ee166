// The station's report: one "adapter" record per port probed, then a "summary", as JSON
// Lines (--report FILE) and the ports' records as CSV (--report-csv FILE). Each file is
// written whole beside its name and renamed into place, so that a reader never sees half.
#pragma once

#include <string>

// False, having said why, when a report's folder cannot take the file (before anything
// is sent).
bool StationReportsUsable();
// Writes the reports asked for; false, having said why, when one could not be written.
bool WriteStationReports(const std::string& started, const std::string& ended);
