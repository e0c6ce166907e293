// One package of the licence list: its name with the version beside it, its
// licence, and its project address as a link. An empty version or address is
// not drawn but keeps its room, so every row has the same three lines.
#pragma once

#include <cstddef>

#include "toolkit/element.hpp"
#include "toolkit/property.hpp"
#include "toolkit/text.hpp"
#include "ui/link_text.hpp"
#include "ui/resources.hpp"
#include "ui/row_records.hpp"
#include "ui/text_components.hpp"

namespace norvane::ui {

class LicenceRow : public tk::Element {
 public:
  // `resources` must outlive the row (it is the window's).
  explicit LicenceRow(const Resources& resources);

  // An equal entry notifies nobody, so nothing of the row is evaluated again.
  tk::Property<LicenceEntry> entry;
  tk::Property<std::size_t> index{std::size_t{0}};
  tk::Property<bool> has_version{[this] { return !entry.get().version.empty(); }};
  tk::Property<bool> has_repository{[this] { return !entry.get().repository.empty(); }};

  HeadingText& name_text() const { return *name_; }
  tk::Text& version_text() const { return *version_; }
  tk::Text& licence_text() const { return *licence_; }
  LinkText& link() const { return *link_; }

  std::string_view kind() const override { return "LicenceRow"; }

 private:
  HeadingText* name_;
  tk::Text* version_;
  tk::Text* licence_;
  LinkText* link_;
};

}  // namespace norvane::ui
