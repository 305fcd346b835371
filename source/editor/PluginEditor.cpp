#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

VorlaneAudioProcessorEditor::VorlaneAudioProcessorEditor (VorlaneAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    setSize (designWidth, designHeight);
}

void VorlaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181c));
}
