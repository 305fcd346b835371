#include "PluginProcessor.h"

#include <sodium.h>

#include "dsp/BlockPeak.h"

#include "editor/PluginEditor.h"
#include "presets/PresetManagerOstrel.h"
#include "processor/ChainValues.h"
#include "processor/OversamplerFactory.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlock.h"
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

//==============================================================================

juce::AudioProcessorParameter* VorlaneAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter ("globalBypassed");
}

juce::AudioProcessorEditor* VorlaneAudioProcessor::createEditor()
{
    // Before the window is built, so the workers are decoding while it is laid out.
    const bool alternateTheme = restoredThemeIsAlternate();
    sharedImages->decodeAhead (alternateTheme);
    ensureThemeAssetsLoaded (alternateTheme);

    auto* editor = new VorlaneAudioProcessorEditor (*this);
    updateChecker.startIfNotYetRun();
    return editor;
}

namespace
{
constexpr int pluginVersionCode = 65537;
} // namespace

void VorlaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return;
    xml->setAttribute ("pluginVersion", pluginVersion);
    xml->setAttribute ("pluginVersionCode", pluginVersionCode);
    xml->setAttribute ("maxOversamplingOfflineOn", maxOversamplingOffline.load() ? 1 : 0);
    copyXmlToBinary (*xml, destData);
}

void VorlaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = StateBlock::parse (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    StateBlock::sanitise (*xml, apvts);
    // The state's own type whatever the letter case of the stored tag, so later saves keep it.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    apvts.replaceState (restored);
    stateJustLoaded = true;

    if (const auto offline = StateBlock::offlineOversamplingFlag (*xml))
        maxOversamplingOffline = *offline;

    // Chosen now, so the editor opens on the document's colours; its pictures decode when a window needs them.
    sharedImages->getThemeImages (restoredThemeIsAlternate());

    resetReadouts();
    analytics.recordEvent ("parameter_snapshot_project_open", true, "1");
}

bool VorlaneAudioProcessor::restoredThemeIsAlternate()
{
    static const juce::Identifier property ("unitBaseAltActive");
    if (apvts.state.hasProperty (property))
        return StateBlock::choosesAlternateTheme (apvts.state.getProperty (property));
    if (auto* settings = analytics.getSettings())
        return StateBlock::settingChoosesAlternateTheme (settings->getValue (SettingsKeys::defaultUnitBaseAltOn, {}));
    return false;
}

void VorlaneAudioProcessor::captureABSnapshot (ABSnapshot& snapshot)
{
    ABSnapshots::capture (*this, snapshot);
}

void VorlaneAudioProcessor::applyABSnapshot (const ABSnapshot& snapshot)
{
    ABSnapshots::apply (*this, snapshot);
}

void VorlaneAudioProcessor::switchABSnapshot (bool captureActiveFirst)
{
    ABSnapshots::switchSlot (*this, abSnapshots, abCurrentSlot, captureActiveFirst);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneAudioProcessor();
}
