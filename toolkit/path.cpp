/*
 * Builds a path as a list of move, line, quadratic, cubic and close commands while keeping the
 * current point and the start of the subpath. Arcs, rectangles and ellipses are reduced to these
 * commands. flatten walks the list, transforms every point, and samples curves into polylines. It
 * opens a new polygon at each move and at the first segment after a close.
 */
#include "toolkit/path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tk {

void Path::move_to(Point p) {
  commands_.push_back({Op::Move, {p}});
  current_ = start_ = p;
}

void Path::line_to(Point p) {
  // Drawing before any move opens a subpath at the current point, which is the origin on a new
  // path.
  if (commands_.empty()) move_to(current_);
  commands_.push_back({Op::Line, {p}});
  current_ = p;
}

void Path::quad_to(Point c, Point p) {
  if (commands_.empty()) move_to(current_);
  commands_.push_back({Op::Quad, {c, p}});
  current_ = p;
}

void Path::cubic_to(Point c1, Point c2, Point p) {
  if (commands_.empty()) move_to(current_);
  commands_.push_back({Op::Cubic, {c1, c2, p}});
  current_ = p;
}

void Path::close() {
  // Closing an empty path does nothing; otherwise the current point returns to the subpath start,
  // where the next segment begins.
  if (commands_.empty()) return;
  commands_.push_back({Op::Close, {}});
  current_ = start_;
}

void Path::arc_to(float rx, float ry, float x_rotation_degrees, bool large_arc, bool sweep, Point p) {
  Point p0 = current_;
  // An arc that ends where it starts draws nothing.
  if (p0 == p) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // A vanishing radius degenerates to a straight line to p.
  if (rx < 1e-6f || ry < 1e-6f) {
    line_to(p);
    return;
  }
  // Endpoint to centre parameterisation (SVG implementation notes, F.6.5).
  const double phi = x_rotation_degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(phi), sn = std::sin(phi);
  const double dx2 = (p0.x - p.x) / 2.0, dy2 = (p0.y - p.y) / 2.0;
  // x1p and y1p are half the chord, rotated into the ellipse's own axes.
  const double x1p = cs * dx2 + sn * dy2, y1p = -sn * dx2 + cs * dy2;
  double rxd = rx, ryd = ry;
  double lambda = (x1p * x1p) / (rxd * rxd) + (y1p * y1p) / (ryd * ryd);
  // A lambda above 1 means the radii cannot span the chord, so both are scaled by sqrt(lambda)
  // until the ellipse just fits. With rx = ry = 1, no rotation and a horizontal chord of 4, x1p =
  // 2, lambda = 4, and both radii become 2.
  if (lambda > 1) {
    rxd *= std::sqrt(lambda);
    ryd *= std::sqrt(lambda);
  }
  double num = rxd * rxd * ryd * ryd - rxd * rxd * y1p * y1p - ryd * ryd * x1p * x1p;
  double den = rxd * rxd * y1p * y1p + ryd * ryd * x1p * x1p;
  // Clamping at 0 keeps rounding from taking the root of a slightly negative number.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // The sign picks which of the two possible centres gives the requested large-arc and sweep
  // combination.
  if (large_arc == sweep) coef = -coef;
  const double cxp = coef * rxd * y1p / ryd, cyp = -coef * ryd * x1p / rxd;
  const double cx = cs * cxp - sn * cyp + (p0.x + p.x) / 2.0;
  const double cy = sn * cxp + cs * cyp + (p0.y + p.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    // Signed angle between two vectors from atan2 of their cross and dot products, within (-pi,
    // pi].
    double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return a;
  };
  const double ux = (x1p - cxp) / rxd, uy = (y1p - cyp) / ryd;
  const double vx = (-x1p - cxp) / rxd, vy = (-y1p - cyp) / ryd;
  double theta = angle(1, 0, ux, uy);
  double delta = angle(ux, uy, vx, vy);
  // The span is forced to the direction the sweep flag asks for, going the long way round if
  // needed.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  // Cubic segments of at most a quarter turn.
  int segments = static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-7));
  segments = std::max(segments, 1);
  const double step = delta / segments;
  // k is the control-arm length of a unit-circle cubic spanning step; for a quarter turn it is
  // 4/3·tan(pi/8) ≈ 0.5523.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < segments; ++i) {
    double a1 = theta + i * step, a2 = a1 + step;
    double c1x = std::cos(a1) - k * std::sin(a1), c1y = std::sin(a1) + k * std::cos(a1);
    double c2x = std::cos(a2) + k * std::sin(a2), c2y = std::sin(a2) - k * std::cos(a2);
    double ex = std::cos(a2), ey = std::sin(a2);
    auto map = [&](double x, double y) {
      x *= rxd;
      y *= ryd;
      return Point{static_cast<float>(cs * x - sn * y + cx), static_cast<float>(sn * x + cs * y + cy)};
    };
    // The last segment ends exactly at p so that rounding in the mapping cannot shift the
    // endpoint.
    Point end = i == segments - 1 ? p : map(ex, ey);
    cubic_to(map(c1x, c1y), map(c2x, c2y), end);
  }
}

void Path::add_rect(const Rect& r) {
  move_to({r.x, r.y});
  line_to({r.right(), r.y});
  line_to({r.right(), r.bottom()});
  line_to({r.x, r.bottom()});
  close();
}

void Path::add_rounded_rect(const Rect& r, float radius) {
  // The radius is limited to half the shorter side: a 10 by 4 rectangle with radius 5 gets radius
  // 2. A radius of zero or less falls back to a plain rectangle.
  radius = std::min({radius, r.width / 2, r.height / 2});
  if (radius <= 0) {
    add_rect(r);
    return;
  }
  // The same quarter-circle control constant as k for a quarter turn in arc_to.
  const float k = radius * 0.5522847f;
  const float l = r.x, t = r.y, rr = r.right(), b = r.bottom();
  move_to({l + radius, t});
  line_to({rr - radius, t});
  cubic_to({rr - radius + k, t}, {rr, t + radius - k}, {rr, t + radius});
  line_to({rr, b - radius});
  cubic_to({rr, b - radius + k}, {rr - radius + k, b}, {rr - radius, b});
  line_to({l + radius, b});
  cubic_to({l + radius - k, b}, {l, b - radius + k}, {l, b - radius});
  line_to({l, t + radius});
  cubic_to({l, t + radius - k}, {l + radius - k, t}, {l + radius, t});
  close();
}

void Path::add_ellipse(Point c, float rx, float ry) {
  const float kx = rx * 0.5522847f, ky = ry * 0.5522847f;
  move_to({c.x + rx, c.y});
  cubic_to({c.x + rx, c.y + ky}, {c.x + kx, c.y + ry}, {c.x, c.y + ry});
  cubic_to({c.x - kx, c.y + ry}, {c.x - rx, c.y + ky}, {c.x - rx, c.y});
  cubic_to({c.x - rx, c.y - ky}, {c.x - kx, c.y - ry}, {c.x, c.y - ry});
  cubic_to({c.x + kx, c.y - ry}, {c.x + rx, c.y - ky}, {c.x + rx, c.y});
  close();
}

namespace {
int subdivisions(float length_estimate, float tolerance) {
  // The count grows with the square root of the control-polygon length over the tolerance, within
  // 1 to 128. A length of 20 at tolerance 0.2 gives ceil(10·0.6) = 6.
  int n = static_cast<int>(std::ceil(std::sqrt(length_estimate / tolerance) * 0.6f));
  return std::clamp(n, 1, 128);
}
float dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

std::vector<std::vector<Point>> Path::flatten(const Transform& t, float tolerance) const {
  std::vector<std::vector<Point>> out;
  std::vector<Point>* poly = nullptr;
  Point cur{}, start{};
  auto begin = [&](Point p) {
    out.emplace_back();
    poly = &out.back();
    poly->push_back(p);
  };
  for (const auto& c : commands_) {
    switch (c.op) {
      case Op::Move:
        cur = start = t.apply(c.p[0]);
        begin(cur);
        break;
      case Op::Line:
        // A line after a close opens a new polygon at the point the close returned to.
        if (!poly) begin(cur);
        cur = t.apply(c.p[0]);
        poly->push_back(cur);
        break;
      case Op::Quad: {
        if (!poly) begin(cur);
        Point p1 = t.apply(c.p[0]), p2 = t.apply(c.p[1]);
        int n = subdivisions(dist(cur, p1) + dist(p1, p2), tolerance);
        for (int i = 1; i <= n; ++i) {
          float u = static_cast<float>(i) / n, v = 1 - u;
          // Sampling starts at i = 1 because the curve's start point is already in the polygon.
          poly->push_back({v * v * cur.x + 2 * v * u * p1.x + u * u * p2.x, v * v * cur.y + 2 * v * u * p1.y + u * u * p2.y});
        }
        cur = p2;
        break;
      }
      case Op::Cubic: {
        if (!poly) begin(cur);
        Point p1 = t.apply(c.p[0]), p2 = t.apply(c.p[1]), p3 = t.apply(c.p[2]);
        int n = subdivisions(dist(cur, p1) + dist(p1, p2) + dist(p2, p3), tolerance);
        for (int i = 1; i <= n; ++i) {
          float u = static_cast<float>(i) / n, v = 1 - u;
          float a = v * v * v, b = 3 * v * v * u, cc = 3 * v * u * u, d = u * u * u;
          poly->push_back({a * cur.x + b * p1.x + cc * p2.x + d * p3.x, a * cur.y + b * p1.y + cc * p2.y + d * p3.y});
        }
        cur = p3;
        break;
      }
      case Op::Close:
        // No closing point is added, since each polygon is taken as closed. poly is cleared so the
        // next segment starts a fresh polygon at start.
        cur = start;
        poly = nullptr;
        break;
    }
  }
  return out;
}

}  // namespace tk
