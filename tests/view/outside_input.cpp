// Sends a window of the setup what another program could: a close request
// or a close command from outside. It also tells whether Windows still
// shows the window (X unmaps a hidden one late under Wine).
//
//   outside_input close|sysclose|visible CLIENT-HEIGHT
//
// close posts WM_CLOSE; sysclose sends WM_SYSCOMMAND/SC_CLOSE and returns once
// the window has handled it. Exit code 0 when a visible window of the title
// with that client height was found, 1 when none was, 2 for bad arguments.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
  int height = 0;
  HWND found = nullptr;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  RECT client{};
  if (IsWindowVisible(hwnd) && std::wcscmp(title, L"Norvane installer") == 0 && GetClientRect(hwnd, &client) &&
      client.bottom - client.top == search->height) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring command = argv[1];
  Search search;
  search.height = _wtoi(argv[2]);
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
