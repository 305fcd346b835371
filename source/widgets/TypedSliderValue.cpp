/*
 * Turns typed text into a slider change in two steps: read filters the number, then commit probes
 * what the slider would make of it and sends that.
 */
#include "widgets/TypedSliderValue.h"

#include <cmath>

namespace TypedSliderValue
{
std::optional<double> read (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

bool commit (juce::Slider& slider, double typedValue)
{
    // The slider's own limiting and snapping decide, probed without notification.
    const auto current = slider.getValue();
    slider.setValue (typedValue, juce::dontSendNotification);
    const auto target = slider.getValue();
    // Back to the old value first, or the notifying set below would find nothing to change and
    // stay silent.
    slider.setValue (current, juce::dontSendNotification);
    if (target == current)
        return false;

    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (target, juce::sendNotificationSync);
    return true;
}
} // namespace TypedSliderValue
