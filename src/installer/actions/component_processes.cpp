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
  auto running = processes_running_from(program);
  if (!running) return {};  // this step never fails: the upgrade goes on
  for (const FoundProcess& process : *running) kill_process(process);
  return {};
}

VoidResult kill_processes_step(const std::filesystem::path& program) {
  auto running = processes_running_from(program);
  // Without the list the program may still run: going on would hit locked files.
  if (!running) return fail(running.error());
  trace("Killing " + std::to_string(running->size()) + " process(es) running from " + path_to_utf8(program));
  for (const FoundProcess& process : *running) kill_process(process);
  return {};
}

VoidResult launch_configuration_step(const std::filesystem::path& program, bool all_users) {
  auto started = start_process(program, "", all_users, true);
  if (!started) return fail(started.error());
  return {};
}

}  // namespace norvane
