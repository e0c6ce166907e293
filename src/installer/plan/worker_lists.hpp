// The four lists a worker is given on its command line.
#pragma once

#include "arguments.hpp"
#include "installer/plan/worker_plan.hpp"

namespace norvane {

// Refs without version get the source's latest version for --os and the
// channel; a ref whose lookup fails is left out.
WorkerLists build_worker_lists(const Arguments& arguments);

}  // namespace norvane
