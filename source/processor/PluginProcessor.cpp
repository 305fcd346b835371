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
      analytics (*this),
      updateChecker (*this),
      apvts (*this, nullptr, "ostrelAPVTS", createParameterLayout())
{
    slots.bind (apvts);
    juce::Logger::setCurrentLogger (&s_nullLogger);

    if (sodium_init() < 0)
        juce::Logger::writeToLog ("sodium_init failed: encrypted settings are unavailable");

    currentSampleRate = 48000.0;

    suspendProcessing (true);
    startTimer (resumeTimerId, 1);

    if (auto* settings = analytics.getSettings())
        maxOversamplingOffline = settings->getValue (SettingsKeys::maxOversamplingOfflineOn, "false") == "true";

    assistant.workingParameters.bind (apvts, balanceMeasurementSlot);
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

juce::AudioProcessorValueTreeState::ParameterLayout VorlaneAudioProcessor::createParameterLayout()
{
    return ParameterLayout::create();
}

float VorlaneAudioProcessor::readSlot (const std::atomic<float>* slot, float fallback) const noexcept
{
    return slot != nullptr ? assistant.workingParameters.read (slot) : fallback;
}

float VorlaneAudioProcessor::readRaw (const std::atomic<float>* slot, float fallback) noexcept
{
    return slot != nullptr ? slot->load (std::memory_order_relaxed) : fallback;
}

int VorlaneAudioProcessor::currentModeIndex() const noexcept
{
    return juce::jlimit (0, 5, juce::roundToInt (readSlot (slots.modeChoice, 0.0f)));
}

void VorlaneAudioProcessor::setModeParameters()
{
    const int mode = juce::roundToInt (readSlot (slots.modeChoice, 0.0f));
    modeRelease = ModeRelease::forMode (mode);
    safetyClipType = 6.0f;
    hiddenTuningValues.mode = modeTuningFor (mode);
    hiddenTuningValues.common = commonTuningForEveryMode();
    hiddenTuningValues.balanceMeasurement = 0.0f;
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

namespace
{
// The size chosen during this processor's life as it is; else the stored one fitted to the display.
float initialEditorScale (VorlaneAudioProcessor& processor, const VorlaneAudioProcessorEditor& editor)
{
    if (processor.editorScale >= VorlaneAudioProcessorEditor::minScale)
        return juce::jmin (processor.editorScale, VorlaneAudioProcessorEditor::maxScale);

    float stored = 1.0f;
    if (auto* settings = processor.analytics.getSettings())
        stored = settings->getValue (SettingsKeys::pluginSizeScaler, "1.0").getFloatValue();
    return editor.getConstrainedSizeScaler (std::isfinite (stored) ? stored : 1.0f);
}
} // namespace

juce::AudioProcessorEditor* VorlaneAudioProcessor::createEditor()
{
    auto* editor = new VorlaneAudioProcessorEditor (*this);
    editor->scale = initialEditorScale (*this, *editor);
    editor->setSize (juce::roundToInt ((float) VorlaneAudioProcessorEditor::designWidth * editor->scale),
                     juce::roundToInt ((float) VorlaneAudioProcessorEditor::designHeight * editor->scale));

    analytics.recordEvent ("gui_window_opened");
    updateChecker.startIfNotYetRun();
    return editor;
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
