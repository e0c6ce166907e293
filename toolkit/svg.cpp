/*
 * Reads a subset of SVG text into an SvgDocument and draws it. SvgParser::run scans the markup one
 * tag at a time. It keeps a stack of inherited Style values for open containers and a skip depth
 * for elements whose content is not drawn. Each drawable element becomes a Path, built by
 * parse_path_data or the shape helpers, and is stored with its resolved fill colour, fill rule and
 * accumulated transform. Scanner reads the numbers and flags in path data, viewBox, points, rgb()
 * and transform lists, and draw later maps the view box into a destination rectangle and fills the
 * stored shapes in document order.
 */
#include "toolkit/svg.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

#include "toolkit/canvas.hpp"

namespace tk {

namespace {

// Cursor over a list of numbers in which commas and whitespace both separate, so "1,2 3" and "1 ,
// , 2" are read alike. Every reader skips separators first, and a failed read leaves the cursor at
// the start of the token it tried.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  void skip_separators() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
  }
  bool done() {
    skip_separators();
    return i_ >= s_.size();
  }
  char peek() {
    skip_separators();
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  // Unchecked index: parse_path_data calls this only after peek has seen a letter, so the index is
  // in range there.
  char take() { return s_[i_++]; }
  bool at_number() {
    char c = peek();
    return c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c));
  }
  // Reads an optional sign, integer digits and an optional fraction, and needs at least one digit,
  // so "-" or "." alone yields nothing. A second point ends the number, so "1.5.5" reads as 1.5
  // and then .5.
  std::optional<float> number() {
    skip_separators();
    std::size_t start = i_;
    if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
    bool digits = false;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, digits = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, digits = true;
    }
    if (!digits) {
      i_ = start;
      return std::nullopt;
    }
    // The exponent is taken only when digits follow it: "2e5" reads as 200000, but "2e" reads as 2
    // and leaves the "e" unread.
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      std::size_t e = i_ + 1;
      if (e < s_.size() && (s_[e] == '-' || s_[e] == '+')) ++e;
      if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
        i_ = e;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      }
    }
    // tmp is never empty here because at least one digit was read.
    std::string tmp(s_.substr(start, i_ - start));
    if (tmp[0] == '+') tmp.erase(0, 1);
    return std::strtof(tmp.c_str(), nullptr);
  }
  // Arc flags are single characters, so "01" yields false and then true with no separator between
  // them.
  std::optional<bool> flag() {
    skip_separators();
    if (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '1')) return s_[i_++] == '1';
    return std::nullopt;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// Walks the path grammar, keeping the current point, the subpath start that Z returns to, the last
// control point for smooth curves and the previous command. A command letter stays active until
// another appears, so the numbers in "L 1 2 3 4" draw two lines. Relative points are offsets from
// the current point as it was before the command, so all three points of a relative c share one
// origin; cur changes only after they are read.
VoidResult parse_path_data(std::string_view d, Path& out) {
  Scanner sc(d);
  char cmd = 0;
  Point cur{}, start{}, last_ctrl{};
  char last_cmd = 0;
  while (!sc.done()) {
    if (std::isalpha(static_cast<unsigned char>(sc.peek()))) {
      cmd = sc.take();
    } else if (!cmd) {
      return fail("Path data does not start with a command");
    }
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    auto num = [&]() -> std::optional<float> { return sc.number(); };
    auto pt = [&]() -> std::optional<Point> {
      auto x = num();
      if (!x) return std::nullopt;
      auto y = num();
      if (!y) return std::nullopt;
      return rel ? Point{cur.x + *x, cur.y + *y} : Point{*x, *y};
    };
    auto bad = [&] { return fail(std::string("Bad arguments for path command ") + cmd); };
    switch (up) {
      // Z reads no numbers. cmd is cleared so that a bare number after Z cannot repeat a command.
      case 'Z':
        out.close();
        cur = start;
        last_cmd = 'Z';
        // A command letter must follow.
        if (!sc.done() && !std::isalpha(static_cast<unsigned char>(sc.peek()))) return bad();
        cmd = 0;
        continue;
      // A move also sets the subpath start that a later Z returns to.
      case 'M': {
        auto p = pt();
        if (!p) return bad();
        out.move_to(*p);
        cur = start = *p;
        // Further pairs are implicit line-tos.
        cmd = rel ? 'l' : 'L';
        last_cmd = 'M';
        continue;
      }
      case 'L': {
        auto p = pt();
        if (!p) return bad();
        out.line_to(*p);
        cur = *p;
        break;
      }
      case 'H': {
        auto x = num();
        if (!x) return bad();
        cur.x = rel ? cur.x + *x : *x;
        out.line_to(cur);
        break;
      }
      case 'V': {
        auto y = num();
        if (!y) return bad();
        cur.y = rel ? cur.y + *y : *y;
        out.line_to(cur);
        break;
      }
      case 'C': {
        auto c1 = pt(), c2 = pt(), p = pt();
        if (!c1 || !c2 || !p) return bad();
        out.cubic_to(*c1, *c2, *p);
        last_ctrl = *c2;
        cur = *p;
        break;
      }
      case 'S': {
        // Mirrors the previous curve's second control point through the current point, or uses the
        // current point when the previous command was not C or S. For example, cur (10,10) after a
        // C whose second control point was (8,6) gives (12,14).
        Point c1 = (last_cmd == 'C' || last_cmd == 'S') ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
        auto c2 = pt(), p = pt();
        if (!c2 || !p) return bad();
        out.cubic_to(c1, *c2, *p);
        last_ctrl = *c2;
        cur = *p;
        break;
      }
      case 'Q': {
        auto c = pt(), p = pt();
        if (!c || !p) return bad();
        out.quad_to(*c, *p);
        last_ctrl = *c;
        cur = *p;
        break;
      }
      case 'T': {
        // Applies the same reflection to quadratics. last_ctrl keeps the implied control point, so
        // a chain of T commands keeps mirroring.
        Point c = (last_cmd == 'Q' || last_cmd == 'T') ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
        auto p = pt();
        if (!p) return bad();
        out.quad_to(c, *p);
        last_ctrl = c;
        cur = *p;
        break;
      }
      // All six values are read before any is checked, so a failure anywhere gives the same error.
      // A leaves last_ctrl unchanged, and because last_cmd becomes 'A', a following S or T does
      // not reflect.
      case 'A': {
        auto rx = num(), ry = num(), rot = num();
        auto large = sc.flag(), sweep = sc.flag();
        auto p = pt();
        if (!rx || !ry || !rot || !large || !sweep || !p) return bad();
        out.arc_to(*rx, *ry, *rot, *large, *sweep, *p);
        cur = *p;
        break;
      }
      // Letters outside the grammar fail here, including an "e" left over from a number such as
      // "2e".
      default:
        return fail(std::string("Unknown path command ") + cmd);
    }
    // Records the command for smooth-curve reflection; the Z and M cases set their own value
    // before continue skips this line.
    last_cmd = up;
  }
  return {};
}

namespace {

// Values an element passes on to its children. The default fill is opaque black, and an empty
// optional means "fill none".
struct Style {
  std::optional<Color> fill = Color::rgb(0x000000);
  float fill_opacity = 1;
  float opacity = 1;
  FillRule rule = FillRule::NonZero;
  Transform transform;
};

// Sets none for "none" or "transparent", which the caller turns into no fill. A value that cannot
// be parsed returns nothing with none false, so the inherited fill stays. The short form doubles
// each digit, so "#abc" becomes "#aabbcc" before parse_color.
std::optional<Color> parse_svg_color(std::string_view v, bool& none) {
  none = false;
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
  if (v == "none" || v == "transparent") {
    none = true;
    return std::nullopt;
  }
  if (v.size() == 4 && v[0] == '#') {
    std::string full = "#";
    for (int i = 1; i < 4; ++i) full += std::string(2, v[i]);
    return parse_color(full);
  }
  if (v.size() == 7 && v[0] == '#') return parse_color(v);
  if (v.size() == 9 && v[0] == '#') return parse_color(v);
  // Reads three numbers after "rgb(" and clamps each into 0..255, so rgb(300, -5, 12) gives an
  // opaque (255, 0, 12). The closing parenthesis simply ends the scan.
  if (v.starts_with("rgb(")) {
    Scanner sc(v.substr(4));
    auto r = sc.number(), g = sc.number(), b = sc.number();
    if (r && g && b)
      return Color{static_cast<std::uint8_t>(std::clamp(*r, 0.f, 255.f)), static_cast<std::uint8_t>(std::clamp(*g, 0.f, 255.f)),
                   static_cast<std::uint8_t>(std::clamp(*b, 0.f, 255.f)), 255};
  }
  struct Named {
    std::string_view name;
    std::uint32_t rgb;
  };
  // currentColor is read as black.
  static constexpr Named names[] = {{"black", 0x000000}, {"white", 0xffffff},  {"red", 0xff0000},
                                    {"green", 0x008000}, {"blue", 0x0000ff},   {"gray", 0x808080},
                                    {"grey", 0x808080},  {"yellow", 0xffff00}, {"orange", 0xffa500},
                                    {"currentColor", 0x000000}};
  for (const auto& n : names)
    if (v == n.name) return Color::rgb(n.rgb);
  return std::nullopt;
}

// Reads a list such as "translate(10,20) rotate(45)" one function at a time and folds each into t
// with then_after, in the order written. An unknown name, an unusable argument count or unmatched
// parentheses make the whole list invalid.
std::optional<Transform> parse_transform(std::string_view v) {
  Transform t;
  std::size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && (std::isspace(static_cast<unsigned char>(v[i])) || v[i] == ',')) ++i;
    if (i >= v.size()) break;
    // The first '(' and ')' found from i bracket the arguments; a ')' before the '(' is rejected.
    std::size_t open = v.find('(', i), close = v.find(')', i);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view name = v.substr(i, open - i);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    Scanner sc(v.substr(open + 1, close - open - 1));
    std::vector<float> a;
    while (auto n = sc.number()) a.push_back(*n);
    Transform m;
    const float pi = std::numbers::pi_v<float>;
    // matrix needs exactly six numbers. A missing y defaults to 0 for translate and to the x value
    // for scale.
    if (name == "matrix" && a.size() == 6) m = {a[0], a[1], a[2], a[3], a[4], a[5]};
    else if (name == "translate" && !a.empty()) m = Transform::translate(a[0], a.size() > 1 ? a[1] : 0);
    else if (name == "scale" && !a.empty()) m = Transform::scale(a[0], a.size() > 1 ? a[1] : a[0]);
    else if (name == "rotate" && !a.empty()) {
      // Converts degrees to radians, so rotate(90) gives roughly {0, 1, -1, 0, 0, 0}. When a
      // centre is given, the rotation is wrapped between translations to and from that point.
      float r = a[0] * pi / 180, c = std::cos(r), s = std::sin(r);
      m = {c, s, -s, c, 0, 0};
      if (a.size() == 3)
        m = Transform::translate(a[1], a[2]).then_after(m).then_after(Transform::translate(-a[1], -a[2]));
    } else if (name == "skewX" && !a.empty()) m = {1, 0, std::tan(a[0] * pi / 180), 1, 0, 0};
    else if (name == "skewY" && !a.empty()) m = {1, std::tan(a[0] * pi / 180), 0, 1, 0, 0};
    else return std::nullopt;
    t = t.then_after(m);
    i = close + 1;
  }
  return t;
}

// Takes only the leading number and ignores any unit, so "12px" gives 12 and "50%" gives 50. Empty
// or non-numeric text gives the fallback.
float parse_length(std::string_view v, float fallback) {
  Scanner sc(v);
  auto n = sc.number();
  return n ? *n : fallback;
}

// get returns the first value stored for a key, and an empty view when the key is absent; has is
// needed to tell a missing attribute from an empty one.
struct Tag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  bool closing = false, self_closing = false;
  std::string_view get(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return v;
    return {};
  }
  bool has(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return true;
    return false;
  }
};

// Replaces only the five named XML entities and copies numeric references and unknown names
// unchanged. It makes a single pass, so "&amp;lt;" becomes "&lt;" and not "<".
std::string decode_entities(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '&') {
      std::size_t semi = v.find(';', i);
      if (semi != std::string_view::npos) {
        std::string_view e = v.substr(i + 1, semi - i - 1);
        const char* r = e == "amp" ? "&" : e == "lt" ? "<" : e == "gt" ? ">" : e == "quot" ? "\"" : e == "apos" ? "'" : nullptr;
        if (r) {
          out += r;
          i = semi;
          continue;
        }
      }
    }
    out += v[i];
  }
  return out;
}

}  // namespace

class SvgParser {
 public:
  static Result<std::shared_ptr<SvgDocument>> run(std::string_view text);
};

// The style stack starts with the defaults and gains one entry per open g, svg or a element.
// open_tags holds one name for every element still open, whatever its kind, so closing tags are
// matched by count and never by name. Text between tags is ignored.
Result<std::shared_ptr<SvgDocument>> SvgParser::run(std::string_view text) {
  auto doc = std::make_shared<SvgDocument>();
  std::vector<Style> stack{Style{}};
  std::vector<std::string> open_tags;
  bool seen_svg = false;
  int skip_depth = 0;  // inside <defs>, <clipPath>, ...: not drawn
  std::size_t i = 0;
  while (true) {
    std::size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) break;
    // Comments are skipped whole, and other <? and <! constructs are skipped up to the next '>'.
    if (text.substr(lt, 4) == "<!--") {
      std::size_t end = text.find("-->", lt);
      if (end == std::string_view::npos) return fail("Unterminated comment in SVG");
      i = end + 3;
      continue;
    }
    if (text.substr(lt, 2) == "<?" || text.substr(lt, 2) == "<!") {
      std::size_t end = text.find('>', lt);
      if (end == std::string_view::npos) return fail("Unterminated declaration in SVG");
      i = end + 1;
      continue;
    }
    // One tag.
    Tag tag;
    std::size_t p = lt + 1;
    if (p < text.size() && text[p] == '/') {
      tag.closing = true;
      ++p;
    }
    // The name ends at whitespace, '>' or '/', so "<rect/>" reads as "rect".
    std::size_t name_end = p;
    while (name_end < text.size() && !std::isspace(static_cast<unsigned char>(text[name_end])) && text[name_end] != '>' &&
           text[name_end] != '/')
      ++name_end;
    tag.name = std::string(text.substr(p, name_end - p));
    p = name_end;
    while (true) {
      while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
      if (p >= text.size()) return fail("Unterminated tag in SVG");
      if (text[p] == '>') {
        ++p;
        break;
      }
      if (text[p] == '/' && p + 1 < text.size() && text[p + 1] == '>') {
        tag.self_closing = true;
        p += 2;
        break;
      }
      // Attributes must be key="value" or key='value'; an unquoted value or a bare name fails the
      // whole parse.
      std::size_t eq = text.find('=', p);
      if (eq == std::string_view::npos) return fail("Bad attribute in SVG");
      std::string_view key = text.substr(p, eq - p);
      while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.remove_suffix(1);
      std::size_t q = eq + 1;
      while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
      if (q >= text.size() || (text[q] != '"' && text[q] != '\'')) return fail("Bad attribute in SVG");
      char quote = text[q];
      std::size_t qe = text.find(quote, q + 1);
      if (qe == std::string_view::npos) return fail("Unterminated attribute in SVG");
      tag.attributes.emplace_back(std::string(key), decode_entities(text.substr(q + 1, qe - q - 1)));
      p = qe + 1;
    }
    i = p;

    // A closing tag first unwinds one level of skipped content, and otherwise pops a container's
    // style; for any other element it only drops the name. A closing tag with nothing open is
    // ignored.
    if (tag.closing) {
      if (!open_tags.empty()) {
        if (skip_depth > 0) --skip_depth;
        else if (open_tags.back() == "g" || open_tags.back() == "svg" || open_tags.back() == "a") stack.pop_back();
        open_tags.pop_back();
      }
      continue;
    }
    const bool container = tag.name == "g" || tag.name == "svg" || tag.name == "a";
    const bool hidden_container = tag.name == "defs" || tag.name == "clipPath" || tag.name == "mask" ||
                                  tag.name == "symbol" || tag.name == "linearGradient" || tag.name == "radialGradient" ||
                                  tag.name == "pattern" || tag.name == "style" || tag.name == "title" ||
                                  tag.name == "metadata";
    // Inside skipped content every element only deepens the skip count, so that its closing tag
    // can undo it. Self-closing elements change nothing.
    if (skip_depth > 0 || hidden_container) {
      if (!tag.self_closing) {
        ++skip_depth;
        open_tags.push_back(tag.name);
      }
      continue;
    }
    // The style of this element.
    Style st = stack.back();
    st.opacity = 1;  // group opacity is multiplied below
    auto apply = [&](std::string_view key, std::string_view value) -> VoidResult {
      if (key == "fill") {
        bool none;
        auto c = parse_svg_color(value, none);
        if (none) st.fill = std::nullopt;
        else if (c) st.fill = c;
      } else if (key == "fill-opacity") {
        st.fill_opacity = std::clamp(parse_length(value, 1), 0.f, 1.f);
      } else if (key == "opacity") {
        st.opacity = std::clamp(parse_length(value, 1), 0.f, 1.f);
      } else if (key == "fill-rule") {
        st.rule = value == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
      } else if (key == "transform") {
        auto t = parse_transform(value);
        if (!t) return fail("Bad transform in SVG");
        st.transform = st.transform.then_after(*t);
      }
      return {};
    };
    // Attributes apply in document order, so when a key repeats, the later value wins. The
    // declarations of a style attribute apply at that attribute's position in the order.
    for (const auto& [k, v] : tag.attributes) {
      if (k == "style") {
        std::string_view s = v;
        // Splits on ';' and then on ':', ignoring declarations without a colon. The key is trimmed
        // here, while values are trimmed only by the parsers that do so themselves.
        while (!s.empty()) {
          std::size_t semi = s.find(';');
          std::string_view decl = s.substr(0, semi);
          std::size_t colon = decl.find(':');
          if (colon != std::string_view::npos) {
            std::string_view key = decl.substr(0, colon), value = decl.substr(colon + 1);
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.remove_prefix(1);
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.remove_suffix(1);
            if (auto r = apply(key, value); !r) return std::unexpected(r.error());
          }
          if (semi == std::string_view::npos) break;
          s.remove_prefix(semi + 1);
        }
      } else if (tag.name != "svg" || k != "transform") {
        if (auto r = apply(k, v); !r) return std::unexpected(r.error());
      }
    }
    // Opacity accumulates down the tree through the fill alpha.
    float inherited = stack.back().opacity;
    // For example, a path with opacity 0.5 inside a g with opacity 0.5 ends with 0.25.
    st.opacity *= inherited;

    // Only the first svg element sets the view box and size; nested svg elements act as plain
    // containers.
    if (tag.name == "svg") {
      if (!seen_svg) {
        seen_svg = true;
        float w = parse_length(tag.get("width"), 0), h = parse_length(tag.get("height"), 0);
        // A percent size has nothing to refer to here and counts as unset.
        if (tag.get("width").find('%') != std::string_view::npos) w = 0;
        if (tag.get("height").find('%') != std::string_view::npos) h = 0;
        if (tag.has("viewBox")) {
          Scanner sc(tag.get("viewBox"));
          auto x = sc.number(), y = sc.number(), vw = sc.number(), vh = sc.number();
          if (!x || !y || !vw || !vh || *vw <= 0 || *vh <= 0) return fail("Bad viewBox in SVG");
          doc->view_box_ = {*x, *y, *vw, *vh};
        } else {
          doc->view_box_ = {0, 0, w, h};
        }
        // Unset sizes fall back to the view box. With width="24" and no viewBox or height, the
        // view box is 24 by 0 and draw shows nothing.
        doc->size_ = {w > 0 ? w : doc->view_box_.width, h > 0 ? h : doc->view_box_.height};
      }
    } else if (!seen_svg) {
      // Any element other than svg that comes before the first svg fails the parse.
      return fail("The document is not SVG");
    }

    if (container) {
      if (!tag.self_closing) {
        stack.push_back(st);
        open_tags.push_back(tag.name);
      }
      continue;
    }

    Path path;
    if (tag.name == "path") {
      if (auto r = parse_path_data(tag.get("d"), path); !r) return std::unexpected(r.error());
    } else if (tag.name == "rect") {
      float x = parse_length(tag.get("x"), 0), y = parse_length(tag.get("y"), 0);
      float w = parse_length(tag.get("width"), 0), h = parse_length(tag.get("height"), 0);
      // -1 marks an absent radius. A missing rx takes ry, and when both are missing the clamp
      // below gives square corners; only one radius reaches add_rounded_rect.
      float rx = parse_length(tag.get("rx"), -1), ry = parse_length(tag.get("ry"), -1);
      if (rx < 0) rx = ry;
      if (w > 0 && h > 0) path.add_rounded_rect({x, y, w, h}, std::max(0.f, rx));
    } else if (tag.name == "circle") {
      float r = parse_length(tag.get("r"), 0);
      if (r > 0) path.add_ellipse({parse_length(tag.get("cx"), 0), parse_length(tag.get("cy"), 0)}, r, r);
    } else if (tag.name == "ellipse") {
      float rx = parse_length(tag.get("rx"), 0), ry = parse_length(tag.get("ry"), 0);
      if (rx > 0 && ry > 0) path.add_ellipse({parse_length(tag.get("cx"), 0), parse_length(tag.get("cy"), 0)}, rx, ry);
    } else if (tag.name == "polygon" || tag.name == "polyline") {
      Scanner sc(tag.get("points"));
      bool first = true;
      // Reads x,y pairs until a number is missing, so an odd trailing value is dropped. polygon
      // and polyline are both closed, which makes no difference to a fill.
      while (true) {
        auto x = sc.number();
        if (!x) break;
        auto y = sc.number();
        if (!y) break;
        if (first) path.move_to({*x, *y});
        else path.line_to({*x, *y});
        first = false;
      }
      path.close();
    }
    if (!tag.self_closing) {
      // Content of a shape element (rare) is skipped to its closing tag.
      ++skip_depth;
      open_tags.push_back(tag.name);
    }
    // Only filled shapes are kept. "fill none", an empty path or an element name not handled
    // above, such as line, adds nothing. For example, black with fill-opacity 0.8 and opacity 0.25
    // gets alpha lround(255 × 0.8 × 0.25) = 51.
    if (!path.empty() && st.fill) {
      Color c = *st.fill;
      c.a = static_cast<std::uint8_t>(std::lround(c.a * st.fill_opacity * st.opacity));
      doc->shapes_.push_back({std::move(path), c, st.rule, st.transform});
    }
  }
  // Input with no tags at all ends here.
  if (!seen_svg) return fail("The document is not SVG");
  return doc;
}

Result<std::shared_ptr<SvgDocument>> SvgDocument::parse(std::string_view text) { return SvgParser::run(text); }

// Scales the view box uniformly by the smaller of the two ratios and centres the space left over.
// A 0 0 24 24 view box drawn into {10, 20, 48, 96} gives s = 2, ox = 10 and oy = 44. Each shape's
// own transform is combined with this map.
void SvgDocument::draw(Canvas& canvas, const Rect& dest, float opacity, std::optional<Color> tint) const {
  if (view_box_.width <= 0 || view_box_.height <= 0) return;
  const float s = std::min(dest.width / view_box_.width, dest.height / view_box_.height);
  const float ox = dest.x + (dest.width - view_box_.width * s) / 2 - view_box_.x * s;
  const float oy = dest.y + (dest.height - view_box_.height * s) / 2 - view_box_.y * s;
  const Transform map{s, 0, 0, s, ox, oy};
  for (const auto& shape : shapes_) {
    // With a tint, the tint's alpha is scaled by the shape's alpha, so tint alpha 255 and shape
    // alpha 128 give 128. opacity then scales the result.
    Color c = tint ? tint->with_alpha(static_cast<std::uint8_t>(tint->a * shape.fill.a / 255)) : shape.fill;
    c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.f, 1.f)));
    canvas.fill_path(shape.path, c, map.then_after(shape.transform), shape.rule);
  }
}

}  // namespace tk
