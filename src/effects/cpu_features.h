#pragma once
// What the processor offers beyond the build's baseline, asked once per program: the
// effects pick their widest loops by it, and every loop gives the same bytes.

#if defined(__x86_64__) || defined(__i386__)
#define MOVARA_X86_FEATURES 1

namespace movara::media {

inline bool CpuHasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

inline bool CpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

} // namespace movara::media
#endif
