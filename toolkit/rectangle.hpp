// A filled rectangle with rounded corners and an optional border.
#pragma once

#include "toolkit/element.hpp"

namespace tk {

class Rectangle : public Element {
 public:
  Property<Color> fill{transparent};
  Property<float> corner_radius{0.f};
  Property<float> border_width{0.f};
  Property<Color> border_color{transparent};

  void paint(Canvas& canvas) override;
  std::string_view kind() const override { return "Rectangle"; }
};

}  // namespace tk
