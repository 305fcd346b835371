/*
 * Sets up and lays out the preset name display with its two arrows, and keeps its text in step
 * with the preset in use. Stepping asks presetNavigator to load a preset and hands the result to
 * presetLoadedByNavigation, which on success goes through presetChanged. The shared state is
 * presetModified: markPresetModified sets it, presetChanged clears it, and both then call
 * updatePresetNameDisplay, which passes it on to build the name text.
 */
#include "editor/MainComponentOstrel.h"

#include "presets/PresetManagerComponentOstrel.h"

namespace
{
const juce::Colour captionColour (0xffffffff);
} // namespace

void MainComponentOstrel::configurePresetHeader()
{
    const auto headerFont = rethinkSansBoldOptions.withPointHeight (13.0f).withExtraKerningFactor (0.0f);
    setUpCaptionLabel (presetsLabel, "Presets", headerFont, juce::Justification::centredTop, captionColour);
    setUpCaptionLabel (presetNameLabel, "Fresh Start", headerFont, juce::Justification::centredTop, captionColour);
    setUpCaptionLabel (presetAuthorLabel, {}, Widgets::makeFont (EmbeddedFonts::Face::interTightLightItalic, 11.54f),
                       juce::Justification::centredTop, captionColour);

    presetNameHitArea.setButtonText ({});
    addAndMakeVisible (presetNameHitArea);
    presetNameHitArea.addListener (this);
    for (auto* arrow : { &prevPresetButton, &nextPresetButton })
    {
        arrow->setInterceptsMouseClicks (true, false);
        arrow->addListener (this);
        addAndMakeVisible (*arrow);
    }
    // Replaces the placeholder name and the empty author set above with the navigator's texts.
    updatePresetNameDisplay();
}

// Has to run again whenever the scale changes: fonts, bounds and arrow sizes are all derived from
// s here, while configurePresetHeader sets its fonts for scale 1.
void MainComponentOstrel::layoutPresetHeader (float s)
{
    using Widgets::R;
    const auto headerFont = rethinkSansBoldOptions.withPointHeight (13.0f * s).withExtraKerningFactor (0.0f);
    presetsLabel.setBounds (R (356.25f, s), R (572.75f, s), R (97.25f, s), R (17.0f, s));
    presetsLabel.setFont (headerFont);
    const int nameX = R (327.5f, s), nameWidth = R (155.25f, s);
    presetNameLabel.setBounds (nameX, R (587.75f, s), nameWidth, R (21.5f, s));
    presetNameLabel.setFont (headerFont);
    presetAuthorLabel.setBounds (R (337.75f, s), R (605.75f, s), R (134.5f, s), R (15.0f, s));
    presetAuthorLabel.setFont (Widgets::makeFont (EmbeddedFonts::Face::interTightLightItalic, 11.54f * s));

    const int pad = R (20.0f, s), gap = juce::roundToInt (s + s);
    const int prevWidth = leftArrowImage.isValid() ? Widgets::quarterScaled (leftArrowImage.getWidth(), s) : pad;
    const int arrowHeight = leftArrowImage.isValid() ? Widgets::quarterScaled (leftArrowImage.getHeight(), s) : pad;
    const int nextWidth = rightArrowImage.isValid() ? Widgets::quarterScaled (rightArrowImage.getWidth(), s) : prevWidth;
    // Centres the arrow 10 design units below the top of the name label. With a 15 pixel arrow and
    // a pad of 20, the button starts 27 pixels above that centre and is 55 high.
    const int arrowTop = R (587.75f, s) + R (10.0f, s) - pad - arrowHeight / 2;
    // Each button is one pad wider than its arrow. The previous button's right edge ends gap
    // pixels before nameX, and the next button starts gap pixels after the name.
    const std::tuple<PresetNavButton*, int, int> arrows[] {
        { &prevPresetButton, nameX - pad - gap - prevWidth, prevWidth },
        { &nextPresetButton, nameX + nameWidth + gap, nextWidth }
    };
    for (const auto& [button, x, width] : arrows)
    {
        button->setBounds (x, arrowTop, width + pad, arrowHeight + 2 * pad);
        button->setScale (s);
        // The image size leaves out the pad, which only enlarges the clickable area.
        button->imageDrawSize = { width, arrowHeight };
        button->repaint();
    }

    // The hit area reaches 5 design units above the caption and below the author line, so one
    // click target spans the three stacked labels.
    const int hitTop = R (572.75f, s) - R (5.0f, s);
    const float hitHeight = (float) (R (605.75f, s) + R (15.0f, s) - hitTop) + 5.0f * s;
    presetNameHitArea.setBounds (nameX, hitTop, nameWidth, juce::roundToInt (hitHeight));
}

juce::Array<float> MainComponentOstrel::currentTrackedPresetParameterValues() const
{
    juce::Array<float> values;
    for (size_t i = 0; i < tickParameters.tracked.size(); ++i)
        values.add (tickParameters.trackedValue (i));
    return values;
}

void MainComponentOstrel::cacheTrackedPresetParameterValues()
{
    trackedParameterValues = currentTrackedPresetParameterValues();
}

void MainComponentOstrel::updatePresetNameDisplay()
{
    presetNameLabel.setText (presetNavigator.nameLabelText (presetModified), juce::dontSendNotification);
    presetAuthorLabel.setText (presetNavigator.authorLabelText(), juce::dontSendNotification);
}

juce::Array<juce::File> MainComponentOstrel::getAllPresetsInOrder()
{
    return PresetNavigator::getAllPresetsInOrder();
}

int MainComponentOstrel::findCurrentPresetIndex (const juce::Array<juce::File>& presets) const
{
    return presetNavigator.findCurrentPresetIndex (presets);
}

void MainComponentOstrel::navigateToNextPreset()
{
    presetLoadedByNavigation (presetNavigator.navigateToNextPreset());
}

void MainComponentOstrel::navigateToPrevPreset()
{
    presetLoadedByNavigation (presetNavigator.navigateToPrevPreset());
}

// Nothing loaded (no presets, or none that loads) leaves the header as it was.
void MainComponentOstrel::presetLoadedByNavigation (const std::optional<juce::File>& loaded)
{
    if (! loaded)
        return;
    presetChanged();
    if (presetWindow != nullptr && presetWindow->isVisible())
        presetWindow->presetManagerComponent->syncPresetSelection();
}

void MainComponentOstrel::markPresetModified()
{
    presetModified = true;
    updatePresetNameDisplay();
}

void MainComponentOstrel::presetChanged()
{
    // Cleared before the text update, which reads the flag. The values are cached after the load,
    // so they are those of the new preset.
    presetModified = false;
    cacheTrackedPresetParameterValues();
    updatePresetNameDisplay();
}
