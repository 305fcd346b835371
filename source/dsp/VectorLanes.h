/*
 * Gives the vector kernels one set of operations on two register widths, eight floats with AVX2
 * and FMA or sixteen with AVX-512F. VectorKernels.cpp names one of the structs Lanes and compiles
 * the same kernel bodies against it, so both have to offer the same names with the same meaning,
 * down to how NaN compares. The structs hold no state. Filter kernels go from loads through fused
 * steps to an interleaved store, while the peak kernel shifts neighbours in, compares, and picks
 * the larger value by lane.
 */
#pragma once

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>

// The operations of the vector kernels that differ between register widths,
// so that each kernel's steps are written once (VectorKernelBodies.h); their
// arithmetic is the vectors' own + - * /, one rounding a lane as on the scalar
// path. Every operation is one instruction or a fixed short sequence, so a
// kernel does the same arithmetic in every lane on either width.
struct EightFloatLanes
{
    using Vector = __m256;
    using LoadMask = __m256i;
    using Comparison = __m256;
    // The kernels advance by this many outputs at a time, and by a multiple of it when they run
    // several groups.
    static constexpr int width = 8;
    // How many groups of outputs keep their sums in the 16 registers.
    static constexpr int halfBandGroups = 3;
    // Two groups of four sums take 8 registers and their previous loads 2 more, which leaves 6 for
    // the new loads, the pair sums and the broadcast tap.
    static constexpr int fourPhaseGroups = 2;

    // Every operation names its own target because this header is included before the regions in
    // VectorKernels.cpp that set one. A function can only inline these if its own target covers
    // theirs.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector zero() { return _mm256_setzero_ps(); }
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector splat (float value) { return _mm256_set1_ps (value); }
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector broadcast (const float* p) { return _mm256_broadcast_ss (p); }
    // Unaligned, because the filter windows start at any sample of the signal.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector load (const float* p) { return _mm256_loadu_ps (p); }
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void store (float* p, Vector v) { _mm256_storeu_ps (p, v); }

    // Lanes below count load, the others read nothing and are 0.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline LoadMask firstLanes (int count)
    {
        // For count 3 the comparison 3 > 0, 1, 2, 3, ... sets lanes 0 to 2 to all ones, and
        // maskload goes by the top bit of each lane. Counts of 8 or more set every lane.
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    }
    // Masked-out lanes cannot fault, so a block's last group may start fewer than eight floats
    // before the end of the signal.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector loadMasked (const float* p, LoadMask mask) { return _mm256_maskload_ps (p, mask); }

    // a x b + c with a single rounding.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector fusedMultiplyAdd (Vector a, Vector b, Vector c) { return _mm256_fmadd_ps (a, b, c); }
    // -0.0f has just the sign bit set, so the and-not clears the sign and keeps the rest.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector magnitude (Vector v) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v); }

    // Ordered and quiet: false when either side is NaN, like the scalar >.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Comparison greater (Vector a, Vector b) { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Comparison less (Vector a, Vector b) { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    // Unordered, so true when either side is NaN, like the scalar !=.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Comparison unequal (Vector a, Vector b) { return _mm256_cmp_ps (a, b, _CMP_NEQ_UQ); }
    // Comparison lanes are all ones or all zeros, so bitwise operations act as logical ones.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Comparison both (Comparison a, Comparison b) { return _mm256_and_ps (a, b); }
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Comparison either (Comparison a, Comparison b) { return _mm256_or_ps (a, b); }
    // Gathers the lanes' sign bits; lets the peak kernel skip the division when no lane has a
    // turning point.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline bool any (Comparison c) { return _mm256_movemask_ps (c) != 0; }

    // (top > v) ? top : v where chosen, v elsewhere: std::max (v, top) lane by lane.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector largerWhere (Comparison chosen, Vector v, Vector top)
    {
        // The order of the operands matters: the max instruction returns its second one when
        // either is NaN, so v stays, as with std::max (v, top). The blend then drops the top of
        // lanes that were not chosen, where the division may have been by zero.
        return _mm256_blendv_ps (v, _mm256_max_ps (top, v), chosen);
    }

    // The lanes of a vector whose last two are a and b, the others 0.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector endingWith (float a, float b)
    {
        // setr lists lane 0 first, so a is lane 6 and b lane 7. shiftedIn takes just these two
        // from its previous vector, so the zeros do not reach a result.
        return _mm256_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, a, b);
    }
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline float lane (Vector v, int index)
    {
        // The aligned store below needs the 32-byte alignment.
        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, v);
        return lanes[index];
    }

    // The Shift lanes before each of current's: previous's last ones shifted in.
    template <int Shift>
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline Vector shiftedIn (Vector previous, Vector current)
    {
        // The choices below tell 1 from anything else, so another shift would silently act as 2.
        static_assert (Shift == 1 || Shift == 2);
        // Rotates by Shift across the whole register; the permute can cross the border between the
        // 128-bit halves.
        const auto order = Shift == 1 ? _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6) : _mm256_setr_epi32 (6, 7, 0, 1, 2, 3, 4, 5);
        const auto fromCurrent = _mm256_permutevar8x32_ps (current, order);
        const auto fromPrevious = _mm256_permutevar8x32_ps (previous, order);
        // The mask's low bits take the first lanes from previous. With p0 to p7 and c0 to c7, a
        // shift of 1 gives p7, c0, ..., c6 and a shift of 2 gives p6, p7, c0, ..., c5.
        return Shift == 1 ? _mm256_blend_ps (fromCurrent, fromPrevious, 0x01) : _mm256_blend_ps (fromCurrent, fromPrevious, 0x03);
    }

    // even[k] to out[2 k], odd[k] to out[2 k + 1].
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void storeInterleaved (Vector even, Vector odd, float* out)
    {
        // Unpacking works within each 128-bit half: low holds pairs 0, 1 and 4, 5, high holds
        // pairs 2, 3 and 6, 7.
        const auto low = _mm256_unpacklo_ps (even, odd);
        const auto high = _mm256_unpackhi_ps (even, odd);
        // 0x20 joins the two lower halves, pairs 0 to 3; 0x31 below joins the upper ones, pairs 4
        // to 7.
        _mm256_storeu_ps (out, _mm256_permute2f128_ps (low, high, 0x20));
        _mm256_storeu_ps (out + 8, _mm256_permute2f128_ps (low, high, 0x31));
    }

    // Phase p of output k goes to out[4 k + p]: a 4 x 8 transpose.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void storeFourInterleaved (const Vector* phases, float* out)
    {
        // Phases 0 and 1 side by side, for outputs 0, 1 in the lower half and 4, 5 in the upper;
        // high01 has outputs 2, 3 and 6, 7.
        const auto low01 = _mm256_unpacklo_ps (phases[0], phases[1]);
        const auto high01 = _mm256_unpackhi_ps (phases[0], phases[1]);
        const auto low23 = _mm256_unpacklo_ps (phases[2], phases[3]);
        const auto high23 = _mm256_unpackhi_ps (phases[2], phases[3]);
        // Treating two floats as one double moves a phase pair as a unit, so each half now holds
        // all four phases of one output: 0 below and 4 above. The casts change the type and no
        // bits.
        const auto outputs04 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (low01), _mm256_castps_pd (low23)));
        const auto outputs15 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (low01), _mm256_castps_pd (low23)));
        const auto outputs26 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (high01), _mm256_castps_pd (high23)));
        const auto outputs37 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (high01), _mm256_castps_pd (high23)));
        // The halves go out in output order: 0 and 1, 2 and 3, then 4 and 5, 6 and 7. Phase 2 of
        // output 5 is lane 6 of the third store, out[22] = out[4 x 5 + 2].
        _mm256_storeu_ps (out, _mm256_permute2f128_ps (outputs04, outputs15, 0x20));
        _mm256_storeu_ps (out + 8, _mm256_permute2f128_ps (outputs26, outputs37, 0x20));
        _mm256_storeu_ps (out + 16, _mm256_permute2f128_ps (outputs04, outputs15, 0x31));
        _mm256_storeu_ps (out + 24, _mm256_permute2f128_ps (outputs26, outputs37, 0x31));
    }
};

// The same operations on 512-bit registers. Comparisons and load masks are one bit per lane here
// instead of a whole vector, and the intrinsics keep to AVX-512F, the one extension the target
// turns on.
struct SixteenFloatLanes
{
    using Vector = __m512;
    using LoadMask = __mmask16;
    using Comparison = __mmask16;
    static constexpr int width = 16;
    // How many groups of outputs keep their sums in the 32 registers.
    static constexpr int halfBandGroups = 4;
    // Four groups of four sums take 16 registers and their previous loads 4 more, leaving 12 of
    // the 32.
    static constexpr int fourPhaseGroups = 4;

    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector zero() { return _mm512_setzero_ps(); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector splat (float value) { return _mm512_set1_ps (value); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector broadcast (const float* p) { return _mm512_set1_ps (*p); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector load (const float* p) { return _mm512_loadu_ps (p); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline void store (float* p, Vector v) { _mm512_storeu_ps (p, v); }

    __attribute__ ((target ("avx512f"), always_inline)) static inline LoadMask firstLanes (int count)
    {
        // Count 3 gives 0b111 and 16 gives all sixteen bits. The cap is needed because unmasked
        // groups also ask for a mask, with counts up to 64, and shifting a 32-bit value that far
        // is undefined. The count must not be negative.
        return (__mmask16) ((1u << (count < 16 ? count : 16)) - 1u);
    }
    // Lanes outside the mask become 0 and cannot fault, as in the eight-lane form.
    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector loadMasked (const float* p, LoadMask mask) { return _mm512_maskz_loadu_ps (mask, p); }

    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector fusedMultiplyAdd (Vector a, Vector b, Vector c) { return _mm512_fmadd_ps (a, b, c); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector magnitude (Vector v) { return _mm512_abs_ps (v); }

    // The predicates match the eight-lane ones, so NaN inputs choose the same branch on either
    // width.
    __attribute__ ((target ("avx512f"), always_inline)) static inline Comparison greater (Vector a, Vector b) { return _mm512_cmp_ps_mask (a, b, _CMP_GT_OQ); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Comparison less (Vector a, Vector b) { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Comparison unequal (Vector a, Vector b) { return _mm512_cmp_ps_mask (a, b, _CMP_NEQ_UQ); }
    // The operands are promoted to int, hence the cast back to sixteen bits.
    __attribute__ ((target ("avx512f"), always_inline)) static inline Comparison both (Comparison a, Comparison b) { return (Comparison) (a & b); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline Comparison either (Comparison a, Comparison b) { return (Comparison) (a | b); }
    __attribute__ ((target ("avx512f"), always_inline)) static inline bool any (Comparison c) { return c != 0; }

    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector largerWhere (Comparison chosen, Vector v, Vector top)
    {
        // One instruction does the max and the choice: lanes not chosen copy the first v. With v
        // as the last operand it also wins over a NaN top.
        return _mm512_mask_max_ps (v, chosen, top, v);
    }

    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector endingWith (float a, float b)
    {
        // a lands in lane 14 and b in lane 15, the two that shiftedIn reads.
        return _mm512_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, a, b);
    }
    __attribute__ ((target ("avx512f"), always_inline)) static inline float lane (Vector v, int index)
    {
        // Aligned to the full 64 bytes for the aligned store.
        alignas (64) float lanes[16];
        _mm512_store_ps (lanes, v);
        return lanes[index];
    }

    template <int Shift>
    __attribute__ ((target ("avx512f"), always_inline)) static inline Vector shiftedIn (Vector previous, Vector current)
    {
        static_assert (Shift == 1 || Shift == 2);
        // Indices 0 to 15 pick from current and 16 to 31 from previous, so 31 is previous's last
        // lane and 30 the one before it.
        const auto order = Shift == 1 ? _mm512_setr_epi32 (31, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14)
                                      : _mm512_setr_epi32 (30, 31, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
        // The two-source permute does the rotation and the merge in one step, with no blend as in
        // the eight-lane form.
        return _mm512_permutex2var_ps (current, order, previous);
    }

    __attribute__ ((target ("avx512f"), always_inline)) static inline void storeInterleaved (Vector even, Vector odd, float* out)
    {
        // Here 0 to 15 are lanes of even and 16 to 31 lanes of odd, so 0, 16, 1, 17 gives even[0],
        // odd[0], even[1], odd[1].
        const auto firstEight = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const auto lastEight = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        _mm512_storeu_ps (out, _mm512_permutex2var_ps (even, firstEight, odd));
        _mm512_storeu_ps (out + 16, _mm512_permutex2var_ps (even, lastEight, odd));
    }

    // A 4 x 16 transpose in two rounds of two-source permutes, phases 0 and 1
    // (2 and 3) paired for eight outputs, then the pairs of four outputs joined.
    __attribute__ ((target ("avx512f"), always_inline)) static inline void storeFourInterleaved (const Vector* phases, float* out)
    {
        // First round: low01 and low23 get the phase pairs of outputs 0 to 7, high01 and high23
        // those of outputs 8 to 15.
        const auto firstPairs = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const auto lastPairs = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        // Second round: takes two floats from the phase 0 and 1 side, then two from the phase 2
        // and 3 side, so 0, 1, 16, 17 is the whole of the first output.
        const auto firstFour = _mm512_setr_epi32 (0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
        const auto lastFour = _mm512_setr_epi32 (8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
        const auto low01 = _mm512_permutex2var_ps (phases[0], firstPairs, phases[1]);
        const auto high01 = _mm512_permutex2var_ps (phases[0], lastPairs, phases[1]);
        const auto low23 = _mm512_permutex2var_ps (phases[2], firstPairs, phases[3]);
        const auto high23 = _mm512_permutex2var_ps (phases[2], lastPairs, phases[3]);
        // Each store writes four complete outputs, in order. Phase 3 of output 6 is lane 13 of
        // low23, which lastFour selects as 29 at position 11, so it lands in out[16 + 11] = out[4
        // x 6 + 3].
        _mm512_storeu_ps (out, _mm512_permutex2var_ps (low01, firstFour, low23));
        _mm512_storeu_ps (out + 16, _mm512_permutex2var_ps (low01, lastFour, low23));
        _mm512_storeu_ps (out + 32, _mm512_permutex2var_ps (high01, firstFour, high23));
        _mm512_storeu_ps (out + 48, _mm512_permutex2var_ps (high01, lastFour, high23));
    }
};
#endif
