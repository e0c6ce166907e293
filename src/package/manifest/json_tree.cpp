/*
 * Builds a JsonNode tree from the SAX events of nlohmann's parser. Scalars go through put(), which
 * makes a value the root or attaches it to the innermost open container. Containers are kept on a
 * stack of frames together with the member name they were opened under, and are attached to their
 * parent when they close. parse_json_tree runs the strict parser and turns a refusal into a Json
 * error with the builder's message. describe_json_node renders a node for type error messages.
 */
#include "package/manifest/json_tree.hpp"

#include <nlohmann/json.hpp>

namespace norvane {

namespace {

// Builds the tree from the parser's events: nlohmann's own DOM would fold
// repeated member names into one.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  JsonNode root;
  std::string error;

  bool null() override { return put(JsonNode{}); }
  bool boolean(bool value) override {
    JsonNode node;
    node.type = JsonNode::Type::Boolean;
    node.boolean = value;
    return put(std::move(node));
  }
  bool number_integer(number_integer_t value) override {
    JsonNode node;
    node.type = JsonNode::Type::Integer;
    node.integer = value;
    return put(std::move(node));
  }
  bool number_unsigned(number_unsigned_t value) override {
    JsonNode node;
    node.type = JsonNode::Type::Unsigned;
    node.unsigned_integer = value;
    return put(std::move(node));
  }
  // The spelling is kept beside the double so that a number can be shown as written, e.g. "1.50"
  // stays "1.50" instead of 1.5.
  bool number_float(number_float_t value, const string_t& spelling) override {
    JsonNode node;
    node.type = JsonNode::Type::Float;
    node.floating = value;
    node.text = spelling;
    return put(std::move(node));
  }
  bool string(string_t& value) override {
    JsonNode node;
    node.type = JsonNode::Type::String;
    node.text = std::move(value);
    return put(std::move(node));
  }
  // Returning false stops the parse with `error` still empty, so parse_json_tree reports the
  // generic "invalid JSON".
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    JsonNode node;
    node.type = JsonNode::Type::Object;
    return open(std::move(node));
  }
  // The name waits here until the next value or container takes it: put() moves it into the
  // member, open() into the new frame.
  bool key(string_t& name) override {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    JsonNode node;
    node.type = JsonNode::Type::Array;
    return open(std::move(node));
  }
  bool end_array() override { return close(); }
  // Keeps the parser's message; returning false makes sax_parse return false.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Containers are built apart and attached when they close, so that no
  // pointer into a growing vector is ever kept.
  struct Frame {
    JsonNode node;
    std::string key;  // the member name under which it goes into its parent
  };
  // With 128 containers open, a 129th is refused.
  static constexpr std::size_t max_depth = 128;
  std::vector<Frame> stack_;
  std::string pending_key_;

  // Inside an array pending_key_ is ignored; inside an object it is consumed, leaving it empty for
  // the next key.
  bool put(JsonNode node) {
    if (stack_.empty()) {
      root = std::move(node);
      return true;
    }
    JsonNode& parent = stack_.back().node;
    if (parent.type == JsonNode::Type::Object) {
      parent.members.emplace_back(std::move(pending_key_), std::move(node));
    } else {
      parent.items.push_back(std::move(node));
    }
    return true;
  }
  bool open(JsonNode node) {
    // Deep nesting is refused: the tree is freed recursively.
    if (stack_.size() >= max_depth) {
      error = "recursion limit exceeded";
      return false;
    }
    stack_.push_back(Frame{std::move(node), std::move(pending_key_)});
    return true;
  }
  // The frame's saved key has to be restored because the container's own members overwrote
  // pending_key_. In {"a":{"b":1}} it holds "b" when the inner object closes, and the frame brings
  // back "a" so the object is attached under "a".
  bool close() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    pending_key_ = std::move(frame.key);
    return put(std::move(frame.node));
  }
};

}  // namespace

Result<JsonNode> parse_json_tree(std::string_view text) {
  TreeBuilder builder;
  // The final true makes the parse strict: text after the document's end is an error.
  bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  if (!ok) return fail(Error::json(builder.error.empty() ? std::string("invalid JSON") : builder.error));
  return std::move(builder.root);
}

// Numbers are shown in backticks; a float is shown by its original spelling, not by the double.
std::string describe_json_node(const JsonNode& node) {
  switch (node.type) {
    case JsonNode::Type::Null: return "null";
    case JsonNode::Type::Boolean: return std::string("boolean `") + (node.boolean ? "true" : "false") + "`";
    case JsonNode::Type::Integer: return "integer `" + std::to_string(node.integer) + "`";
    case JsonNode::Type::Unsigned: return "integer `" + std::to_string(node.unsigned_integer) + "`";
    case JsonNode::Type::Float: return "floating point `" + node.text + "`";
    case JsonNode::Type::String: return "string \"" + node.text + "\"";
    case JsonNode::Type::Array: return "sequence";
    case JsonNode::Type::Object: return "map";
  }
  // Reached only by a type value outside the enum.
  return "value";
}

}  // namespace norvane
