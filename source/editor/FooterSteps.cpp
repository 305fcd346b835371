/*
 * Steps the release by 0.1 and clamps to 0..10, so 9.95 goes up to 10, then writes it through
 * ParameterGesture.
 */
#include "FooterSteps.h"

#include "ParameterGesture.h"

#include <algorithm>

float FooterSteps::releaseDown (float release) noexcept
{
    return std::max (release - 0.1f, 0.0f);
}

float FooterSteps::releaseUp (float release) noexcept
{
    return std::min (release + 0.1f, 10.0f);
}

bool FooterSteps::writeRelease (juce::AudioProcessorValueTreeState& state, float release)
{
    return ParameterGesture::setPlain (state, "release", release);
}
