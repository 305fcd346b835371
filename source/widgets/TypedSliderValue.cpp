/*
 * Reads a number typed into a value control and applies it to a slider. The two steps are
 * separate: read turns text into a finite number or nothing, and commit lets the slider limit and
 * snap it before making one notified change.
 */
#include "widgets/TypedSliderValue.h"

#include <cmath>

namespace TypedSliderValue
{
namespace
{
// Advances the caller's own pointer and counts ASCII digits only.
int skipDigits (juce::String::CharPointerType& p)
{
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    return digits;
}

// The whole text is one number: the framework's reader would take a prefix and give 0 for none.
bool isDecimalNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    // Digits on either side of the point count together, so "5." and ".5" pass and "." fails.
    auto digits = skipDigits (p);
    if (*p == '.')
        digits += skipDigits (++p);
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (skipDigits (p) == 0)
            return false;
    }
    return p.isEmpty();
}
} // namespace

std::optional<double> read (const juce::String& text, const juce::String& unit)
{
    auto number = text.trim();
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();
    if (! isDecimalNumber (number))
        return std::nullopt;

    const auto value = number.getDoubleValue();
    // Catches an exponent too large for a double, which passes the syntax check.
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
    // Put back first, or the notified call below would find the value already set and send
    // nothing.
    slider.setValue (current, juce::dontSendNotification);
    if (target == current)
        return false;

    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (target, juce::sendNotificationSync);
    return true;
}
} // namespace TypedSliderValue
