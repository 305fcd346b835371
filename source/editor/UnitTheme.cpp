/*
 * Chooses between the two themes: a property in the parameter state decides, and the user's
 * setting serves only while that property is missing. Switching writes both, then gets the new
 * theme's pictures ready.
 */
#include "UnitTheme.h"

#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"
#include "services/SettingsStore.h"

namespace
{
const juce::Identifier unitBaseAltActiveProperty ("unitBaseAltActive");
} // namespace

bool UnitTheme::readDefaultUnitBaseAltFromSettings (VorlaneAudioProcessor& processor)
{
    auto* settings = processor.analytics.getSettings();
    // Without settings the answer is false, the standard theme.
    return settings != nullptr
           && StateBlock::settingChoosesAlternateTheme (settings->getValue (SettingsKeys::defaultUnitBaseAltOn, {}));
}

bool UnitTheme::isUnitBaseAltActive (VorlaneAudioProcessor& processor)
{
    const auto& state = processor.apvts.state;
    // Presence is tested, not the value, so a stored false still overrides a setting that chooses
    // the alternate theme.
    if (state.hasProperty (unitBaseAltActiveProperty))
        return StateBlock::choosesAlternateTheme (state.getProperty (unitBaseAltActiveProperty));
    return readDefaultUnitBaseAltFromSettings (processor);
}

bool UnitTheme::switchTheme (VorlaneAudioProcessor& processor)
{
    // Read before the property is written, since the new value is the opposite of this one.
    const bool alternate = ! isUnitBaseAltActive (processor);
    processor.apvts.state.setProperty (unitBaseAltActiveProperty, alternate, nullptr);
    if (auto* settings = processor.analytics.getSettings())
    {
        settings->setValue (SettingsKeys::defaultUnitBaseAltOn, alternate ? "true" : "false");
        settings->save();
    }
    // The theme's pictures decode on worker threads while the window takes them.
    processor.sharedImages->decodeAhead (alternate);
    processor.ensureThemeAssetsLoaded (alternate);
    return alternate;
}
