// The dialog's shared state: the installer context with the selection and
// the account fields, shared by the window's handlers and the account-check
// worker, and living as long as its last holder.
#pragma once

#include <memory>
#include <shared_mutex>

#include "package/installer_context.hpp"

namespace norvane {

struct DialogState {
  explicit DialogState(InstallerContext context) : context(std::move(context)) {}

  // Writers take it exclusively; the installation run holds it shared for
  // its whole length.
  mutable std::shared_mutex lock;
  InstallerContext context;
};

using SharedDialogState = std::shared_ptr<DialogState>;

inline SharedDialogState make_dialog_state(InstallerContext context) {
  return std::make_shared<DialogState>(std::move(context));
}

}  // namespace norvane
