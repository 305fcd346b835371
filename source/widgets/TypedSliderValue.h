#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Typed values of the value controls, committed to the slider as one change gesture of its attachment.
namespace TypedSliderValue
{
// A decimal number (sign, digits, point, exponent) with spaces around it, optionally followed by the
// unit the control shows ("dB", "%"); nothing for any other text, and for "nan", "inf" or "1e999",
// so a slip leaves the value as it was.
std::optional<double> read (const juce::String& text, const juce::String& unit = {});

// Sets the value, limited and snapped as the slider would, inside one gesture with synchronous
// notification, so no value reaches the attachment after the end. Nothing (and no gesture)
// when the slider would not change. Gives whether it changed.
bool commit (juce::Slider& slider, double typedValue);
} // namespace TypedSliderValue
