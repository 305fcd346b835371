#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A file at a path anyone may have filled: a FIFO, a device, a folder or a file that never stops
// growing. Nothing here waits for a writer or reads past a cap; only regular files are used, a
// link to one included.
class UntrustedFile
{
public:
    UntrustedFile() = delete;

    // Nothing at all at the path, not even a dangling link.
    static bool isAbsent (const juce::File& file);

    // The file's bytes, or nothing when it cannot be opened, is not a regular file or holds more
    // than maxBytes, also when it grew past them while it was read.
    static std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes);
    // The same bytes as text, decoded as the framework decodes a file's text.
    static std::optional<juce::String> readText (const juce::File& file, size_t maxBytes);

    // Appends the bytes to a regular file, creating it when nothing is at the path; false, and
    // nothing written, for anything else or when the file would end up larger than maxBytes.
    static bool append (const juce::File& file, const juce::MemoryBlock& bytes, size_t maxBytes);
};
