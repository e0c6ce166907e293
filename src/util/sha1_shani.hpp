// The SHA-1 compression function on the CPU's SHA instructions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane {

// True when the processor has the SHA extensions and the SSSE3 and SSE4.1
// shuffles that the compression below needs.
bool cpu_has_sha1_instructions();

// Runs `blocks` 64-byte blocks of `data` through the compression function,
// updating the five chaining words. Call only when cpu_has_sha1_instructions().
void sha1_shani_compress(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);

}  // namespace norvane
