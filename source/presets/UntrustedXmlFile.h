#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Reads an XML document from a file that anyone may have written.
class UntrustedXmlFile
{
public:
    UntrustedXmlFile() = delete;

    static constexpr size_t maxFileBytes = 1024 * 1024;
    // The framework's parser recurses once per nesting level: a bound on the tags bounds the stack.
    static constexpr int maxTagOpenings = 1000;

    // The document's root element, or nothing when the file is not a regular file, is larger than
    // maxFileBytes, is not UTF-8, declares a DOCTYPE or ENTITY, holds more than maxTagOpenings
    // '<' characters, or is not well-formed.
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

    // The file's text (without a byte order mark) under the same checks of its kind, size and
    // encoding; nothing when one fails.
    static std::optional<juce::String> readText (const juce::File& file);

    // Turns text that passed the checks into what the framework's parser reads.
    using TextFilter = std::function<std::string (std::string_view)>;

    // The same checks for bytes that came from elsewhere (a host's saved state); the text ends
    // at the first 0 byte.
    static std::unique_ptr<juce::XmlElement> parseText (const void* data, size_t sizeInBytes,
                                                        const TextFilter& beforeParsing = {});
};
