// The main dialog's port list (control 1017): an entry for each port that opens, named as
// the system names its device, and 自動検出 last. Filled once, as the dialog opens.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

void FillPortBox(HWND list);
// The selected entry's text; false when no entry is selected.
bool SelectedEntry(HWND list, std::string& entry);
bool AutoDetectSelected(HWND list);
// The ports the entries open, in list order, 自動検出 left out.
std::vector<std::string> ListedPorts(HWND list);
// Selects the entry that opens `port`; false when the list has none.
bool SelectPortEntry(HWND list, const std::string& port);
