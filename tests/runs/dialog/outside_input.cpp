// Sends a window of the setup what another program could: a close request
// or a close command from outside. It also tells whether Windows still
// shows the window (X unmaps a hidden one late under Wine).
//
//   outside_input close|sysclose|visible CLIENT-HEIGHT TITLE
//   outside_input clipboard-set TEXT
//   outside_input clipboard -
//
// close posts WM_CLOSE; sysclose sends WM_SYSCOMMAND/SC_CLOSE and returns once
// the window has handled it. Exit code 0 when a visible window of that title
// (the setup's title is in the user's language) with that client height was
// found, 1 when none was, 2 for bad arguments.
// clipboard prints the clipboard's text (UTF-8); both end with 1 when the
// clipboard cannot be used.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring title;
  int height = 0;
  HWND found = nullptr;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  RECT client{};
  if (IsWindowVisible(hwnd) && search->title == title && GetClientRect(hwnd, &client) &&
      client.bottom - client.top == search->height) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

int set_clipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return 1;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool placed = false;
  if (memory) {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
  }
  CloseClipboard();
  return placed ? 0 : 1;
}

int print_clipboard() {
  if (!OpenClipboard(nullptr)) return 1;
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) text = chars;
    GlobalUnlock(data);
  }
  CloseClipboard();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring command = argv[1];
  if (command == L"clipboard-set" && argc == 3) return set_clipboard(argv[2]);
  if (command == L"clipboard" && argc == 3) return print_clipboard();
  if (argc != 4) return 2;
  Search search;
  search.height = _wtoi(argv[2]);
  search.title = argv[3];
  EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 1;
  if (command == L"close") {
    PostMessageW(search.found, WM_CLOSE, 0, 0);
  } else if (command == L"sysclose") {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(search.found, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 10000, &ignored);
  } else if (command != L"visible") {
    return 2;
  }
  return 0;
}
