// The steps' weights, by which the progress bar moves: a file's download
// weighs its size in bytes, the other steps what they cost against that.
#pragma once

#include <cstdint>

namespace norvane::step_weight {

inline constexpr std::uint32_t KiB = 1024;
inline constexpr std::uint32_t MiB = 1024 * KiB;

// A file's check weighs a tenth of its size, a prerequisite's run a fifth of
// its estimated size (its download: all of it).
inline constexpr std::uint32_t check_divisor = 10;
inline constexpr std::uint32_t prerequisite_run_divisor = 5;
inline constexpr std::uint32_t prerequisite_cleanup = 1;
// An extension whose size the list does not give.
inline constexpr std::uint32_t extension_without_size = 1;

// Installing.
inline constexpr std::uint32_t copy_installer = 6 * MiB / 10;
inline constexpr std::uint32_t stop_old_component = KiB;  // unregistering or stopping it
inline constexpr std::uint32_t place_files = KiB / 10;  // the kept manifest, then the staged files
inline constexpr std::uint32_t register_component = 10 * MiB;
inline constexpr std::uint32_t register_startup = 10 * KiB;
inline constexpr std::uint32_t create_shortcut = 10 * KiB;
inline constexpr std::uint32_t write_uninstall_entry = MiB;
inline constexpr std::uint32_t launch_configuration = MiB;
inline constexpr std::uint32_t legacy_uninstall = MiB;

// Removing.
inline constexpr std::uint32_t unregister_component = MiB;
inline constexpr std::uint32_t stop_component = MiB;
inline constexpr std::uint32_t delete_startup = 2 * KiB;
inline constexpr std::uint32_t remove_shortcut = 10 * KiB;
inline constexpr std::uint32_t remove_file = KiB;
inline constexpr std::uint32_t remove_kept_manifest = KiB / 10;
inline constexpr std::uint32_t delete_uninstall_entry = KiB / 10;

}  // namespace norvane::step_weight
