#include "PluginProcessor.h"

#include <sodium.h>

#include "editor/PluginEditor.h"
#include "presets/PresetManagerOstrel.h"
#include "processor/ParameterLayout.h"
#include "services/ThreadStopping.h"

namespace
{
class NullLogger : public juce::Logger
{
public:
    void logMessage (const juce::String&) override {}
};

// Installed by every processor once its start-up lines are written; never removed.
NullLogger s_nullLogger;
} // namespace

juce::AudioProcessor::BusesProperties VorlaneAudioProcessor::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VorlaneAudioProcessor::VorlaneAudioProcessor()
    : juce::AudioProcessor (stereoBuses()),
      assistant (*this),
      presetFoldersLogged (logPresetFolders()),
      apvts (*this, nullptr, "ostrelAPVTS", createParameterLayout())
{
    std::copy (std::begin (sharedImages->images), std::end (sharedImages->images), std::begin (uiImages));
    glimmetFallbackDrawing = SharedGuiImages::createGlimmetFallbackDrawing();

    juce::Logger::setCurrentLogger (&s_nullLogger);

    if (sodium_init() < 0)
        juce::Logger::writeToLog ("sodium_init failed: encrypted settings are unavailable");

    currentSampleRate = 48000.0;

    suspendProcessing (true);
    startTimer (resumeTimerId, 1);
}

VorlaneAudioProcessor::~VorlaneAudioProcessor()
{
    isShuttingDown = true;
    stopTimer (reconfigureTimerId);
    stopTimer (resumeTimerId);
    suspendProcessing (true);

    for (auto* meter : { &outputLoudnessMeter, &inputLoudnessMeter })
    {
        askThreadToFinish (*meter);
        meter->waitForThreadToExit (meterThreadStopWaitMs);
    }
}

void VorlaneAudioProcessor::ensureThemeAssetsLoaded (bool alternate)
{
    const auto& theme = sharedImages->getThemeImages (alternate);
    (alternate ? knobSpriteSheetAlt : knobSpriteSheet) = theme.knobSpriteSheet;
    (alternate ? knobLightsSheetAlt : knobLightsSheet) = theme.knobLightsSheet;
    (alternate ? backgroundImageAlt : backgroundImage) = theme.backgroundImage;
    (alternate ? glimmetFramesAlt : glimmetFrames) = theme.glimmetFrames;
    if (alternate)
        altThemeExtraImage = theme.extraImage;
}

juce::AudioProcessorValueTreeState::ParameterLayout VorlaneAudioProcessor::createParameterLayout()
{
    return ParameterLayout::create();
}

bool VorlaneAudioProcessor::logPresetFolders()
{
    for (const auto& folder : PresetManagerOstrel::getPresetSubfolders())
        juce::Logger::writeToLog ("Preset subfolder: " + folder.getFullPathName());

    juce::Logger::writeToLog ("Factory presets path: " + getFactoryPresetsRootDirectory().getFullPathName());
    juce::Logger::writeToLog ("User presets path: " + PresetManagerOstrel::getUserPresetsDirectory().getFullPathName());
    return true;
}

void VorlaneAudioProcessor::resetReadouts()
{
    driveMeterState[0] = 0.0f;
    driveMeterState[1] = 0.0f;
    driveLevel = 0.0f;
    outputLoudnessMeter.resetRequested = true;
    inputLoudnessMeter.resetRequested = true;
    inputShortTermLoudness = -300.0f;
    outputShortTermLoudness = -30.0f;
    outputIntegratedLoudness = -300.0f;
    truePeakMaxDb = -100.0f;
    truePeakMaxLinear = 0.0f;
    assistant.midMeter.resetRequested = true;
    assistant.sideMeter.resetRequested = true;
    assistant.midLoudness = -300.0f;
    assistant.sideLoudness = -300.0f;
}

void VorlaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    processChannels = getTotalNumOutputChannels() >= 2 ? 2 : 1;
    hasBeenPrepared = true;
}

void VorlaneAudioProcessor::releaseResources() {}

bool VorlaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const bool stereo = in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo();
    const bool mono = in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::mono();
    return stereo || mono;
}

void VorlaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

juce::AudioProcessorParameter* VorlaneAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter ("globalBypassed");
}

juce::AudioProcessorEditor* VorlaneAudioProcessor::createEditor()
{
    return new VorlaneAudioProcessorEditor (*this);
}

void VorlaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VorlaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

void VorlaneAudioProcessor::timerCallback (int timerId)
{
    if (timerId == resumeTimerId)
    {
        stopTimer (resumeTimerId);
        if (! isShuttingDown)
            suspendProcessing (false);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneAudioProcessor();
}
