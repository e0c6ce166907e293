/*
 * Checks the two text tables, the choice of language from a list of preferred tags, and how errors
 * render. Each table maps a numeric id to texts keyed by language tag, with "" as the default.
 * localize_for picks one entry for a tag list, get_text reports an unknown id as empty, and
 * localized_text ends the process on a missing one.
 */
#include <gtest/gtest.h>

#include "error.hpp"
#include "localization/localization.hpp"

namespace {

using namespace norvane;
using Tags = std::vector<std::string>;

TEST(Localization, TablesHoldEveryIdInBothLanguages) {
  // The counts are the number of ids in each table, and each id has exactly a default "" text and
  // an "fr" text.
  const std::pair<Localization, unsigned> tables[] = {{error_texts(), 15}, {ui_texts(), 47}};
  for (const auto& [table, count] : tables) {
    ASSERT_EQ(table.size(), count);
    for (const auto& [id, texts] : table) {
      EXPECT_EQ(texts.size(), 2u) << int(id);
      EXPECT_TRUE(texts.contains("") && texts.contains("fr")) << int(id);
    }
  }
}

TEST(Localization, TextsAreExact) {
  Localization ui = ui_texts();
  Localization errors = error_texts();
  EXPECT_EQ(ui[0][""], "Norvane installer");
  EXPECT_EQ(ui[1]["fr"], "Désinstallation Norvane");
  EXPECT_EQ(ui[3][""], "Loading components, please wait\u2026");
  EXPECT_EQ(ui[3]["fr"], "Chargement des composants, veuillez patienter\u2026");
  EXPECT_EQ(ui[11]["fr"], "Compte\u00a0:");
  EXPECT_EQ(ui[2]["fr"], "Veuillez sélectionner les composants à installer\u00a0:");
  EXPECT_EQ(ui[29][""], "Copying file {}");
  EXPECT_EQ(ui[45][""], "Can\u2019t connect to server");
  EXPECT_EQ(ui[46]["fr"], "Erreur");
  EXPECT_EQ(errors[0]["fr"], "Erreur :'(");
  EXPECT_EQ(errors[13]["fr"], "L\u2019élévation de privilèges a été refusée");
  // Two error ids share one English text; id 14 is empty in both languages.
  EXPECT_EQ(errors[11][""], errors[12][""]);
  EXPECT_EQ(errors[14][""], "");
  EXPECT_EQ(errors[14]["fr"], "");
}

TEST(Localization, LanguageChoice) {
  // Tags match regardless of case, a region falls back to its language ("fr-BE" gives "fr"), and
  // tags are tried in order until one is found ("de-DE", "fr" gives "fr"). With no match or no
  // tags the "" entry is used; "-fr" has no language part, so it falls back too.
  const LanguageTexts texts{{"", "en"}, {"fr", "fr"}, {"pt-br", "pt-br"}};
  const std::pair<Tags, const char*> cases[] = {
      {{"fr-BE", "en"}, "fr"}, {{"de", "en-GB"}, "en"}, {{}, "en"}, {{"FR"}, "fr"},
      {{"fr-CA"}, "fr"},       {{"PT-BR"}, "pt-br"},    {{"-fr"}, "en"}, {{"de-DE", "fr"}, "fr"},
  };
  for (const auto& [tags, expected] : cases) {
    const std::string* chosen = localize_for(texts, tags);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, expected) << (tags.empty() ? "(none)" : tags[0]);
  }
  // Without a "" entry an unmatched list gives nullptr, while "de-AT" still falls back to "de".
  const std::map<std::string, int> no_default{{"de", 1}};
  EXPECT_EQ(localize_for(no_default, Tags{"en-US"}), nullptr);
  EXPECT_EQ(*localize_for(no_default, Tags{"de-AT"}), 1);
}

TEST(Localization, UnknownIdsGiveNothing) {
  // The first id past each table's end gives nothing, while the table's last id is found.
  EXPECT_FALSE(get_text(ui_texts(), 47));
  EXPECT_FALSE(get_text(error_texts(), 15));
  EXPECT_TRUE(get_text(ui_texts(), 46));
  // The test prefix's locale is English.
  EXPECT_FALSE(user_preferred_languages().empty());
  EXPECT_EQ(localized_text(ui_texts(), 9), "Install");
  EXPECT_EQ(localized_text_owned(error_texts(), 2), "I/O error");
}

TEST(LocalizationDeathTest, MissingTextEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the death test in a fresh process; a missing id must exit with code
  // 3 and print "Missing text 47".
  EXPECT_EXIT(localized_text(ui_texts(), 47), testing::ExitedWithCode(3), "Missing text 47");
}

TEST(Errors, RenderingAndTextIdsThroughRefs) {
  Error hash = Error::invalid_hash();
  // Each Ref layer shows in debug, while text_id looks through every layer to the innermost error.
  Error chain = Error::ref(std::make_shared<Error>(Error::ref(std::make_shared<Error>(hash))));
  EXPECT_EQ(chain.debug(), "Ref(Ref(InvalidHash))");
  EXPECT_EQ(chain.text_id(), ErrorText::InvalidHash);
  EXPECT_EQ(Error::unknown().debug(), "Unknown");
  EXPECT_EQ(Error::unknown().text_id(), ErrorText::Unknown);
  EXPECT_EQ(insufficient_privileges_error().debug(), "IO(Other: Insufficient privileges)");
  EXPECT_EQ(insufficient_privileges_error().text_id(), ErrorText::Io);
  EXPECT_EQ(Error::windows_result(-2147024891).text_id(), ErrorText::Windows);
}

}  // namespace
