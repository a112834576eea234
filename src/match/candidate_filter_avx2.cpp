// The AVX2 instantiation of the candidate kernels, 32 positions a block. Only this file and the
// AVX-512 one are compiled for wider registers, and only after every header they include, so no
// function shared with the rest of the program is ever emitted with those instructions (a
// template's instructions follow the target where it is defined); selectKernel calls in here only
// when the processor runs AVX2.
#include "match/candidate_filter.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <algorithm>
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

#include "match/candidate_avx2.hpp"
#include "match/candidate_kernels.hpp"

namespace mokuji {

CandidateKernel selectAvx2Kernel(const CandidatePlan& plan) {
  return {scanFor<Avx2>(plan), Avx2::kWidth, true};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
