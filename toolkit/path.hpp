// Vector paths: move, line, quadratic and cubic curves, elliptical arcs.
#pragma once

#include <vector>

#include "toolkit/geometry.hpp"

namespace tk {

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

class Path {
 public:
  void move_to(Point p);
  void line_to(Point p);
  void quad_to(Point c, Point p);
  void cubic_to(Point c1, Point c2, Point p);
  // An SVG elliptical arc from the current point to p.
  void arc_to(float rx, float ry, float x_rotation_degrees, bool large_arc, bool sweep, Point p);
  void close();

  void add_rect(const Rect& r);
  void add_rounded_rect(const Rect& r, float radius);
  void add_ellipse(Point centre, float rx, float ry);

  bool empty() const { return commands_.empty(); }
  Point current_point() const { return current_; }

  // Flattened into closed polygons (device coordinates after `t`).
  std::vector<std::vector<Point>> flatten(const Transform& t, float tolerance = 0.2f) const;

 private:
  enum class Op : std::uint8_t { Move, Line, Quad, Cubic, Close };
  struct Command {
    Op op;
    Point p[3];
  };
  std::vector<Command> commands_;
  Point current_{}, start_{};
};

}  // namespace tk
