// The AVX2 instantiation of the UTF-8 candidate kernels, 32 lanes a block (16 for the last bytes
// of a run). Only this file is compiled for AVX2, and only after the headers, so no inline
// function shared with the rest of the program is ever emitted with AVX2 instructions;
// selectUtf8Kernel calls in here only when the processor runs them.
#include "match/utf8_candidates.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "match/utf8_kernels.hpp"
#include "match/utf8_lanes.hpp"

namespace mokuji {

Utf8CandidateKernel selectAvx2Utf8Kernel(const Utf8CandidatePlan& plan) {
  return {utf8ScanFor<Avx2>(plan), Avx2::kWidth};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
