// Our SVG reader for the subset the images use: svg with viewBox (and
// width/height), g, path (every command of the path grammar), rect, circle,
// ellipse; fill, fill-opacity, opacity, fill-rule, transform; colours in
// #rgb, #rrggbb, rgb() and the basic names.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/error.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/path.hpp"

namespace tk {

class Canvas;

class SvgDocument {
 public:
  static Result<std::shared_ptr<SvgDocument>> parse(std::string_view text);

  // The view box (user units) and the natural size.
  Rect view_box() const { return view_box_; }
  Size size() const { return size_; }

  // Draws the document scaled uniformly into `dest` (logical), centred
  // ("contain"), at `opacity`. With a `tint` every shape takes that colour
  // and keeps only its own fill opacity (an icon drawn in one colour).
  void draw(Canvas& canvas, const Rect& dest, float opacity = 1.f, std::optional<Color> tint = {}) const;

  struct Shape {
    Path path;
    Color fill;  // alpha includes fill-opacity and group opacity
    FillRule rule = FillRule::NonZero;
    Transform transform;
  };
  const std::vector<Shape>& shapes() const { return shapes_; }

 private:
  friend class SvgParser;
  Rect view_box_;
  Size size_;
  std::vector<Shape> shapes_;
};

// Parses SVG path data into `out`.
VoidResult parse_path_data(std::string_view d, Path& out);

}  // namespace tk
