#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The author of a preset document changed in its text, so every other byte of the file stays.
class PresetAuthorAttribute
{
public:
    PresetAuthorAttribute() = delete;

    // The document with its root's "Author" set to the author: the first such attribute's value is
    // replaced where it stands, or the attribute is added right after the root's tag name. Nothing
    // when the text's root start tag cannot be read, or the result does not read back as that author.
    static std::optional<juce::String> withAuthor (const juce::String& document, const juce::String& author);
};
