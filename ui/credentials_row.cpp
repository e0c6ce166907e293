/*
 * Builds the credentials row: two icons, two line edits bound to `entry`, and the status icons,
 * all inside a focus scope. Each user edit of either field reports the current text of both
 * fields. The scope handles Shift+Insert by pasting into whichever field has the focus.
 */
#include "ui/credentials_row.hpp"

#include "toolkit/image_view.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "toolkit/window.hpp"
#include "ui/card_pictures.hpp"
#include "ui/status_icons.hpp"

namespace norvane::ui {

namespace {
constexpr float field_height = 28;

std::unique_ptr<tk::ImageView> field_icon(const char* name, CardPicture picture,
                                          const tk::Property<ComponentEntry>& entry) {
  return tk::make<tk::ImageView>([&](tk::ImageView& v) {
    v.name = name;
    v.source = card_picture(picture);
    v.width = 24.f;
    // The pictures have no colour of their own: black would vanish on the
    // dark background.
    v.foreground_tint = [&v] {
      // Outside a window, the tint falls back to the light palette's foreground colour.
      const tk::Window* w = v.window();
      return std::optional<tk::Color>(w ? w->palette().foreground : tk::palette_for(tk::ColorScheme::Light).foreground);
    };
    // Icons dim to 0.3 opacity while the card is unselected, matching the disabled fields.
    v.opacity = [&entry] { return entry.get().selected ? 1.f : 0.3f; };
  });
}

std::unique_ptr<tk::LineEdit> field(const char* name, const tk::Property<ComponentEntry>& entry) {
  return tk::make<tk::LineEdit>([&](tk::LineEdit& e) {
    e.name = name;
    e.width = 250.f;
    // Lower than the toolkit's control: the row keeps 4 px clear above the
    // scope box that overlaps it from below.
    e.height = field_height;
    e.enabled = [&entry] { return entry.get().selected; };
  });
}
}  // namespace

std::unique_ptr<tk::FocusScope> make_credentials_row(
    const tk::Property<ComponentEntry>& entry, std::function<CredentialsStatus()> status, CredentialsTexts texts,
    std::function<void(const std::string&, const std::string&)> edited) {
  auto account = field("account_field", entry);
  auto password = field("password_field", entry);
  // Raw pointers are taken before ownership moves into the layout, so the handlers below can still
  // reach the fields; they stay valid only as long as the row does.
  tk::LineEdit* account_field = account.get();
  tk::LineEdit* password_field = password.get();

  account->text = [&entry] { return entry.get().account; };
  account->placeholder = texts.account_placeholder;
  password->password = true;
  password->text = [&entry] { return entry.get().password; };
  // When the entry has an auth key, the password field's placeholder says a key is configured
  // instead of asking for a password.
  password->placeholder = [&entry, texts] {
    return entry.get().has_auth_key ? texts.key_configured() : texts.password_placeholder();
  };
  // One handler serves both fields; it ignores the changed string and reads both fields, so
  // `edited` always gets a complete pair.
  auto report = [account_field, password_field, edited = std::move(edited)](const std::string&) {
    edited(account_field->text.get(), password_field->text.get());
  };
  account->edited = report;
  password->edited = report;

  auto row = tk::make<tk::HorizontalLayout>(
      [](tk::HorizontalLayout& l) {
        l.spacing = 8;
        l.alignment = tk::Alignment::Start;
        // Everything centred on the fields, which take the row's top: the
        // rest of its height lies under the scope row.
        l.padding = tk::Insets(0, 0, 0, 12);
        l.cross_alignment = tk::Alignment::Center;
      },
      field_icon("account_icon", CardPicture::Account, entry), std::move(account),
      field_icon("key_icon", CardPicture::Key, entry), std::move(password), make_status_icons(std::move(status)));

  auto scope = std::make_unique<tk::FocusScope>();
  scope->name = "credentials_row";
  scope->key_pressed = [account_field, password_field](const tk::KeyEvent& e) {
    // Only a press of Shift+Insert is handled; any other key returns false and is left for other
    // handlers.
    if (e.kind != tk::KeyEvent::Kind::Press || e.key != tk::Key::Insert || !e.modifiers.shift) return false;
    // The password field is checked first; if neither field has the focus, the key is not handled.
    tk::LineEdit* target = password_field->has_focus() ? password_field
                           : account_field->has_focus() ? account_field
                                                        : nullptr;
    if (!target) return false;
    target->paste();
    return true;
  };
  scope->add(std::move(row));
  return scope;
}

}  // namespace norvane::ui
