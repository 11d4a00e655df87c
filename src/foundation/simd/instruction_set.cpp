/*
 * Asks the processor at run time for the widest form it can run; AVX-512 counts only where AVX2
 * and FMA are present.
 */
#include "foundation/simd/instruction_set.h"

namespace nimbar {

Tinstruction_set best_instruction_set() {
#ifdef __x86_64__
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    const bool has_avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return has_avx512 ? Tinstruction_set::avx512 : Tinstruction_set::avx2;
  }
#endif
  return Tinstruction_set::portable;
}

}  // namespace nimbar
