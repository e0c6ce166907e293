#include "installer/actions/component_processes.hpp"

#include <string>
#include <system_error>

#include "io/console.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_list.hpp"
#include "io/process_termination.hpp"

namespace norvane {

VoidResult kill_component_processes_step(const std::filesystem::path& program) {
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) return {};
  auto ids = processes_running_from(program);
  if (!ids) return {};  // this step never fails: the upgrade goes on
  for (std::uint32_t id : *ids) kill_process(id);
  return {};
}

VoidResult kill_processes_step(const std::filesystem::path& program) {
  auto ids = processes_running_from(program);
  // Without the list the program may still run: going on would hit locked files.
  if (!ids) return fail(ids.error());
  trace("Killing " + std::to_string(ids->size()) + " process(es) running from " + path_to_utf8(program));
  for (std::uint32_t id : *ids) kill_process(id);
  return {};
}

VoidResult launch_configuration_step(const std::filesystem::path& program, bool all_users) {
  auto started = start_process(program, "", all_users, true);
  if (!started) return fail(started.error());
  return {};
}

}  // namespace norvane
