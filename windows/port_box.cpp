#include "port_box.h"

#include <algorithm>

#include "port_list.h"
#include "port_names.h"
#include "texts.h"
#include "text_win32.h"

namespace {

bool EntryAt(HWND list, LRESULT index, std::string& entry) {
  LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return false;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  entry = ShiftJisFromWide(text.c_str());
  return true;
}

LRESULT EntryCount(HWND list) {
  LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  return count == CB_ERR ? 0 : count;
}

LONG TextWidth(HDC dc, const std::string& text) {
  std::wstring wide = WideFromShiftJis(text.c_str());
  SIZE size{};
  if (!GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size)) return 0;
  return size.cx;
}

// The dropped list is as wide as the longest entry in the list's own font, so that a
// device's name shows whole even where the closed box shows only the port.
void WidenDroppedList(HWND list) {
  HDC dc = GetDC(list);
  if (dc == nullptr) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  LONG widest = 0;
  for (LRESULT i = 0, count = EntryCount(list); i < count; ++i) {
    std::string entry;
    if (EntryAt(list, i, entry)) widest = std::max(widest, TextWidth(dc, entry));
  }
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  ReleaseDC(list, dc);
  // Room for the scroll bar a long list shows, the list's border, and the margin an entry
  // is drawn with, the last in the font's own measure so that it grows with the DPI.
  LONG width = widest + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) +
               2 * metrics.tmAveCharWidth;
  SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

// CB_ADDSTRING takes no index; CB_INSERTSTRING's -1 is the list's end.
void AddEntry(HWND list, UINT message, const std::string& entry) {
  std::wstring wide = WideFromShiftJis(entry.c_str());
  WPARAM index = message == CB_INSERTSTRING ? static_cast<WPARAM>(-1) : 0;
  SendMessageW(list, message, index, reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace

void FillPortBox(HWND list) {
  std::vector<SystemPortName> names = SystemPortNames();
  for (const std::string& port : ListPorts())
    AddEntry(list, CB_ADDSTRING, PortEntryText(port, names));
  // Inserted at the end rather than added: the sorted list places an entry by the user's
  // locale, and 自動検出 is to stay last whatever that is.
  AddEntry(list, CB_INSERTSTRING, text::AutoDetect);
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  WidenDroppedList(list);
}

bool SelectedEntry(HWND list, std::string& entry) {
  LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
  return selected != CB_ERR && EntryAt(list, selected, entry);
}

bool AutoDetectSelected(HWND list) {
  std::string entry;
  return SelectedEntry(list, entry) && entry == text::AutoDetect;
}

std::vector<std::string> ListedPorts(HWND list) {
  std::vector<std::string> ports;
  for (LRESULT i = 0, count = EntryCount(list); i < count; ++i) {
    std::string entry;
    if (EntryAt(list, i, entry) && entry != text::AutoDetect) ports.push_back(PortOfEntry(entry));
  }
  return ports;
}

bool SelectPortEntry(HWND list, const std::string& port) {
  for (LRESULT i = 0, count = EntryCount(list); i < count; ++i) {
    std::string entry;
    if (EntryAt(list, i, entry) && entry != text::AutoDetect && PortOfEntry(entry) == port)
      return SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0) != CB_ERR;
  }
  return false;
}
