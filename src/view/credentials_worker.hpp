// The account-check worker: follows the account fields of the dialog's
// shared state, checks them against the key server once the typing has
// paused, and posts the outcome to the window.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ui/main_window.hpp"
#include "view/account_check.hpp"
#include "view/dialog_state.hpp"

namespace norvane {

inline constexpr std::chrono::milliseconds credentials_poll_interval{100};
// A check starts only once the fields have rested longer than this.
inline constexpr std::chrono::milliseconds credentials_quiet_time{500};

// What one poll reads of the context.
struct AccountFields {
  std::chrono::system_clock::time_point changed_at;
  std::optional<std::string> account;
  std::optional<std::string> password;
  // The context still holds the configured authentication key (an edit
  // drops it).
  bool key_configured = false;
};

// When to check: armed by a change of the fields, fired once they have been
// quiet long enough. The configured key serves one check at most.
class CheckSchedule {
 public:
  explicit CheckSchedule(std::optional<Bytes> first_check_key);

  struct Step {
    bool reset_status = false;  // the fields changed: the shown outcome is stale
    std::optional<PendingCheck> check;
  };
  Step poll(const AccountFields& fields, std::chrono::system_clock::time_point now);

 private:
  std::optional<Bytes> first_check_key_;
  std::optional<std::chrono::system_clock::time_point> last_seen_;
  bool armed_ = false;
};

// The thread body. It runs until the window is gone: with the dialog over,
// nothing it finds could be shown.
void credentials_worker(ui::WeakMainWindow window, SharedDialogState state);

// On the UI thread.
void reset_credentials_status(ui::MainWindow& window);
void show_credentials_result(ui::MainWindow& window, CheckOutcome outcome, bool install_allowed);

}  // namespace norvane
