// The error view's texts, the configuration application's arguments and the
// install worker's progress.
#include <gtest/gtest.h>

#include "installer/run/progress_run.hpp"
#include "view/configuration_application.hpp"
#include "view/error_texts.hpp"
#include "view/progress_dialog.hpp"

namespace norvane {
namespace {

// The text that error_texts() holds for id.
std::string error_text(ErrorText id) { return localized_text_owned(error_texts(), id); }

// Every error gets the same title and message; the kind names the error's variant, found by
// following Ref chains to their end, two levels down to Http in the last case, while the detail is
// debug() of the error as given.
TEST(ErrorView, KindFollowsRefChainsDetailRendersTheErrorAsGiven) {
  auto shared = [](Error e) { return std::make_shared<const Error>(std::move(e)); };
  struct Case {
    Error error;
    ErrorText kind;
  } cases[] = {
      {Error::io(IoKind::NotFound, "gone"), ErrorText::Io},
      {Error::ui_platform("no window"), ErrorText::UiPlatform},
      {Error::windows(5), ErrorText::Windows},
      {Error::windows_result(-2147024891), ErrorText::Windows},
      {Error::json("bad manifest"), ErrorText::Json},
      {Error::interior_nul("a\\0b"), ErrorText::InteriorNul},
      {Error::shell_link("no link"), ErrorText::ShellLink},
      {Error::http(404, "Not Found"), ErrorText::Http},
      {Error::invalid_hash(), ErrorText::InvalidHash},
      {Error::invalid_size(), ErrorText::InvalidSize},
      {Error::unauthorized(), ErrorText::Unauthorized},
      {Error::unknown(), ErrorText::Unknown},
      {Error::ref(shared(Error::ref(shared(Error::http(500, "Server Error"))))), ErrorText::Http},
  };
  for (const Case& c : cases) {
    ErrorViewTexts texts = error_view_texts(c.error, error_texts());
    EXPECT_EQ(texts.title, "Error :'(");
    EXPECT_EQ(texts.message, "An unexpected error occurred. Please contact the technical support");
    EXPECT_EQ(texts.kind, error_text(c.kind)) << c.error.debug();
    EXPECT_EQ(texts.detail, c.error.debug());
  }
  // The detail keeps the chain: the error as passed in, not the one it names.
  Error chained = Error::ref(shared(Error::invalid_size()));
  EXPECT_EQ(error_view_texts(chained, error_texts()).detail, "Ref(InvalidSize)");
  // Unknown has an empty kind text.
  EXPECT_EQ(error_text(ErrorText::Unknown), "");
}

TEST(ErrorView, ReportedErrorIsTheKindWithoutDetail) {
  // An error reported as text is shown as the kind verbatim, with the table's title and message
  // and no detail.
  ErrorViewTexts texts = reported_error_texts("IO(Other: registration failed)", error_texts());
  EXPECT_EQ(texts.title, error_text(ErrorText::Title));
  EXPECT_EQ(texts.message, error_text(ErrorText::Message));
  EXPECT_EQ(texts.kind, "IO(Other: registration failed)");
  EXPECT_EQ(texts.detail, "");
}

// Arguments come in the order password, token, account, override flag, with the password in
// quotes; a configured authentication key or a missing account yields no arguments at all.
TEST(ConfigurationApplication, AccountArgumentsOnlyWithoutAKey) {
  InstallerContext context;
  context.account = "alice";
  context.password = "s3cret word";
  context.override_account = true;
  EXPECT_EQ(configuration_arguments(context), " --password=\"s3cret word\" --account=alice --override-account");
  context.token = "tok";
  context.override_account = false;
  EXPECT_EQ(configuration_arguments(context), " --password=\"s3cret word\" --create-with-token=tok --account=alice");
  context.authentication_key = Bytes{1};
  EXPECT_EQ(configuration_arguments(context), "");
  context.authentication_key.reset();
  context.account.reset();  // nothing to register without an account
  EXPECT_EQ(configuration_arguments(context), "");
}

// The fraction is min plus (max - min) times done over total, out of 100, capped at 1: 5 of 10 in
// 40..100 gives 70, so 0.7; 3 of 6 in 0..250 gives 125, capped to 1.
TEST(InstallProgress, FractionWithinTheChildsRange) {
  struct Case {
    std::uint64_t done, total;
    std::uint32_t min, max;
    float expected;
  } cases[] = {
      {0, 10, 0, 100, 0.f},      {5, 10, 0, 100, 0.5f}, {0, 10, 40, 100, 0.4f}, {5, 10, 40, 100, 0.7f},
      {1, 4, 0, 50, 0.125f},     {0, 0, 40, 100, 0.4f},  // weightless steps: nothing finished yet
      {10, 10, 90, 20, 1.f},     // a range given backwards stays on the bar
      {3, 6, 0, 250, 1.f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(progress_fraction(c.done, c.total, c.min, c.max), c.expected)
        << c.done << "/" << c.total << " in " << c.min << ".." << c.max;
}

// Builds a step of the given weight and a fixed package status that appends its text to ran when
// it runs and returns invalid_hash if fails is set.
InstallStep step(std::string text, std::uint32_t weight, std::vector<std::string>& ran, bool fails = false) {
  auto status = std::make_shared<const StepStatus>(StepStatus{"Backup Agent", "Agent", Rgba{1, 2, 3, 0x40}});
  return InstallStep{text, status,
                     [text, &ran, fails]() -> VoidResult {
                       ran.push_back(text);
                       if (fails) return fail(Error::invalid_hash());
                       return {};
                     },
                     weight};
}

TEST(InstallProgress, ReportsBeforeEachStepAndStopsAtTheFirstFailure) {
  std::vector<std::string> ran;
  std::vector<ProgressReport> reports;
  Plan plan;
  plan.push_back(step("download", 30, ran));
  plan.push_back(step("register", 10, ran, true));
  plan.push_back(step("shortcut", 20, ran));
  // Weights 30, 10 and 20 make 60, mapped into 40..100: before download nothing is done, 0.4;
  // before register 30 of 60, 0.7. The failing register stops the run, so shortcut neither runs
  // nor reports, and its error comes back unchanged.
  auto outcome = run_with_progress(std::move(plan), 40, 100, [&](ProgressReport r) { reports.push_back(r); });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), Error::invalid_hash());
  EXPECT_EQ(ran, (std::vector<std::string>{"download", "register"}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].step_title, "download");
  EXPECT_FLOAT_EQ(reports[0].progress, 0.4f);
  EXPECT_EQ(reports[0].package_title, "Backup Agent");
  EXPECT_EQ(reports[0].package_short_title, "Agent");
  EXPECT_EQ(reports[0].package_tint, (Rgba{1, 2, 3, 0x40}));
  EXPECT_FLOAT_EQ(reports[1].progress, 0.4f + 0.6f * 30.f / 60.f);

  ran.clear();
  reports.clear();
  // An empty plan succeeds without reporting.
  EXPECT_TRUE(run_with_progress({}, 0, 100, [&](ProgressReport r) { reports.push_back(r); }));
  EXPECT_TRUE(reports.empty());
}

// However the progress window's loop ends, exit code 0 means the last step
// ran; a close while the plan runs is refused.
TEST(InstallProgress, OnlyTheLastStepEndsTheRunWithoutError) {
  // A slot with no error that is not finished means the plan is still running: closing is refused
  // and the outcome is an Interrupted IO error.
  FailedRunSlot running;
  EXPECT_EQ(progress_close_response(running), tk::CloseResponse::KeepWindowShown);
  auto interrupted = progress_outcome(running);
  ASSERT_FALSE(interrupted);
  ASSERT_NE(interrupted.error().io_failure(), nullptr);
  EXPECT_EQ(interrupted.error().io_failure()->kind, IoKind::Interrupted);

  // After a failure the window may hide, and the outcome refers to the stored error.
  FailedRunSlot failed;
  failed.error = std::make_shared<const Error>(Error::invalid_hash());
  EXPECT_EQ(progress_close_response(failed), tk::CloseResponse::Hide);
  auto refused = progress_outcome(failed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Error::ref(*failed.error));

  // A finished run with no error succeeds.
  FailedRunSlot finished;
  finished.finished = true;
  EXPECT_TRUE(progress_outcome(finished));
}

}  // namespace
}  // namespace norvane
