#pragma once

#include <cstddef>

// Terms a preset name or creator may not contain: UTF-8, 1 to 31 characters, no two equal once lower-cased.
struct BlockedWordList
{
    static const char* const entries[];
    static const size_t numEntries;
};
