#include "roles.hpp"

namespace norvane {

// Until this role is built it fails, so the outcome paths can be exercised.
VoidResult run_interactive_setup(const Arguments&, const Localization&) { return fail(Error::unknown()); }

}  // namespace norvane
