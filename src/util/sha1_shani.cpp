#include "util/sha1_shani.hpp"

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

// Only these functions use the SHA and SSE4.1 instructions, so the rest of the
// program keeps the baseline instruction set and runs on any processor.
#define NORVANE_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
// A 32-bit Windows thread may enter with a stack aligned to 4 bytes only;
// spilled vector registers need 16.
#if defined(__i386__)
#define NORVANE_SHA_ENTRY NORVANE_SHA_TARGET __attribute__((force_align_arg_pointer))
#else
#define NORVANE_SHA_ENTRY NORVANE_SHA_TARGET
#endif

namespace norvane {

bool cpu_has_sha1_instructions() {
  static const bool present = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0, sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & bit_SHA) != 0;
    return ssse3 && sse41 && sha;
  }();
  return present;
}

namespace {

// Four rounds of group G (rounds 4G to 4G+3). `msg` holds the four message
// words, the first in the highest lane. `e_source` is the ABCD from before
// the previous group, whose A rotated by 30 is this group's E.
template <int G>
NORVANE_SHA_TARGET inline __attribute__((always_inline)) void four_rounds(__m128i& abcd, __m128i& e_source,
                                                                          __m128i msg) {
  const __m128i e_plus_w = _mm_sha1nexte_epu32(e_source, msg);
  e_source = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e_plus_w, G / 5);
}

// W[4G..4G+3] from the sixteen words before them: msg[G % 4] holds
// W[4G-16..], the next three registers the words up to W[4G-1].
template <int G>
NORVANE_SHA_TARGET inline __attribute__((always_inline)) void schedule(__m128i (&msg)[4]) {
  __m128i& w = msg[G % 4];
  w = _mm_sha1msg1_epu32(w, msg[(G + 1) % 4]);
  w = _mm_xor_si128(w, msg[(G + 2) % 4]);
  w = _mm_sha1msg2_epu32(w, msg[(G + 3) % 4]);
}

template <int... G>
NORVANE_SHA_TARGET inline __attribute__((always_inline)) void scheduled_groups(__m128i& abcd, __m128i& e_source,
                                                                               __m128i (&msg)[4],
                                                                               std::integer_sequence<int, G...>) {
  ((schedule<G>(msg), four_rounds<G>(abcd, e_source, msg[G % 4])), ...);
}

}  // namespace

NORVANE_SHA_ENTRY void sha1_shani_compress(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks) {
  // Big-endian words, the first word of each 16 bytes in the highest lane.
  const __m128i reverse_bytes = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // ABCD with A in the highest lane; E in the highest lane of its own register.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abcd_before = abcd, e_before = e;
    __m128i msg[4];
    for (int i = 0; i < 4; ++i)
      msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), reverse_bytes);

    // The first group takes E as it is; every later one derives it from A.
    __m128i e_source = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, msg[0]), 0);
    four_rounds<1>(abcd, e_source, msg[1]);
    four_rounds<2>(abcd, e_source, msg[2]);
    four_rounds<3>(abcd, e_source, msg[3]);
    scheduled_groups(abcd, e_source, msg,
                     std::integer_sequence<int, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19>{});

    e = _mm_sha1nexte_epu32(e_source, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }

  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace norvane
