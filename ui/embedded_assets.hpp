// Files linked into the executable (see norvane_embed in cmake/norvane.cmake).
#pragma once

#include <span>

std::span<const unsigned char> norvane_inter_regular();
std::span<const unsigned char> norvane_inter_semibold();
std::span<const unsigned char> norvane_inter_black();
// The program icon (.ico bytes), read once from the executable's resources
// (the icon group of the generated icon.rc): empty where it lacks them.
std::span<const unsigned char> norvane_setup_icon();
std::span<const unsigned char> norvane_uac_svg();
std::span<const unsigned char> norvane_about_logo();
