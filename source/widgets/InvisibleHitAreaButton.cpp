/*
 * Builds the button with an empty name and no further state.
 */
#include "widgets/InvisibleHitAreaButton.h"

InvisibleHitAreaButton::InvisibleHitAreaButton() : juce::Button (juce::String()) {}

InvisibleHitAreaButton::~InvisibleHitAreaButton() = default;
