/*
 * Runs the account-check loop. credentials_worker polls the shared context under a shared lock,
 * and CheckSchedule decides from the fields' change time whether to reset the shown status or
 * start a check. The check itself runs with no lock held. Its outcome sets the context's verified
 * flag under an exclusive lock, and is then posted with the install permission read after that
 * write. The configured key is read from the context once, at start.
 */
#include "view/credentials_worker.hpp"

#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "norvane/config.hpp"
#include "view/invoke.hpp"

namespace norvane {

namespace {

ui::CredentialsStatus status_of(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::Accepted: return ui::CredentialsStatus::Accepted;
    case CheckOutcome::Refused: return ui::CredentialsStatus::Refused;
    case CheckOutcome::UnsafeConnection: return ui::CredentialsStatus::UnsafeConnection;
    // No login body means no request went out; the window shows this as a failure to connect.
    case CheckOutcome::NoLoginBody: return ui::CredentialsStatus::CannotConnect;
    case CheckOutcome::Failed: break;
  }
  return ui::CredentialsStatus::OtherError;
}

AccountFields read_fields(const InstallerContext& context) {
  return {context.changed_at, context.account, context.password, context.authentication_key.has_value()};
}

}  // namespace

CheckSchedule::CheckSchedule(std::optional<Bytes> first_check_key) : first_check_key_(std::move(first_check_key)) {}

CheckSchedule::Step CheckSchedule::poll(const AccountFields& fields, std::chrono::system_clock::time_point now) {
  Step step;
  // Once an edit has dropped the configured key, the typed password takes
  // its place: the key never goes out with an account it was not made for.
  if (!fields.key_configured) first_check_key_.reset();
  // Any new change time counts as an edit and re-arms the schedule. The first poll always counts
  // as one, because last_seen_ starts empty.
  if (last_seen_ != fields.changed_at) {
    last_seen_ = fields.changed_at;
    step.reset_status = true;
    // The schedule arms only with an account and something to log in with: a password, or a key
    // not yet spent.
    armed_ = fields.account && (fields.password || first_check_key_);
  }
  if (!armed_) return step;
  auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - fields.changed_at);
  // Example: with the 500 ms quiet time, a poll exactly 500 ms after the change still waits, and
  // one at 501 ms fires.
  if (quiet <= credentials_quiet_time) return step;
  armed_ = false;
  // The key is spent here even when the account turns out empty below, so it serves one firing at
  // most.
  std::optional<Bytes> key = std::exchange(first_check_key_, std::nullopt);
  if (fields.account->empty()) return step;
  step.check = PendingCheck{*fields.account, fields.password.value_or(""), std::move(key)};
  return step;
}

void reset_credentials_status(ui::MainWindow& window) { window.set_credentials_status(ui::CredentialsStatus::None); }

void show_credentials_result(ui::MainWindow& window, CheckOutcome outcome, bool install_allowed) {
  window.set_install_allowed(install_allowed);
  window.set_credentials_status(status_of(outcome));
}

void credentials_worker(ui::WeakMainWindow window, SharedDialogState state) {
  std::optional<Bytes> first_check_key;
  {
    std::shared_lock lock(state->lock);
    first_check_key = state->context.authentication_key;
  }
  CheckSchedule schedule(std::move(first_check_key));
  while (true) {
    std::this_thread::sleep_for(credentials_poll_interval);
    if (window.expired()) return;
    CheckSchedule::Step step;
    {
      std::shared_lock lock(state->lock);
      step = schedule.poll(read_fields(state->context), std::chrono::system_clock::now());
    }
    // Closures the window can no longer take are dropped: nothing to show.
    if (step.reset_status) post_to_window(window, reset_credentials_status);
    if (!step.check) continue;

    CheckOutcome outcome = run_account_check(config::key_server_host, *step.check);
    step.check.reset();
    {
      std::unique_lock lock(state->lock);
      state->context.verified = outcome == CheckOutcome::Accepted;
    }
    // The permission is read after verified is written, so it reflects this outcome.
    bool allowed = false;
    {
      std::shared_lock lock(state->lock);
      allowed = install_allowed(state->context);
    }
    post_to_window(window, [outcome, allowed](ui::MainWindow& w) { show_credentials_result(w, outcome, allowed); });
  }
}

}  // namespace norvane
