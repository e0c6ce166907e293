#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/handle.hpp"
#include "io/peb_reader.hpp"
#include "testing_support.hpp"

namespace {

using norvane::OwnedHandle;
using norvane::read_process_strings;

std::wstring with_trailing_separator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

TEST(PebReader, ReadsThisProcess) {
  auto strings = read_process_strings(GetCurrentProcess());
  ASSERT_TRUE(strings.command_line && strings.current_folder);
  EXPECT_EQ(*strings.command_line, GetCommandLineW());
  EXPECT_EQ(with_trailing_separator(*strings.current_folder),
            with_trailing_separator(std::filesystem::current_path().wstring()));
}

// A child whose line holds blanks, quotes and letters beyond ASCII, started
// in a folder of its own; the line is read back as given. Without the right
// to read its memory nothing is read, and nothing else goes wrong.
TEST(PebReader, ReadsAnotherProcessOrNothing) {
  testing_support::TempDir dir;
  auto folder = dir.path() / L"Dossier \u00e9t\u00e9";
  std::filesystem::create_directories(folder);
  std::wstring line = L"\"" + std::filesystem::path(NORVANE_CHILD_STUB).wstring() +
                      L"\" sleep=60000 \"a b\" \"quo\"\"te\" caf\u00e9";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                             folder.c_str(), &si, &pi));
  OwnedHandle process(pi.hProcess);
  OwnedHandle thread(pi.hThread);

  auto strings = read_process_strings(process.get());
  EXPECT_EQ(strings.command_line, line);
  ASSERT_TRUE(strings.current_folder);
  EXPECT_EQ(with_trailing_separator(*strings.current_folder), with_trailing_separator(folder.wstring()));

  OwnedHandle limited(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pi.dwProcessId));
  ASSERT_TRUE(limited);
  auto unread = read_process_strings(limited.get());
  EXPECT_FALSE(unread.command_line);
  EXPECT_FALSE(unread.current_folder);

  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), INFINITE);
}

}  // namespace
