#include "PluginProcessor.h"

#include <sodium.h>

#include "processor/ParameterLayout.h"
#include "services/PluginLogFile.h"
#include "services/ThreadStopping.h"

namespace
{
// The log file takes every line from the moment the plug-in's library is loaded, before the
// first processor's start-up lines; every processor installs it again.
const bool s_logFileInstalled = (PluginLogFile::install(), true);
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
    std::copy (std::begin (sharedImages->images), std::end (sharedImages->images), std::begin (uiImages));
    glimmetFallbackDrawing = SharedGuiImages::createGlimmetFallbackDrawing();

    slots.bind (apvts);
    globalBypassParameter = apvts.getParameter ("globalBypassed");
    PluginLogFile::install();

    if (sodium_init() < 0)
        juce::Logger::writeToLog ("sodium_init failed: encrypted settings are unavailable");

    currentSampleRate = 48000.0;
    oversampledSpec.sampleRate = 48000.0;
    lastAppliedMode = -9999.0f;

    // The audio thread may start the reconfiguration timer; creating it here keeps that from allocating.
    startTimer (reconfigureTimerId, 1000);
    stopTimer (reconfigureTimerId);

    suspendChain (true);
    startUpSuspension = true;
    startTimer (resumeTimerId, 1);

    if (auto* settings = analytics.getSettings())
        maxOversamplingOffline = settings->getValue (SettingsKeys::maxOversamplingOfflineOn, "false") == "true";

    assistant.workingParameters.bind (apvts, balanceMeasurementSlot);
}

VorlaneAudioProcessor::~VorlaneAudioProcessor()
{
    // Set before anything stops, because timerCallback checks it before lifting the suspension or
    // starting the resume timer again.
    isShuttingDown = true;
    // The engine outlives every other member, but its worker and timer use them.
    assistant.shutDown();
    stopTimer (reconfigureTimerId);
    stopTimer (resumeTimerId);
    suspendChain (true);

    // Both are asked first, so they finish side by side.
    for (auto* meter : { &outputLoudnessMeter, &inputLoudnessMeter })
        askThreadToFinish (*meter);
    for (auto* meter : { &outputLoudnessMeter, &inputLoudnessMeter })
        waitClosely (*meter, meterThreadStopWaitMs);

    // The framework's LV2 client deletes the processor on the host's thread while the
    // plug-in's own message thread goes on running timers: the parameter state's timer
    // could fire into the state being destroyed. Paused after the waits above, so no
    // thread the processor waits for can be waiting for the message thread.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        messageThreadPause.emplace();
}

juce::AudioProcessorValueTreeState::ParameterLayout VorlaneAudioProcessor::createParameterLayout()
{
    return ParameterLayout::create();
}

juce::AudioProcessorParameter* VorlaneAudioProcessor::getBypassParameter() const
{
    return globalBypassParameter;
}

// JUCE's plug-in wrappers call this once per instance and take ownership of the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneAudioProcessor();
}
