// The three steps of a missing prerequisite: its installer downloaded into a
// folder of its own, run, deleted.
#pragma once

#include "installer/plan/plan.hpp"
#include "localization/localization.hpp"
#include "package/prerequisite/package_prerequisite.hpp"

namespace norvane {

void add_prerequisite_steps(Plan& plan, const Prerequisite& prerequisite, const Localization& ui_texts, bool silent);

}  // namespace norvane
