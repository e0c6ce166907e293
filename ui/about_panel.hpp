// The content of the about overlay.
//
// Interface: `licences` is the list shown. The window assigns its own
// `licences` model each time the overlay opens (it is not bound), so a model
// changed while the overlay is open shows only after it is opened again.
// The panel raises no callback; its links open through `open_url` of the
// window's resources. Its size is given by the overlay.
#pragma once

#include <memory>

#include "toolkit/element.hpp"
#include "toolkit/model.hpp"
#include "toolkit/property.hpp"
#include "ui/resources.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

class AboutPanel : public tk::Element {
 public:
  // `resources` is the window's and outlives the panel.
  explicit AboutPanel(const Resources& resources);
  ~AboutPanel() override;

  tk::Property<tk::ModelPtr<LicenceEntry>> licences;

  std::string_view kind() const override { return "AboutPanel"; }

 protected:
  const Resources& resources_;
};

std::unique_ptr<AboutPanel> make_about_panel(const Resources& resources);

}  // namespace norvane::ui
