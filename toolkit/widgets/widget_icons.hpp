#pragma once
// The widgets' own small pictures, as SVG text (24 x 24 view box; the logo
// 64 x 64). Filled shapes only; holes are cut by opposite winding.

#include <string_view>

namespace tk::icons {

// A downward chevron: the combo box's opener.
inline constexpr std::string_view chevron_down =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<path d="M6 9.4 7.4 8 12 12.6 16.6 8 18 9.4 12 15.4Z"/></svg>)";

// An open eye: the line edit's reveal control while the text is masked.
inline constexpr std::string_view eye =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<path d="M1 12C3.7 7.6 7.6 5 12 5S20.3 7.6 23 12C20.3 16.4 16.4 19 12 19S3.7 16.4 1 12Z)"
    R"(M3.4 12C5.5 15.1 8.6 17 12 17S18.5 15.1 20.6 12C18.5 8.9 15.4 7 12 7S5.5 8.9 3.4 12Z"/>)"
    R"(<circle cx="12" cy="12" r="3.2"/></svg>)";

// The eye struck through: shown while the text is revealed.
inline constexpr std::string_view eye_off =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<path d="M1 12C3.7 7.6 7.6 5 12 5S20.3 7.6 23 12C20.3 16.4 16.4 19 12 19S3.7 16.4 1 12Z)"
    R"(M3.4 12C5.5 15.1 8.6 17 12 17S18.5 15.1 20.6 12C18.5 8.9 15.4 7 12 7S5.5 8.9 3.4 12Z"/>)"
    R"(<circle cx="12" cy="12" r="3.2"/><path d="M3.4 2 22 20.6 20.6 22 2 3.4Z"/></svg>)";

// The toolkit's logo for its about box: a blue tile with three layout bars
// and a round knob, the pieces a window is built from.
inline constexpr std::string_view logo =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">)"
    R"(<rect x="2" y="2" width="60" height="60" rx="14" fill="#2f6fde"/>)"
    R"(<rect x="13" y="15" width="38" height="8" rx="4" fill="#ffffff"/>)"
    R"(<rect x="13" y="28" width="26" height="8" rx="4" fill="#ffffff" fill-opacity="0.85"/>)"
    R"(<rect x="13" y="41" width="16" height="8" rx="4" fill="#ffffff" fill-opacity="0.7"/>)"
    R"(<circle cx="45" cy="45" r="6" fill="#ffc53d"/></svg>)";

}  // namespace tk::icons
