#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Typed values of the value controls: read with the framework's number reader (leading spaces,
// sign, digits, point, exponent; the rest ignored; no number reads as 0), and committed to the
// slider as one change gesture of its attachment.
namespace TypedSliderValue
{
// Nothing for a text that reads as not-a-number or infinity ("nan", "inf", "1e999").
std::optional<double> read (const juce::String& text);

// Sets the value, limited and snapped as the slider would, inside one gesture with synchronous
// notification, so no value reaches the attachment after the end. Nothing (and no gesture)
// when the slider would not change. Gives whether it changed.
bool commit (juce::Slider& slider, double typedValue);
} // namespace TypedSliderValue
