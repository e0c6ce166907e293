/*
 * Checks which texts parse as versions and how version folder names order: numerically component
 * by component, with leading zeros and trailing zero components ignored, no overflow on long
 * numbers, and unparsable names before any parsable one.
 */
#include <gtest/gtest.h>

#include "util/version.hpp"

namespace {

using namespace norvane;

TEST(Version, WhatReadsAsAVersion) {
  for (const char* text : {"10", "10.3.20709.1507", "007.1", "0"}) EXPECT_TRUE(Version::parse(text)) << text;
  for (const char* text : {"", "1.", ".1", "1..2", "v1.2", "1.2-beta", " 1.2", "1,2", "latest"}) {
    EXPECT_FALSE(Version::parse(text)) << text;
  }
}

TEST(Version, OrderOfVersionFolders) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool lt;
  };
  // Folders are compared by their last component, so "C:\p\1.2.3" is not before "D:\1.2.3", and
  // "C:\v\", whose last component is empty, sorts first like "broken".
  const Case cases[] = {
      {L"10.2", L"10.10", true},         {L"10.10", L"10.2", false},
      {L"C:\\p\\1.2.3", L"D:\\1.2.3", false}, {L"1.2.3", L"1.2.3", false},
      {L"1.2", L"1.2.0", false},         {L"1.2.0", L"1.2", false},
      {L"1.2", L"1.2.1", true},          {L"99999999999999999999.1", L"100000000000000000000", true},
      {L"007", L"7", false},             {L"broken", L"1.0", true},
      {L"1.0", L"broken", false},        {L"broken", L"other", false},
      {L"other", L"broken", false},      {L"C:\\v\\", L"1.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_lt(c.a, c.b), c.lt) << std::filesystem::path(c.a).string() << " < "
                                          << std::filesystem::path(c.b).string();
  }
  // compare_versions gives an ordering, or nullopt when either side fails to parse.
  EXPECT_EQ(compare_versions("10.3", "10.3.0"), std::strong_ordering::equal);
  EXPECT_EQ(compare_versions("x", "1"), std::nullopt);
}

}  // namespace
