/*
 * Builds the IO Interrupted error a transfer returns when stopped.
 */
#include "installer/actions/retry.hpp"

namespace norvane {

Error stopped_transfer() { return Error::io(IoKind::Interrupted, "the transfer was stopped"); }

}  // namespace norvane
