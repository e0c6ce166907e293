/*
 * Turns CSS colour text into an Rgba. parse_css_color trims the text and picks one of three paths:
 * a leading "#" goes to parse_hex, text containing "(" is lowered and split into a name and a body
 * for parse_function, and anything else is a keyword looked up by binary search in named_colors.
 * In a function, split_arguments cuts the body into three or four strings and parse_number reads
 * each into a value and a unit. channel_value, alpha_value, percent_value and hue_degrees then map
 * those onto bytes, fractions or degrees, and hsl_to_rgb finishes the hsl forms. Every helper
 * answers nothing on bad input, and that nothing is passed straight up.
 */
#include "util/css_color.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "util/strings.hpp"

namespace norvane {
namespace {

// The colour is packed as 0xRRGGBB. The entries of named_colors must stay in ascending order of
// name, and the array size must match the entry count, or lower_bound misses names.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// The CSS named colours, sorted by name for a binary search.
constexpr std::array<NamedColor, 148> named_colors{{
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

// Only these five count as blanks; vertical tab, for one, is part of the text.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// -1 marks a character that is not a hex digit; both letter cases count, so "#FFF" and "#fff" read
// alike.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// digits is the text after "#". Every character must be a hex digit and the count must be 3, 4, 6
// or 8, so an empty or 5-digit text gives nothing.
std::optional<Rgba> parse_hex(std::string_view digits) {
  std::vector<int> values;
  for (char c : digits) {
    int v = hex_digit(c);
    if (v < 0) return std::nullopt;
    values.push_back(v);
  }
  // pair reads two digits as one byte, e.g. "1e" is 1*16+14 = 30; single repeats one digit by
  // multiplying by 17, so "a" is 170 and "f" is 255.
  auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(values[i] * 16 + values[i + 1]); };
  auto single = [&](std::size_t i) { return static_cast<std::uint8_t>(values[i] * 17); };
  switch (values.size()) {
    case 3: return Rgba{single(0), single(1), single(2), 255};
    case 4: return Rgba{single(0), single(1), single(2), single(3)};
    case 6: return Rgba{pair(0), pair(2), pair(4), 255};
    case 8: return Rgba{pair(0), pair(2), pair(4), pair(6)};
    default: return std::nullopt;
  }
}

// One numeric argument of a colour function: a number with an optional unit
// ("%" or an angle unit).
struct Number {
  double value = 0;
  std::string unit;
};

std::optional<Number> parse_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::size_t end = 0;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                               text[end] == '-' || text[end] == '+' || text[end] == 'e' || text[end] == 'E')) {
    // 'e' belongs to the number only when digits follow it (not "deg").
    if ((text[end] == 'e' || text[end] == 'E') &&
        (end + 1 >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[end + 1])) ||
                                     text[end + 1] == '-' || text[end + 1] == '+')))
      break;
    ++end;
  }
  std::string number(text.substr(0, end));
  // std::from_chars does not take a leading "+", so it is dropped. A lone "+", or text with no
  // number characters at all, gives nothing.
  if (number.empty() || number.front() == '+') {
    if (number.size() > 1) number.erase(0, 1);
    else return std::nullopt;
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole run must be one number, so "1-2", where the conversion stops early, is refused, as
  // are results that are not finite.
  if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  Number result{value, ascii_lower(text.substr(end))};
  return result;
}

// Clamps to 0..255, then rounds half away from zero: 127.5 gives 128, 300 gives 255 and -5 gives
// 0.
std::uint8_t clamp_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// A channel is a plain number on the 0..255 scale or a percentage of 255: "50%" is 127.5, which
// rounds to 128. Any other unit is refused.
std::optional<std::uint8_t> channel_value(const Number& n) {
  if (n.unit == "%") return clamp_byte(n.value * 255.0 / 100.0);
  if (n.unit.empty()) return clamp_byte(n.value);
  return std::nullopt;
}

// Unlike a channel, a plain alpha is a fraction: 0.5 and "50%" both give 128.
std::optional<std::uint8_t> alpha_value(const Number& n) {
  if (n.unit == "%") return clamp_byte(n.value * 255.0 / 100.0);
  if (n.unit.empty()) return clamp_byte(n.value * 255.0);
  return std::nullopt;
}

// Saturation and lightness must be percentages, except for a bare 0; "120%" is clamped to 1.0.
std::optional<double> percent_value(const Number& n) {
  if (n.unit != "%" && !(n.unit.empty() && n.value == 0)) return std::nullopt;
  return std::clamp(n.value / 100.0, 0.0, 1.0);
}

// A bare number is taken as degrees; "0.5turn" is 180 and "100grad" is 90.
std::optional<double> hue_degrees(const Number& n) {
  constexpr double pi = 3.14159265358979323846;
  double deg;
  if (n.unit.empty() || n.unit == "deg") deg = n.value;
  else if (n.unit == "turn") deg = n.value * 360.0;
  else if (n.unit == "rad") deg = n.value * 180.0 / pi;
  else if (n.unit == "grad") deg = n.value * 0.9;
  else return std::nullopt;
  // fmod keeps the sign of its argument, so a negative hue is moved up: -90 stays -90 after fmod,
  // then becomes 270.
  deg = std::fmod(deg, 360.0);
  if (deg < 0) deg += 360.0;
  return deg;
}

// h is in degrees, s and l are 0..1 fractions, and red, green and blue use n = 0, 8 and 4. For h =
// 0, s = 1 and l = 0.5, amount is 0.5. f(0) has k = 0, clamps to -1 and gives 1; f(8) and f(4)
// reach 1 and give 0. The colour is 255, 0, 0.
Rgba hsl_to_rgb(double h, double s, double l, std::uint8_t a) {
  auto f = [&](double n) {
    double k = std::fmod(n + h / 30.0, 12.0);
    double amount = s * std::min(l, 1.0 - l);
    return l - amount * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
  };
  return Rgba{clamp_byte(f(0) * 255.0), clamp_byte(f(8) * 255.0), clamp_byte(f(4) * 255.0), a};
}

// Splits the arguments of a colour function, in the legacy comma form or in
// the space form with an optional "/ alpha".
std::optional<std::vector<std::string_view>> split_arguments(std::string_view body) {
  std::vector<std::string_view> pieces;
  // Any comma selects the legacy form, in which a "/" is refused. Each piece between commas is
  // trimmed, so "255, 0 ,0" gives "255", "0" and "0".
  if (body.find(',') != std::string_view::npos) {
    if (body.find('/') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    while (true) {
      std::size_t comma = body.find(',', start);
      pieces.push_back(trim(body.substr(start, comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    // In the space form, the colour words come before the first "/" and are cut at runs of blanks.
    // Everything after the slash is trimmed into one alpha piece, and a second "/" is refused.
    // "255 0 0 / 50%" gives four pieces.
    std::size_t slash = body.find('/');
    std::string_view colour = body.substr(0, slash);
    std::size_t i = 0;
    while (i < colour.size()) {
      while (i < colour.size() && is_space(colour[i])) ++i;
      std::size_t start = i;
      while (i < colour.size() && !is_space(colour[i])) ++i;
      if (i > start) pieces.push_back(colour.substr(start, i - start));
    }
    if (slash != std::string_view::npos) {
      if (body.find('/', slash + 1) != std::string_view::npos) return std::nullopt;
      pieces.push_back(trim(body.substr(slash + 1)));
    }
  }
  // An empty piece comes from a doubled or trailing comma or a slash with nothing after it.
  for (auto piece : pieces)
    if (piece.empty()) return std::nullopt;
  return pieces;
}

std::optional<Rgba> parse_function(std::string_view name, std::string_view body) {
  auto pieces = split_arguments(body);
  // The count is checked before the name, and rgb, rgba, hsl and hsla each take three or four
  // arguments, so an "a" in the name neither requires an alpha nor forbids its absence.
  if (!pieces || (pieces->size() != 3 && pieces->size() != 4)) return std::nullopt;
  std::vector<Number> numbers;
  for (auto piece : *pieces) {
    auto n = parse_number(piece);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  std::uint8_t alpha = 255;
  // A fourth argument is the alpha; without one the colour is opaque.
  if (numbers.size() == 4) {
    auto a = alpha_value(numbers[3]);
    if (!a) return std::nullopt;
    alpha = *a;
  }
  if (name == "rgb" || name == "rgba") {
    auto r = channel_value(numbers[0]);
    auto g = channel_value(numbers[1]);
    auto b = channel_value(numbers[2]);
    if (!r || !g || !b) return std::nullopt;
    return Rgba{*r, *g, *b, alpha};
  }
  if (name == "hsl" || name == "hsla") {
    auto h = hue_degrees(numbers[0]);
    auto s = percent_value(numbers[1]);
    auto l = percent_value(numbers[2]);
    if (!h || !s || !l) return std::nullopt;
    return hsl_to_rgb(*h, *s, *l, alpha);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Rgba> parse_css_color(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // Hex digits are read before any lowering, since hex_digit takes both cases.
  if (text.front() == '#') return parse_hex(text.substr(1));
  std::string lower = ascii_lower(text);
  std::size_t open = lower.find('(');
  if (open != std::string::npos) {
    // The text must end with ")". The body is everything between the first "(" and that last
    // character, and the name before "(" is trimmed, so "RGB (1,2,3)" reads as rgb with the body
    // "1,2,3".
    if (lower.back() != ')') return std::nullopt;
    std::string name(trim(std::string_view(lower).substr(0, open)));
    return parse_function(name, std::string_view(lower).substr(open + 1, lower.size() - open - 2));
  }
  // transparent is not in named_colors, and it is the only keyword with alpha 0.
  if (lower == "transparent") return Rgba{0, 0, 0, 0};
  // lower_bound finds the first entry not less than the name, so the match must then be checked
  // for exactness.
  auto it = std::lower_bound(named_colors.begin(), named_colors.end(), lower,
                             [](const NamedColor& c, const std::string& n) { return c.name < n; });
  if (it == named_colors.end() || it->name != lower) return std::nullopt;
  // Shifting and truncating to a byte splits 0xf0f8ff into 0xf0, 0xf8 and 0xff.
  return Rgba{static_cast<std::uint8_t>(it->rgb >> 16), static_cast<std::uint8_t>(it->rgb >> 8),
              static_cast<std::uint8_t>(it->rgb), 255};
}

}  // namespace norvane
