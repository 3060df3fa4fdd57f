#pragma once

// Word loops over record-number sets are built for AVX2 and POPCNT beside the portable
// baseline, and the best version is picked once at load time: the baseline has neither, and its
// popcount is a library call. Loops that are measured against the sets' own use the same.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#define QR_WIDE_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define QR_WIDE_CLONES
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
#define QR_POPCNT_CLONES [[gnu::target_clones("popcnt", "default")]]
#else
#define QR_POPCNT_CLONES
#endif
