/*
 * Saves the parameter state as XML in a binary block and restores it from such a block. On restore
 * the text is parsed, then sanitised, and only then replaces the live state; the offline
 * oversampling flag and the theme choice are taken up afterwards. A/B snapshot calls are passed on
 * to ABSnapshots together with this processor.
 */
#include "PluginProcessor.h"

#include "processor/StateBlock.h"

namespace
{
constexpr int pluginVersionCode = 65537;
} // namespace

void VorlaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Emptied first, so that a failed conversion to XML leaves an empty block instead of earlier
    // contents.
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
    // A refused block or a root of another type returns early, before anything live has been
    // touched.
    auto xml = StateBlock::parse (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    StateBlock::sanitise (*xml, apvts);
    // The state's own type whatever the letter case of the stored tag, so later saves keep it.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    apvts.replaceState (restored);
    stateJustLoaded = true;

    // Without the attribute the optional is empty and the present setting stays.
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
    // The document's own property wins over the user's default setting, so this must run after
    // replaceState to see the restored value.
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
