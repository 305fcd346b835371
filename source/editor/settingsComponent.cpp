/*
 * Builds the panel's five toggles, ties each to a saved value and keeps the two in step. The
 * constructor reads the values first, then setUpOption gives each toggle its look, starting state
 * and click handler; a click updates the member, writes through store and only then calls the
 * owner's callback. Showing the panel leads through visibilityChanged to rereadOptions, which
 * refreshes members and toggles without running those handlers. Two options are stored scrambled
 * and three plain, but the offline oversampling toggle shows the processor's flag, not its stored
 * text. Drawing and layout both derive from panelScale.
 */
#include "editor/settingsComponent.h"

#include "processor/PluginProcessor.h"
#include "services/AnalyticsOstrel.h"
#include "services/SettingsStore.h"

namespace
{
// The stored form of an option, before any scrambling. Reading compares with these texts exactly,
// so "True" or "1" would read as off.
const juce::String trueText ("true");
const juce::String falseText ("false");

// The leading fc is an alpha of 252 out of 255, so a trace of what lies behind the panel shows
// through.
const juce::Colour backgroundColour (0xfc000000);
const juce::Colour titleColour (0xff909090);
const juce::Colour optionOnColour (0xffffffff);
const juce::Colour optionOffColour (0xff909090);
constexpr float kerning = -0.005f;
constexpr float titlePointHeight = 20.0f;
constexpr float optionPointHeight = 17.0f;

const juce::String& textOf (bool value)
{
    return value ? trueText : falseText;
}

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::Font optionFont (float scale)
{
    return Widgets::makeFont (EmbeddedFonts::Face::interTightLight, optionPointHeight * scale, kerning);
}

// K x s truncated toward zero.
int truncated (float designValue, float scale)
{
    // For example, 215 at a scale of 1.5 is 322.5 and gives 322.
    return (int) (designValue * scale);
}
} // namespace

settingsComponent::settingsComponent (VorlaneAudioProcessor& processorToUse)
    : settingsComponent (processorToUse, processorToUse.analytics.getSettings())
{
}

// The settings pointer is kept but not owned: it may be null, and otherwise must stay valid as
// long as the panel does.
settingsComponent::settingsComponent (VorlaneAudioProcessor& processorToUse, SettingsStore* settingsFile)
    : processor (processorToUse), settings (settingsFile)
{
    // These members have to be read before the setUpOption calls below, which take them as the
    // toggles' starting states.
    backgroundVideoOn = readBackgroundVideoOn();
    userHasOptedIn = readUserHasOptedIn();
    slowDownLightsOn = readPlain (SettingsKeys::slowDownLightsOn);
    maxOversamplingOfflineOn = processorMaxOversamplingOffline();

    // This option is inverted: the toggle says "stop" while the member, the stored value and the
    // callback say "animation on". Switching the toggle on therefore sets backgroundVideoOn to
    // false, stores the scrambled "false" and passes false to the callback.
    setUpOption (stopGlimmetAnimationToggle, "Stop Glimmet Animation", ! backgroundVideoOn,
                 [this] (bool on)
                 {
                     backgroundVideoOn = ! on;
                     store (SettingsKeys::backgroundVideoOn, xorEncryptDecrypt (textOf (backgroundVideoOn)));
                     if (onStopGlimmetAnimation)
                         onStopGlimmetAnimation (backgroundVideoOn);
                 });
    setUpOption (shareUsageDataToggle, "Share Usage Data", userHasOptedIn,
                 [this] (bool on)
                 {
                     userHasOptedIn = on;
                     store (SettingsKeys::userHasOptedIn, xorEncryptDecrypt (textOf (on)));
                     if (onShareUsageData)
                         onShareUsageData (on);
                 });
    setUpOption (slowDownLightsToggle, "Slow Down Lights", slowDownLightsOn,
                 [this] (bool on)
                 {
                     slowDownLightsOn = on;
                     store (SettingsKeys::slowDownLightsOn, textOf (on));
                     if (onSlowDownLights)
                         onSlowDownLights (on);
                 });
    // The panel reads the processor's flag but never writes it; a click changes the member and the
    // file, then tells the owner. The next reread shows whatever the flag holds by then.
    setUpOption (maxOversamplingOfflineToggle, "Use Maximum Oversampling Offline", maxOversamplingOfflineOn,
                 [this] (bool on)
                 {
                     maxOversamplingOfflineOn = on;
                     store (SettingsKeys::maxOversamplingOfflineOn, textOf (on));
                     if (onMaxOversamplingOffline)
                         onMaxOversamplingOffline (on);
                 });
    hideDriveLevelOn = readPlain (SettingsKeys::hideDriveLevelOn);
    setUpOption (hideDriveLevelToggle, "Hide Drive Level", hideDriveLevelOn,
                 [this] (bool on)
                 {
                     hideDriveLevelOn = on;
                     store (SettingsKeys::hideDriveLevelOn, textOf (on));
                     if (onHideDriveLevel)
                         onHideDriveLevel (on);
                 });

    log ("Settings component constructor - Analytics state: " + textOf (userHasOptedIn)
         + ", Toggle state: " + textOf (shareUsageDataToggle.getToggleState()));

    addAndMakeVisible (tooltipManager);

    const std::pair<Widgets::ToggleButton*, const char*> tooltipKeys[] = {
        { &stopGlimmetAnimationToggle, "settingsStopGlimmetAnimation" },
        { &shareUsageDataToggle, "settingsShareUsageData" },
        { &slowDownLightsToggle, "settingsSlowDownLights" },
        { &maxOversamplingOfflineToggle, "settingsMaxOversamplingOffline" },
        { &hideDriveLevelToggle, "settingsHideDriveLevel" },
    };
    for (const auto& [toggle, key] : tooltipKeys)
    {
        toggle->tooltipKey = key;
        toggle->onHover = [this] (bool entered, const juce::String& tooltipKey, int) { showHover (entered, tooltipKey); };
    }

    closeButton.useCloseIcon();
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
}

settingsComponent::~settingsComponent()
{
    // closeButton is destroyed after this body has run, so the listener is taken off while the
    // panel is still whole.
    closeButton.removeListener (this);
}

juce::String settingsComponent::xorEncryptDecrypt (const juce::String& text)
{
    return AnalyticsOstrel::xorEncryptDecrypt (text);
}

// The starting state is set without notification and before onClick is installed, so setting up an
// option neither stores anything nor calls the owner. The handler holds the toggle by reference,
// which works because the handler lives inside that same toggle.
void settingsComponent::setUpOption (Widgets::ToggleButton& toggle, const juce::String& text, bool on,
                                     std::function<void (bool)> applyClick)
{
    toggle.setButtonText (text);
    toggle.setToggleState (on, juce::dontSendNotification);
    toggle.onColour = optionOnColour;
    toggle.offColour = optionOffColour;
    toggle.font = optionFont (1.0f);
    toggle.showOnOffText = true;
    addAndMakeVisible (toggle);
    // The toggle has flipped its state by the time its click handler runs.
    toggle.onClick = [&toggle, applyClick = std::move (applyClick)] { applyClick (toggle.getToggleState()); };
}

// A missing settings file and a missing key both end as empty text, so callers need no null check
// of their own.
juce::String settingsComponent::storedText (const char* key) const
{
    return settings != nullptr ? settings->getValue (key, {}) : juce::String();
}

bool settingsComponent::readPlain (const char* key) const
{
    return settings != nullptr && settings->getValue (key, falseText) == trueText;
}

// Empty text counts as on, so the animation runs until someone stops it; any other text than
// "true" counts as off. The opt-in below has no such case and needs an explicit "true".
bool settingsComponent::readBackgroundVideoOn() const
{
    const auto value = xorEncryptDecrypt (storedText (SettingsKeys::backgroundVideoOn));
    return value == trueText || value.isEmpty();
}

bool settingsComponent::readUserHasOptedIn() const
{
    return xorEncryptDecrypt (storedText (SettingsKeys::userHasOptedIn)) == trueText;
}

bool settingsComponent::processorMaxOversamplingOffline() const
{
    return processor.maxOversamplingOffline.load();
}

// Without a settings file this does nothing, yet the click handler carries on: the member still
// changes and the callback still runs. Saving at once lets another instance pick up the change
// when it rereads the file.
void settingsComponent::store (const char* key, const juce::String& text)
{
    if (settings == nullptr)
        return;
    settings->setValue (key, text);
    settings->saveIfNeeded();
}

void settingsComponent::showHover (bool entered, const juce::String& tooltipKey)
{
    if (entered)
        tooltipManager.showTooltip (tooltipKey, 0);
    else
        tooltipManager.hideToolTip (tooltipKey);
}

void settingsComponent::buttonClicked (juce::Button* button)
{
    // onClose is tested first because calling an empty std::function throws.
    if (button == &closeButton && onClose)
        onClose();
}

void settingsComponent::visibilityChanged()
{
    if (isVisible())
        rereadOptions();
    // Runs on hiding as well as on showing, so a tooltip left up when the panel closes is not
    // there when it opens again.
    tooltipManager.hideAllToolTips();
}

// Another instance may have changed the file since the last showing. No toggle notifies, so no
// click handler and no callback runs.
void settingsComponent::rereadOptions()
{
    // Must come before the reads below, which would otherwise return the values this instance
    // already had in memory.
    if (settings != nullptr)
        settings->reload();
    // This only marks the panel for redrawing; the paint comes later from the message loop, after
    // the toggles below have their new states.
    repaint();

    backgroundVideoOn = readBackgroundVideoOn();
    stopGlimmetAnimationToggle.setToggleState (! backgroundVideoOn, juce::dontSendNotification);

    const auto rawOptIn = storedText (SettingsKeys::userHasOptedIn);
    const auto savedOptIn = readUserHasOptedIn();
    // Logged before the assignment below, while userHasOptedIn still holds the old value to set
    // against the saved one.
    log ("Analytics refresh - Current: " + textOf (userHasOptedIn) + ", Saved: " + textOf (savedOptIn)
         + ", Raw encrypted: '" + rawOptIn + "', Raw decrypted: '" + xorEncryptDecrypt (rawOptIn)
         + "', Toggle current state: " + textOf (shareUsageDataToggle.getToggleState()));
    userHasOptedIn = savedOptIn;
    shareUsageDataToggle.setToggleState (savedOptIn, juce::dontSendNotification);
    log ("Analytics toggle updated to: " + textOf (shareUsageDataToggle.getToggleState()));

    slowDownLightsOn = readPlain (SettingsKeys::slowDownLightsOn);
    slowDownLightsToggle.setToggleState (slowDownLightsOn, juce::dontSendNotification);

    maxOversamplingOfflineOn = processorMaxOversamplingOffline();
    maxOversamplingOfflineToggle.setToggleState (maxOversamplingOfflineOn, juce::dontSendNotification);

    hideDriveLevelOn = readPlain (SettingsKeys::hideDriveLevelOn);
    hideDriveLevelToggle.setToggleState (hideDriveLevelOn, juce::dontSendNotification);
}

float settingsComponent::panelScale() const
{
    return juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
}

juce::Rectangle<int> settingsComponent::titleBounds() const
{
    const auto s = panelScale();
    const auto titleWidth = truncated (215.0f, s);
    // At 810 by 670 this is x = (810 - 215) / 2 = 297, y = 89 (89.75 truncated), 215 wide and 28
    // high.
    return { (getWidth() - titleWidth) / 2, (int) (53.75f * s + 36.0f * s), titleWidth, truncated (28.0f, s) };
}

void settingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (titleColour);
    g.setFont (Widgets::makeFont (EmbeddedFonts::Face::interTightSemiBold, titlePointHeight * panelScale(), kerning));
    g.drawText ("Settings", titleBounds(), juce::Justification::centred, true);
}

void settingsComponent::resized()
{
    const auto s = panelScale();
    const auto width = getWidth();
    const auto height = getHeight();

    // Top to bottom as shown, which differs from the order of set-up in the constructor. A new
    // toggle needs an entry here, or it keeps empty bounds.
    Widgets::ToggleButton* const displayOrder[] = { &shareUsageDataToggle, &maxOversamplingOfflineToggle,
                                                    &slowDownLightsToggle, &stopGlimmetAnimationToggle,
                                                    &hideDriveLevelToggle };
    const auto left = truncated (56.0f, s);
    const auto firstY = 127.75f * s + 6.0f;
    const auto step = 48.0f * s;
    for (int k = 0; k < (int) std::size (displayOrder); ++k)
    {
        auto& toggle = *displayOrder[k];
        toggle.setScale (s);
        toggle.font = optionFont (s);
        // Each row is truncated from the full sum, so rounding does not build up from row to row.
        // At scale 1 the tops are 133, 181, 229, 277 and 325, since the 6 in firstY is not scaled.
        toggle.setBounds (left, (int) (firstY + (float) k * step), width - 2 * left, truncated (28.0f, s));
    }

    const auto tipWidth = truncated (560.0f, s);
    const auto tipHeight = truncated (60.0f, s);
    if (tooltipManager.scale != s)
        tooltipManager.setScale (s);
    // The first rectangle places the tooltip in the panel, centred near the bottom; the second
    // starts at zero, in the tooltip's own coordinates. At scale 1 the first is x 125, y 525, 560
    // by 60.
    tooltipManager.setLayout ({ (width - tipWidth) / 2, height - 2 * truncated (30.0f, s) - truncated (25.0f, s) - tipHeight,
                                tipWidth, tipHeight },
                              { 0.0f, 0.0f, (float) tipWidth, (float) tipHeight });

    const auto padding = truncated (15.0f, s);
    closeButton.padding = padding;
    // Asked for explicitly because a changed padding field redraws nothing, and setBounds does not
    // repaint when the bounds stay the same.
    closeButton.repaint();
    const auto side = juce::jmax (0, 3 * padding);
    // The padding surrounds the icon on every side, so the button is three paddings wide. At scale
    // 1 it is a 45 pixel square at x 750, y 15, which leaves 15 pixels to the right edge.
    closeButton.setBounds (width - truncated (30.0f, s) - 2 * padding, truncated (30.0f, s) - padding, side, side);
}
