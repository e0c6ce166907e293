// The built-in licence table and the model the window shows from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "view/licences.hpp"

namespace norvane {
namespace {

TEST(LicenceTable, RecordsAreSortedUniqueAndComplete) {
  const std::vector<LicenceRecord> records = open_source_licences();
  ASSERT_FALSE(records.empty());
  const std::regex version(R"(\d+\.\d+\.\d+(\+[0-9A-Za-z.-]+)?)");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const LicenceRecord& r = records[i];
    SCOPED_TRACE(std::string(r.name));
    EXPECT_FALSE(r.name.empty());
    EXPECT_TRUE(std::none_of(r.name.begin(), r.name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    EXPECT_TRUE(std::regex_match(std::string(r.version), version)) << r.version;
    EXPECT_FALSE(r.licence.empty());
    EXPECT_TRUE(r.repository.empty() || r.repository.starts_with("http://") || r.repository.starts_with("https://"))
        << r.repository;
    // Byte order, names unique.
    if (i > 0) {
      EXPECT_LT(records[i - 1].name, r.name);
    }
  }
  // The records refer to the program's constant texts rather than copies.
  EXPECT_EQ(open_source_licences().front().name.data(), records.front().name.data());
}

// A new library in setup.exe without its row fails here.
TEST(LicenceTable, NamesEveryPackageThatSetupExeLinks) {
  std::ifstream linked(NORVANE_LINKED_PACKAGES);
  ASSERT_TRUE(linked) << NORVANE_LINKED_PACKAGES;
  std::set<std::string> names;
  for (const LicenceRecord& r : open_source_licences()) names.emplace(r.name);
  int count = 0;
  for (std::string package; std::getline(linked, package);) {
    ++count;
    EXPECT_TRUE(names.contains(package)) << "setup.exe links " << package << ", which the licence table lacks";
  }
  // The C runtime and the compiler's runtime at the least.
  EXPECT_GE(count, 2);
}

TEST(LicenceModel, OneEntryPerRecordInTableOrder) {
  // Out of order on purpose: the conversion keeps the order it is given.
  const LicenceRecord records[] = {
      {"zeta", "1.0.0", "https://zeta.example/", "MIT"},
      {"alpha", "2.1.0+ds", "", "Apache-2.0 OR MIT"},
      {"alpha", "2.1.0+ds", "", "Apache-2.0 OR MIT"},
  };
  const auto model = licence_model(records);
  ASSERT_EQ(model->row_count(), 3u);
  EXPECT_EQ(*model->row_data(0), (ui::LicenceEntry{"MIT", "zeta", "https://zeta.example/", "1.0.0"}));
  EXPECT_EQ(*model->row_data(1), (ui::LicenceEntry{"Apache-2.0 OR MIT", "alpha", "", "2.1.0+ds"}));
  EXPECT_EQ(*model->row_data(2), *model->row_data(1));

  const std::vector<LicenceRecord> table = open_source_licences();
  const auto shipped = licence_model(table);
  ASSERT_EQ(shipped->row_count(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ui::LicenceEntry e = *shipped->row_data(i);
    EXPECT_EQ(e, (ui::LicenceEntry{std::string(table[i].licence), std::string(table[i].name),
                                   std::string(table[i].repository), std::string(table[i].version)}));
  }
}

}  // namespace
}  // namespace norvane
