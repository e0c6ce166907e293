#include "installer/run/child_setup.hpp"
#include "package/installer_context.hpp"
#include "roles/roles.hpp"

namespace norvane {

VoidResult run_silent_installation(const Arguments& arguments, const Localization&) {
  auto context = build_installer_context(arguments);
  if (!context) return fail(context.error());
  auto outcome = run_installation_outcome(*context, true);
  if (!outcome) return fail(outcome.error());
  // A deployment tool learns only the exit code: a failed child must fail
  // this run too, with the child's own error text.
  if (auto err = get_result_value(outcome->results, "err"))
    return fail(Error::io(IoKind::Other, "the installation failed: " + *err));
  if (outcome->elevated_exit_code != 0 || outcome->user_exit_code != 0) {
    std::uint32_t code = outcome->elevated_exit_code != 0 ? outcome->elevated_exit_code : outcome->user_exit_code;
    return fail(Error::io(IoKind::Other, "the installation failed: a setup child ended with exit code " +
                                             std::to_string(code)));
  }
  return {};
}

}  // namespace norvane
