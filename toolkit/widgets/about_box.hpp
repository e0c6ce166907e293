// The toolkit's own credit: its logo, its name and its version line, 150
// wide.
#pragma once

#include "toolkit/layout.hpp"

namespace tk {

inline constexpr const char* toolkit_name = "tk";
inline constexpr const char* toolkit_version = "1.0";

class AboutBox : public HorizontalLayout {
 public:
  AboutBox();
  std::string_view kind() const override { return "AboutBox"; }
  Role role() const override { return Role::Group; }
  std::string label() const override;

  static constexpr float box_width = 150;
  static constexpr float logo_size = 36;
};

}  // namespace tk
