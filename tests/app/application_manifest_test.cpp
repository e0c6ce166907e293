/*
 * Checks the built setup executable and the test process itself. It checks that the active code
 * page is UTF-8, that the embedded manifest holds each required setting, that the version resource
 * holds 10.3.20709.1507 in both the fixed and the string form, and that icon group 1 lists exactly
 * eight square 32-bit images. Each listed size must also load back at that exact size. Resources
 * are read by loading the file as a data and image-resource module, never by running it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/strings.hpp"

namespace {

// Test programs carry the product's manifest, so this is the code page the
// product runs with.
TEST(ApplicationManifest, ActiveCodePageIsUtf8) { EXPECT_EQ(GetACP(), 65001u); }

// Reads manifest resource 1; a module that cannot be loaded and a missing resource both yield an
// empty string, which the caller's ASSERT_FALSE turns into a failure.
std::string manifest_of(const std::wstring& exe) {
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return {};
  std::string text;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    if (HGLOBAL data = LoadResource(module, res)) {
      text.assign(static_cast<const char*>(LockResource(data)), SizeofResource(module, res));
    }
  }
  FreeLibrary(module);
  return text;
}

TEST(ApplicationManifest, SetupExecutableDeclaresWhatItNeeds) {
  std::string manifest = manifest_of(norvane::to_utf16(NORVANE_SETUP_EXE));
  ASSERT_FALSE(manifest.empty());
  // Each needle is a plain substring search, and each one missing is reported on its own.
  for (const char* needle : {"level=\"asInvoker\"", "PerMonitorV2", "true/pm", ">UTF-8</activeCodePage>",
                             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}) {
    EXPECT_NE(manifest.find(needle), std::string::npos) << needle;
  }
}

TEST(ApplicationManifest, SetupExecutableCarriesVersionAndIcons) {
  std::wstring exe = norvane::to_utf16(NORVANE_SETUP_EXE);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  // The fixed version packs two parts per 32-bit word: 10.3 becomes (10 << 16) | 3 and 20709.1507
  // becomes (20709 << 16) | 1507.
  EXPECT_EQ(fixed->dwFileVersionMS, (10u << 16) | 3u);
  EXPECT_EQ(fixed->dwFileVersionLS, (20709u << 16) | 1507u);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text), &len));
  EXPECT_EQ(std::wstring(text), L"10.3.20709.1507");

  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  // Windows picks the image that fits each place exactly (16 for the title
  // bar, 32 and 48 for the shell, 256 for large views), so each size the
  // file promises must be there, in 32 bits.
  auto* dir = static_cast<PBYTE>(LockResource(LoadResource(module, group)));
  // The group directory is a 6-byte header whose bytes 4 and 5 hold the image count in
  // little-endian order, followed by 14-byte entries; a width or height byte of 0 means 256, and
  // bytes 6 and 7 of an entry hold the bit count.
  unsigned count = dir[4] | (dir[5] << 8);
  std::vector<int> sizes;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = dir + 6 + 14 * i;
    const int width = entry[0] ? entry[0] : 256;
    EXPECT_EQ(entry[1] ? entry[1] : 256, width) << "image " << i << " is square";
    EXPECT_EQ(entry[6] | (entry[7] << 8), 32) << "image " << i;
    sizes.push_back(width);
  }
  std::sort(sizes.begin(), sizes.end());
  // Sorting and comparing the whole list also fails on a duplicate or an extra size.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 96, 128, 256}));
  // And the system reads each image back at its own size.
  for (int size : sizes) {
    // The system picks the image id for the asked size; a colour bitmap as wide as that size shows
    // the exact image was found, not a scaled one.
    int id = LookupIconIdFromDirectoryEx(dir, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_NE(image, nullptr) << size;
    HICON icon = CreateIconFromResourceEx(static_cast<PBYTE>(LockResource(LoadResource(module, image))),
                                          SizeofResource(module, image), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    // GetIconInfo creates both bitmaps, and the caller must delete them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  FreeLibrary(module);
}

}  // namespace
