#include "view/resources.hpp"

#include <array>
#include <cstdint>
#include <memory>

#include "io/console.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "io/process_watch.hpp"
#include "localization/localization.hpp"
#include "ui/embedded_assets.hpp"

namespace norvane {

namespace {

// The UI text id of each field of UiTexts, in field order.
constexpr std::array<std::uint8_t, 25> text_ids{12, 11, 10, 3, 2, 23, 17, 0, 1, 24, 19, 9, 18,
                                                5,  7,  8,  6, 15, 14, 13, 4, 16, 22, 21, 20};

}  // namespace

ui::UiTexts localized_ui_texts(const std::vector<std::string>& language_tags) {
  Localization table = ui_texts();
  std::array<std::string, text_ids.size()> found;
  for (std::size_t i = 0; i < text_ids.size(); ++i) {
    auto it = table.find(text_ids[i]);
    const std::string* text = it == table.end() ? nullptr : localize_for(it->second, language_tags);
    if (!text) fatal("A UI text of the window is missing");
    found[i] = *text;
  }
  auto& f = found;
  return ui::UiTexts{f[0],  f[1],  f[2],  f[3],  f[4],  f[5],  f[6],  f[7],  f[8],  f[9],  f[10], f[11], f[12],
                     f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24]};
}

void apply_resources(ui::SharedGlobals& globals) {
  ui::Resources& resources = globals.resources;
  resources.texts = localized_ui_texts(user_preferred_languages());
  auto icon = tk::Picture::decode(norvane_setup_icon());
  if (!icon) fatal("The embedded icon cannot be decoded");
  resources.icon = *icon;
  // The watch goes with the window's resources.
  auto watch = std::make_shared<ProcessWatch>();
  resources.open_url = [watch](std::string address) { open_url(address, *watch); };
}

void open_url(const std::string& address, ProcessWatch& watch) {
  ProcessResultPipe pipe = create_process_result_pipe();
  // A NUL would cut the address short: the shell is not asked at all.
  if (address.find('\0') != std::string::npos) {
    trace(start_trace_line("", path_from_utf8(address.substr(0, address.find('\0'))), ""));
    return;
  }
  auto running = start_process(path_from_utf8(address), "", false, true);
  if (!running) return;
  // The outcome is of no use; the result file goes once the program ended.
  watch.watch(std::move(running->process), std::move(pipe));
}

}  // namespace norvane
