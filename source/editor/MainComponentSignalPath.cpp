/*
 * Configures the main window's faders, gain reduction displays, release field, knobs, saturation
 * buttons, choosers and toggles, and ties them to their parameters. configureSignalPathControls
 * runs the individual steps. Sliders and several toggles follow their parameters through
 * attachments kept in members, while the oversampling and dither choosers read their parameter
 * once and write it through ParameterGesture. The saturation type takes a longer path: a hidden
 * combo box holds the attachment, and its changes light one of three buttons. wireKnobs separately
 * gives the knobs their label images and bypass callbacks.
 */
#include "editor/MainComponentOstrel.h"

#include "editor/MainComponentShared.h"
#include "editor/ParameterGesture.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

using MainComponentShared::labelTextColour;
using MainComponentShared::maxDitherChoice;
using MainComponentShared::maxOversamplingChoice;
using MainComponentShared::setToggleQuietly;
using MainComponentShared::toggleOffColour;

// Children added later stack in front of earlier ones, so reordering these calls can change which
// control lies on top as well as how it is set up.
void MainComponentOstrel::configureSignalPathControls()
{
    configureFader (inputFader, "threshold", thresholdAttachment, inputFaderPointerImage, 27.0f);
    configureFader (outputFader, "output", outputAttachment, outputFaderPointerImage, 772.5f);
    // Unlike addAndMakeVisible, addChildComponent does not show the label, here or for
    // releaseLabel below.
    addChildComponent (limiterLabel);
    limiterLabel.setText ("Limiter", juce::dontSendNotification);
    configureModeSelection();
    configureGainReductionDisplays();
    addChildComponent (releaseLabel);
    releaseLabel.setText ("Release", juce::dontSendNotification);
    configureReleaseField();
    configureReleaseStepButtons();
    configureKnobs();
    // The state is read once and remembered, so the knobs, the meter and the glimmet all start
    // from the same value.
    unitBaseAltShown = isUnitBaseAltActive();
    applyKnobThemeAssets (unitBaseAltShown);
    gainReductionMeter.unitBaseAlt = unitBaseAltShown;
    gainReductionGlimmet.unitBaseAlt = unitBaseAltShown;
    configureSoftSatButtons();
    configureSoftSatModeChooser();
    configureSuggestAStartLabel();
    configureABLabels();
    configureStartHereLabel();
    configureAssistantPanel();
    configureSizeChooser();
    configureStereoLinkField();
    configureParameterChooser (oversamplingComboBox, "oversampling", maxOversamplingChoice, "oversampling");
    configureToggle (matchGainButton, "MATCH GAIN", "matchGain");
    matchGainAttachment = bindButton ("matchGainButton", matchGainButton);
    // Registered after the attachment for the reason given in configureOneToOneToggle; the same
    // order holds for truePeakAwareButton.
    matchGainButton.addListener (this);
    configureToggle (truePeakAwareButton, "TRUE PEAK AWARE", "truePeakAware");
    truePeakAwareAttachment = bindButton ("truePeakAware", truePeakAwareButton);
    truePeakAwareButton.addListener (this);
    configureToggle (limiterDevButton, "LIMITER DEV", "limiterDevMode");
    limiterDevButton.addListener (this);
    // Must follow configureToggle, which makes the toggle visible regardless of developerMode.
    // This toggle gets no attachment here, only the listener.
    limiterDevButton.setVisible (processor.developerMode);
    configureParameterChooser (ditherComboBox, "ditherMode", maxDitherChoice, "dither");
    configureOneToOneToggle();
}

// The faders' tooltips are keyed by their parameters.
void MainComponentOstrel::configureFader (MovingParameterOstrel& fader, const juce::String& parameterId,
                                          std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                                          const juce::Image& pointer, float pointerLeft)
{
    addAndMakeVisible (fader);
    attachment = bindSlider (parameterId, fader.handle.slider);
    fader.handle.slider.addListener (this);
    fader.tooltipKey = parameterId;
    // The fader and the pointer image are captured by reference, so both must outlive the
    // callback, and an image assigned later is the one measured. The left edge is a design
    // coordinate, scaled at each repaint.
    fader.onValueChanged = [this, &fader, &pointer, pointerLeft] { repaintPointerStrip (fader, pointer, pointerLeft); };
}

// Repaints only the strip the pointer moves in, not the whole window. The strip spans the full
// height of the fader, so a single repaint covers both the old and the new pointer position.
void MainComponentOstrel::repaintPointerStrip (const MovingParameterOstrel& fader, const juce::Image& pointer,
                                               float designLeft)
{
    const auto strip = pointerStripBounds (fader, pointer, designLeft);
    if (! strip.isEmpty())
        repaint (strip);
}

// The result is in this window's coordinates, clipped to its bounds, and is empty while the window
// has no size. The horizontal position comes from designLeft, not from the fader's own x.
juce::Rectangle<int> MainComponentOstrel::pointerStripBounds (const MovingParameterOstrel& fader, const juce::Image& pointer,
                                                              float designLeft) const
{
    const float s = editor.scale;
    // Pointer images count at a quarter of their pixel width: one 96 pixels wide gives 24 at scale
    // 1 and 36 at scale 1.5. Without a valid image a fixed design width stands in.
    const int width = pointer.isValid() ? juce::roundToInt (s * (float) pointer.getWidth() / 4.0f) : Widgets::R (24.0f, s);
    // At least 2 pixels on each side, so that rounding at small scales does not leave the
    // pointer's edges outside the repainted strip.
    const int margin = juce::jmax (2, Widgets::R (4.0f, s));
    const int left = Widgets::R (designLeft, s);
    return juce::Rectangle<int> (left - margin, fader.getY() - margin, width + 2 * margin, fader.getHeight() + 2 * margin)
        .getIntersection (getLocalBounds());
}

void MainComponentOstrel::configureModeSelection()
{
    addAndMakeVisible (modeSelection);
    // The images sit in consecutive slots of uiImages: image i comes from firstImageSlot + i.
    for (int i = 0; i < ModeSelectionComponent::numImages; ++i)
        modeSelection.images[(size_t) i] = processor.uiImages[ModeSelectionComponent::firstImageSlot + i];
    modeSelection.onModeChanged = [this] { markPresetModified(); };
}

void MainComponentOstrel::configureGainReductionDisplays()
{
    addAndMakeVisible (gainReductionGlimmet);
    addAndMakeVisible (gainReductionMeter);
    gainReductionGlimmet.tooltipKey = "glimmet";
    // Both displays point at modeSelection without owning it, so it must stay alive as long as
    // they can use the pointer.
    gainReductionGlimmet.relayTarget = &modeSelection;
    gainReductionMeter.relayTarget = &modeSelection;
}

void MainComponentOstrel::configureReleaseField()
{
    releaseField.nameText = {};
    releaseField.unitSuffix = {};
    releaseField.ownerDrawsValue = true;
    releaseField.decimals = 1;
    releaseField.dragFactor = 0.0078125f;
    releaseField.valueLabel.setJustificationType (juce::Justification::centred);
    // Hidden because the value is drawn elsewhere; without the repaint on change below, the number
    // on screen would go stale.
    releaseField.valueLabel.setVisible (false);
    // The window paints the release value.
    releaseField.slider.onValueChange = [this] { repaint(); };
    releaseField.tooltipKey = "release";
    addAndMakeVisible (releaseField);
    // Bound after onValueChange is set, so a value the attachment pushes into the slider already
    // triggers a repaint.
    releaseAttachment = bindSlider ("release", releaseField.slider);
    releaseField.resized();
}

void MainComponentOstrel::configureReleaseStepButtons()
{
    for (auto* button : { &releaseDownButton, &releaseUpButton })
    {
        addAndMakeVisible (*button);
        button->setButtonText ({});
        button->addListener (this);
    }
}

void MainComponentOstrel::configureKnobs()
{
    // The third element points to the member that owns the attachment, which lets the loop store
    // each binding where it outlives this method.
    const std::tuple<KnobOstrel*, const char*, std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>*>
        knobs[] { { &balanceKnob, "balance", &balanceAttachment },
                  { &softSatKnob, "softSat", &softSatAttachment },
                  { &weightKnob, "weight", &weightAttachment },
                  { &widthKnob, "width", &widthAttachment } };
    for (const auto& [knob, parameterId, attachment] : knobs)
    {
        addAndMakeVisible (*knob);
        // Comes before the binding because an attachment gives the slider its parameter's range.
        // Set afterwards, 0 to 10 would override that range.
        knob->slider.setRange (0.0, 10.0, 0.0);
        *attachment = bindSlider (parameterId, knob->slider);
        knob->tooltipKey = parameterId;
    }
}

void MainComponentOstrel::wireKnobs()
{
    const auto* images = processor.uiImages;
    struct Wiring
    {
        KnobOstrel* knob;
        const char* bypassParameterId;
        int firstLabelSlot;
        juce::Point<int> dialOffset, labelOffset;
    };
    // firstLabelSlot names the first of two neighbouring images, so balance uses 42 and 43 and
    // width uses 48 and 49. Slot 50 is shared by all four knobs.
    const Wiring wirings[] { { &balanceKnob, "balanceBypassed", 42, { 95, 74 }, { 56, 300 } },
                             { &softSatKnob, "softSatBypassed", 44, { 94, 71 }, { -23, 301 } },
                             { &weightKnob, "weightBypassed", 46, { 94, 71 }, { 75, 301 } },
                             { &widthKnob, "widthBypassed", 48, { 93, 74 }, { 84, 298 } } };
    for (const auto& wiring : wirings)
    {
        auto& knob = *wiring.knob;
        knob.setLabelImages (images[wiring.firstLabelSlot], images[wiring.firstLabelSlot + 1]);
        knob.setLightsDisengagedImage (images[50]);
        knob.setDialOffset (wiring.dialOffset.x, wiring.dialOffset.y);
        knob.setLabelOffset (wiring.labelOffset.x, wiring.labelOffset.y);
        // Copied into a String that the callback captures by value, since the wiring table is gone
        // once this method returns. The knob itself is captured by reference and has to outlive
        // the callback.
        const juce::String bypassParameterId (wiring.bypassParameterId);
        knob.onLightsClicked = [this, &knob, bypassParameterId] { toggleSectionBypass (knob, bypassParameterId); };
    }
    // The buttons receive a copy of the knob's callback, so this must run after the loop has
    // assigned it. A callback given to the knob later would not reach the buttons.
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        button->onCommandClick = softSatKnob.onLightsClicked;
}

void MainComponentOstrel::configureSoftSatButtons()
{
    const auto* images = processor.uiImages;
    addAndMakeVisible (softSatPrevButton);
    softSatPrevButton.setButtonText ({});
    softSatPrevButton.addListener (this);

    // Each button takes its on image from firstSlot and its off image from the slot after it, for
    // example 51 and 52 for A. A starts lit only until configureSoftSatModeChooser syncs the
    // buttons with the parameter.
    const std::tuple<SoftSatModeButton*, int, bool> types[] { { &softSatTypeAButton, 51, true },
                                                              { &softSatTypeBButton, 53, false },
                                                              { &softSatTypeCButton, 55, false } };
    for (const auto& [button, firstSlot, on] : types)
    {
        addAndMakeVisible (*button);
        button->onImage = images[firstSlot];
        button->offImage = images[firstSlot + 1];
        setToggleQuietly (*button, on);
        button->addListener (this);
    }

    addAndMakeVisible (softSatNextButton);
    softSatNextButton.setButtonText ({});
    softSatNextButton.addListener (this);
}

void MainComponentOstrel::configureSoftSatModeChooser()
{
    addAndMakeVisible (softSatModeComboBox);
    // The items must exist before the attachment is made, because it maps the parameter's value
    // onto the number of items. Ids start at 1, as JUCE reserves 0 for no selection.
    softSatModeComboBox.addItemList ({ "A", "B", "C" }, 1);
    softSatModeAttachment
        = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, "softSatMode", softSatModeComboBox);
    softSatModeComboBox.setVisible (false);
    softSatModeComboBox.onChange = [this] { syncSoftSatTypeButtons(); };
    // The attachment has already set its first selection before onChange was assigned, so the
    // buttons need this explicit first sync.
    syncSoftSatTypeButtons();
}

// "A" also stands for a chooser with no selection.
void MainComponentOstrel::syncSoftSatTypeButtons()
{
    // Exactly one button ends up lit: index 2 gives false, false, true. The states are set without
    // notification, so a sync does not look like a click to the window listening on these buttons.
    const int index = softSatModeComboBox.getSelectedItemIndex();
    setToggleQuietly (softSatTypeAButton, index != 1 && index != 2);
    setToggleQuietly (softSatTypeBButton, index == 1);
    setToggleQuietly (softSatTypeCButton, index == 2);
}

void MainComponentOstrel::configureSuggestAStartLabel()
{
    addAndMakeVisible (suggestAStartLabel);
    suggestAStartLabel.setText ("Suggest A Start", juce::dontSendNotification);
    suggestAStartLabel.setColour (juce::Label::textColourId, labelTextColour);
    suggestAStartLabel.setFont (rethinkSansExtraBoldOptions.withPointHeight (11.8f).withExtraKerningFactor (0.02f));
    suggestAStartLabel.setJustificationType (juce::Justification::topLeft);
    suggestAStartLabel.setBorderSize ({ 0, 0, 0, 0 });
    suggestAStartLabel.setEditable (false);
    // A label has no click callback of its own, so it must accept the mouse for this window, added
    // below as its mouse listener, to receive the events.
    suggestAStartLabel.setInterceptsMouseClicks (true, false);
    suggestAStartLabel.addMouseListener (this, false);
}

void MainComponentOstrel::configureABLabels()
{
    const std::pair<juce::Label*, const char*> letters[] { { &abLabelA, "A" }, { &abSeparatorLabel, "|" }, { &abLabelB, "B" } };
    for (const auto& [label, text] : letters)
    {
        setUpCaptionLabel (*label, text, label->getFont(), juce::Justification::centredTop, labelTextColour);
        label->setBorderSize ({ 0, 0, 0, 0 });
    }
    // The loop just passes each label the font it already has; the fonts for the A/B state are
    // applied here, once all three labels are set up.
    applyABStateFonts();
}

void MainComponentOstrel::configureStartHereLabel()
{
    addAndMakeVisible (startHereLabel);
    startHereLabel.setText ("START HERE", juce::dontSendNotification);
    startHereLabel.setColour (juce::Label::textColourId, labelTextColour);
    startHereLabel.setFont (interTightRegularOptions.withPointHeight (9.96f).withExtraKerningFactor (0.0f));
    startHereLabel.setJustificationType (juce::Justification::centredTop);
    startHereLabel.setEditable (false);
    // Lets clicks through to whatever lies beneath the label when it is shown.
    startHereLabel.setInterceptsMouseClicks (false, false);
    startHereLabel.setAlpha (1.0f);
    startHereLabel.setVisible (false);
}

void MainComponentOstrel::configureAssistantPanel()
{
    // Initial bounds in unscaled units; no scale is applied here. The panel is then hidden again,
    // because addAndMakeVisible has just shown it.
    assistantPanel.setBounds (0, 0, 830, 500);
    addAndMakeVisible (assistantPanel);
    assistantPanel.setVisible (false);
    assistantPanel.toFront (false);
}

void MainComponentOstrel::configureSizeChooser()
{
    addAndMakeVisible (sizeComboBox);
    sizeComboBox.tooltipKey = "uiScale";
    sizeComboBox.onChange = [this] (int index) { applyChosenSizeStep (index); };
    const int index = sizeStepIndexForSetting (processor.analytics.getSettings());
    // Writes the index directly instead of going through onChange, so showing the stored size does
    // not apply it again. An index past the end of the list leaves the selection as it was.
    if (index < sizeComboBox.items.size())
        sizeComboBox.selectedIndex = index;
}

void MainComponentOstrel::configureStereoLinkField()
{
    stereoLinkField.nameText = "STEREO LINK ";
    stereoLinkField.unitSuffix = "%";
    stereoLinkField.useCustomColours = true;
    stereoLinkField.zeroColour = juce::Colours::white;
    stereoLinkField.activeColour = juce::Colours::white;
    stereoLinkField.dragFactor = 0.125f;
    stereoLinkField.decimals = 0;
    stereoLinkField.tooltipKey = "stereoLink";
    addAndMakeVisible (stereoLinkField);
    stereoLinkAttachment = bindSlider ("stereoLink", stereoLinkField.slider);
    // Lays the field out again once its texts, decimals and bound value are in place, as
    // configureReleaseField does.
    stereoLinkField.resized();
}

// A chooser that shows a choice parameter and writes the chosen index in one gesture of its own.
void MainComponentOstrel::configureParameterChooser (DropDownChooser& chooser, const juce::String& parameterId,
                                                     int maxChoice, const juce::String& tooltipKey)
{
    addAndMakeVisible (chooser);
    chooser.tooltipKey = tooltipKey;
    // The id is captured by value because the reference passed in may be to a temporary. The index
    // itself is written as the parameter's plain value, so the items must be in the order of the
    // parameter's choices.
    chooser.onChange = [this, parameterId] (int index) { ParameterGesture::setPlain (parameters, parameterId, (float) index); };

    // Without an attachment, this one read supplies the initial selection. An unknown id yields
    // null and leaves the selection alone.
    if (auto* value = parameters.getRawParameterValue (parameterId))
    {
        // Rounds the float, then limits it to the known choices: with a maxChoice of 3, a value of
        // 1.9999 becomes 2 and 7 becomes 3. The check against the item count below covers a
        // chooser with a shorter list.
        const int index = juce::jlimit (0, maxChoice, juce::roundToInt (value->load()));
        if (index < chooser.items.size())
            chooser.selectedIndex = index;
    }
}

// Covers appearance and tooltip only; callers add the attachment and the listener themselves, in
// that order. The tooltip key can differ from the parameter id, as with matchGain and
// matchGainButton.
void MainComponentOstrel::configureToggle (Widgets::ToggleButton& toggle, const juce::String& text, const juce::String& tooltipKey)
{
    addAndMakeVisible (toggle);
    toggle.setButtonText (text);
    toggle.onColour = juce::Colours::white;
    toggle.offColour = toggleOffColour;
    toggle.justification = juce::Justification::centredTop;
    toggle.tooltipKey = tooltipKey;
}

void MainComponentOstrel::configureOneToOneToggle()
{
    addAndMakeVisible (oneToOneButton);
    oneToOneButton.setButtonText ("1:1");
    oneToOneButton.tooltipKey = "oneToOne";
    oneToOneAttachment = bindButton ("oneToOneButton", oneToOneButton);
    // Added after the attachment, so called before it (the last added listener hears first): a
    // click reaches this window while the parameter still holds the old state.
    oneToOneButton.addListener (this);
}
