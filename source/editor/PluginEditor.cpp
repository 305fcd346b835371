#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
// Room kept free around the window for the host's frame and the desk's panels.
constexpr int displayMargin = 48;
constexpr float fittingSteps[] { 2.0f, 1.8f, 1.6f, 1.4f, 1.2f, 1.0f, 0.8f };

const juce::Displays::Display* displayMostlyUnder (juce::Rectangle<int> area)
{
    const juce::Displays::Display* best = nullptr;
    int bestOverlap = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto overlap = display.totalArea.getIntersection (area);
        if (const int size = overlap.getWidth() * overlap.getHeight(); size > bestOverlap)
        {
            bestOverlap = size;
            best = &display;
        }
    }
    return best != nullptr ? best : juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}
} // namespace

VorlaneAudioProcessorEditor::VorlaneAudioProcessorEditor (VorlaneAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner)
{
    setSize (designWidth, designHeight);
}

VorlaneAudioProcessorEditor::~VorlaneAudioProcessorEditor()
{
    audioProcessor.analytics.recordEvent ("gui_window_closed");
}

float VorlaneAudioProcessorEditor::getConstrainedSizeScaler (float wantedScale) const
{
    juce::Rectangle<int> usableArea;
    if (const auto* display = displayMostlyUnder (getScreenBounds()))
        usableArea = display->userArea.isEmpty() ? display->totalArea : display->userArea;
    return fitScaleToArea (wantedScale, usableArea);
}

float VorlaneAudioProcessorEditor::fitScaleToArea (float wantedScale, juce::Rectangle<int> usableArea)
{
    const float limited = juce::jlimit (minScale, maxScale, wantedScale);
    const int roomWidth = usableArea.getWidth() - displayMargin;
    const int roomHeight = usableArea.getHeight() - displayMargin;
    if (roomWidth < 1 || roomHeight < 1)
        return limited;

    for (const float step : fittingSteps)
        if (step <= limited && juce::roundToInt (designWidth * step) <= roomWidth
            && juce::roundToInt (designHeight * step) <= roomHeight)
            return step;
    return minScale;
}

void VorlaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181c));
}
