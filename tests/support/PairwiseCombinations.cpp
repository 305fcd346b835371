/*
 * Builds rows of value indices in which each pair of values from two different dimensions appears
 * together at least once, without listing every full combination. A table marks the pairs still
 * missing. Each round starts a row from one missing pair, fills the other dimensions greedily and
 * strikes the row's pairs off the table. The starting pair is always new, so the count falls each
 * round and the loop ends. Fewer than two dimensions have no pairs and give no rows.
 */
#include "support/PairwiseCombinations.h"

#include <cstddef>

namespace
{
// uncovered[a][b][va][vb]: the pair (dimension a = va, dimension b = vb), a < b, is not in any row yet.
using PairTable = std::vector<std::vector<std::vector<std::vector<bool>>>>;

// Sizes 2, 3 and 2 give 2*3 + 2*2 + 3*2 = 16 pairs.
PairTable allPairs (const std::vector<int>& sizes, size_t& count)
{
    const auto n = sizes.size();
    PairTable table (n, std::vector<std::vector<std::vector<bool>>> (n));
    count = 0;
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
        {
            table[a][b].assign ((size_t) sizes[a], std::vector<bool> ((size_t) sizes[b], true));
            count += (size_t) (sizes[a] * sizes[b]);
        }
    return table;
}

// Takes the dimensions in either order and swaps them to fit the table, which is filled only for a
// < b.
bool isUncovered (const PairTable& table, size_t a, int va, size_t b, int vb)
{
    return a < b ? table[a][b][(size_t) va][(size_t) vb] : table[b][a][(size_t) vb][(size_t) va];
}

// Counts the missing pairs this value would form with the dimensions already chosen; those still
// at -1 are skipped.
int newPairsWith (const PairTable& table, const std::vector<int>& row, size_t dimension, int value)
{
    int count = 0;
    for (size_t other = 0; other < row.size(); ++other)
        if (other != dimension && row[other] >= 0 && isUncovered (table, dimension, value, other, row[other]))
            ++count;
    return count;
}

// Returns false only if no pair is missing. The caller asks only while remaining is above zero, so
// it can ignore the result.
bool firstUncoveredPair (const PairTable& table, std::vector<int>& row)
{
    for (size_t a = 0; a < table.size(); ++a)
        for (size_t b = a + 1; b < table.size(); ++b)
            for (size_t va = 0; va < table[a][b].size(); ++va)
                for (size_t vb = 0; vb < table[a][b][va].size(); ++vb)
                    if (table[a][b][va][vb])
                    {
                        row[a] = (int) va;
                        row[b] = (int) vb;
                        return true;
                    }
    return false;
}

size_t cover (PairTable& table, const std::vector<int>& row)
{
    size_t covered = 0;
    for (size_t a = 0; a < row.size(); ++a)
        for (size_t b = a + 1; b < row.size(); ++b)
        {
            // vector<bool> hands out a temporary proxy, which auto& could not bind to; assigning
            // through it still changes the table. The old value must be read before it is cleared.
            auto&& pair = table[a][b][(size_t) row[a]][(size_t) row[b]];
            covered += pair ? 1 : 0;
            pair = false;
        }
    return covered;
}
} // namespace

std::vector<std::vector<int>> pairwiseCombinations (const std::vector<int>& dimensionSizes)
{
    size_t remaining = 0;
    auto table = allPairs (dimensionSizes, remaining);
    std::vector<std::vector<int>> rows;
    std::vector<std::vector<int>> uses;
    for (const int size : dimensionSizes)
        uses.emplace_back ((size_t) size, 0);

    // remaining equals the number of true entries in the table, because cover() reports just the
    // entries it cleared.
    while (remaining > 0)
    {
        std::vector<int> row (dimensionSizes.size(), -1);
        firstUncoveredPair (table, row);
        for (size_t dimension = 0; dimension < row.size(); ++dimension)
        {
            if (row[dimension] >= 0)
                continue;
            // Ties go to the value used least so far, so the rows spread every value.
            int best = 0, bestGain = -1;
            for (int value = 0; value < dimensionSizes[dimension]; ++value)
            {
                const int gain = newPairsWith (table, row, dimension, value);
                const bool lessUsed = uses[dimension][(size_t) value] < uses[dimension][(size_t) best];
                // The first value always wins against -1, as a gain is never negative.
                if (gain > bestGain || (gain == bestGain && lessUsed))
                {
                    best = value;
                    bestGain = gain;
                }
            }
            row[dimension] = best;
        }
        // Counted once the row is complete, so the starting pair's values are included too.
        for (size_t dimension = 0; dimension < row.size(); ++dimension)
            ++uses[dimension][(size_t) row[dimension]];
        remaining -= cover (table, row);
        rows.push_back (row);
    }
    return rows;
}
