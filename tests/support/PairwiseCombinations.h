#pragma once

#include <vector>

// Rows of value indices, one per dimension, in which every pair of values of any
// two dimensions appears at least once: far fewer rows than the full product,
// every value of every dimension covered. Deterministic for the same sizes.
std::vector<std::vector<int>> pairwiseCombinations (const std::vector<int>& dimensionSizes);
