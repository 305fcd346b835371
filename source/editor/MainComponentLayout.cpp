/*
 * Places the editor window's controls for the current scale. resized() reads editor.scale once and
 * hands it to a chain of helpers, which turn design units into pixels through Widgets::R and set
 * bounds, scales and fonts. Later helpers read bounds that earlier ones have set, so the order of
 * the calls matters. Stacking is settled last: the fixed order first, then the tooltip layer, then
 * the bypass veil and open panels. The rectangle getters at the end work from editor.scale on
 * their own and can be called between layouts.
 */
#include "editor/MainComponentOstrel.h"

#include "editor/MainComponentShared.h"
#include "editor/MainWindowLayout.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

using MainComponentShared::toggleOffColour;

// Every helper below depends on its place in this list. layoutSoftSatSelector, for one, copies the
// glimmet's bounds, so the signal path row has to come first. The three stacking calls come after
// the placing of the controls because several helpers call toFront themselves and would otherwise
// disturb the final order.
void MainComponentOstrel::resized()
{
    const float s = editor.scale;
    if (presetWindow != nullptr)
        presetWindow->setScale (s);
    layoutSignalPathRow (s);
    layoutKnobsAndSoftSatSelector (s);
    layoutHeaderRow (s);
    layoutFooterRow (s);
    assistantPanel.setScale (s);
    assistantPanel.setBounds (getLocalBounds());
    layoutPresetHeader (s);
    layoutSettingsPanel (s);
    layoutHoverAreas (s);
    // This raises a long list of controls above everything else, the assistant panel included. The
    // two calls after it therefore have to follow, to lift the tooltip layer and then the veil and
    // open panels back on top.
    applyStackingOrder();
    layoutDeveloperToggleAndTooltipLayer (s);
    bringFocusedLayersToFront();
}

void MainComponentOstrel::layoutSignalPathRow (float s)
{
    using Widgets::R;
    // The two parts are converted separately and then added, so the sum can differ by a pixel from
    // converting 422.25 in one go. Both faders use the same value and stay equally tall.
    const int faderHeight = R (418.75f, s) + R (3.5f, s);
    inputFader.setScale (s);
    inputFader.setBounds (R (29.0f, s), R (134.0f, s), R (98.0f, s), faderHeight);
    outputFader.setScale (s);
    // Measured from the right edge, so the output fader keeps the 29 unit margin that the input
    // fader has on the left, whatever the window's width.
    outputFader.setBounds (getWidth() - R (29.0f, s) - R (98.0f, s), R (134.0f, s), R (98.0f, s), faderHeight);
    modeSelection.setScale (s);
    // An empty rectangle leaves a label with nothing to paint, so neither caption label shows
    // after a layout.
    limiterLabel.setBounds ({});
    releaseLabel.setBounds ({});

    // Margin added on each side of a release arrow to make it easier to hit. At scale 1 an arrow
    // 10 pixels wide gets a button 26 wide.
    const int e = R (8.0f, s);
    const auto release = computeReleaseControlsLayout (s, leftArrowImage, rightArrowImage);
    releaseDownButton.setScale (s);
    releaseDownButton.setBounds (release.downArrow.expanded (e));
    releaseField.setScale (s);
    releaseField.setBounds (release.valueField);
    releaseUpButton.setScale (s);
    releaseUpButton.setBounds (release.upArrow.expanded (e));

    gainReductionGlimmet.setBounds (R (556.5f, s), R (179.75f, s), R (116.25f, s), R (106.25f, s));
    gainReductionGlimmet.toFront (false);
    // Room for the glow around the meter's track. The origin moves back by one glow and the size
    // grows by two, so the track itself stays put: at scale 1 the left edge is 148 - 32 = 116 and
    // the width 267 + 64 = 331.
    const int glow = R (32.0f, s);
    gainReductionMeter.setScale (s);
    gainReductionMeter.setBounds (R (148.0f, s) - glow, R (223.0f, s) - glow, R (267.0f, s) + 2 * glow,
                                  R (32.5f, s) + 2 * glow);

    // The offset passed to modeSelection equals its own top edge, so the two must change together.
    // The height is a difference of two converted positions, which keeps the bottom edge at 322.5
    // units however the top is rounded.
    const int chooserTop = R (254.5f, s);
    modeSelection.setVerticalOffset (chooserTop);
    modeSelection.setBounds (0, chooserTop, getWidth(), R (322.5f, s) - chooserTop);
    // Rows of the displays below the chooser's top edge leave their clicks to the chooser.
    gainReductionMeter.hitLimitY = (float) juce::jmax (0, modeSelection.getY() - gainReductionMeter.getY());
    // The limits are in each display's own coordinates and need the bounds set above. The glimmet
    // runs from 179.75 to 286 units and the chooser starts at 254.5, so about the first 75 units
    // of the glimmet keep their clicks. jmax stops the limit from going negative if a display ever
    // starts below the chooser's top.
    gainReductionGlimmet.hitLimitY = (float) juce::jmax (0, modeSelection.getY() - gainReductionGlimmet.getY());

    // Each toFront puts its child above the ones before it, so the list runs from back to front
    // and the release controls end up over the displays.
    for (juce::Component* child : { (juce::Component*) &gainReductionGlimmet, (juce::Component*) &gainReductionMeter,
                                    (juce::Component*) &tooltipOverlays[glimmetOverlay], (juce::Component*) &releaseDownButton,
                                    (juce::Component*) &releaseField, (juce::Component*) &releaseUpButton })
        child->toFront (false);
}

// Reads the normalised value, where above 0.5 means bypassed and exactly 0.5 does not.
// flipSectionBypass splits at the same point, so both must change together. An unknown id gives
// nullopt, which callers must not take for "not bypassed".
std::optional<bool> MainComponentOstrel::sectionBypassed (const juce::String& bypassParameterId) const
{
    if (auto* parameter = parameters.getParameter (bypassParameterId))
        return parameter->getValue() > 0.5f;
    return std::nullopt;
}

// Places one knob and then brings its looks in line with its section's bypass parameter. If that
// parameter doesn't exist, the bounds, caption and scale are still applied and the looks stay as
// they were.
void MainComponentOstrel::applyKnobLayout (KnobOstrel& knob, juce::Rectangle<int> bounds, const juce::String& caption,
                                           const juce::String& bypassParameterId, float s)
{
    knob.setBounds (bounds);
    // The soft saturation knob's bounds start 8 units further left than its design position.
    // Shifting the content right by the same 8 units puts the drawing back at 260.25.
    if (&knob == &softSatKnob)
        knob.setContentOffsetX (Widgets::R (8.0f, s));
    knob.setCaption (caption);
    knob.setScale (s);
    const auto bypassed = sectionBypassed (bypassParameterId);
    if (! bypassed)
        return;
    showSectionLooks (knob, *bypassed);
}

void MainComponentOstrel::layoutKnobsAndSoftSatSelector (float s)
{
    using Widgets::R;
    const int e = R (8.0f, s);
    // Rounded up, so that a fractional size never cuts off the last column or row of the knob's
    // picture.
    const int knobWidth = (int) std::ceil (112.25f * s);
    const int knobHeight = (int) std::ceil (88.0f * s) + R (30.0f, s);
    applyKnobLayout (balanceKnob, { R (152.25f, s), R (343.0f, s), knobWidth, knobHeight }, "Balance", "balanceBypassed", s);
    applyKnobLayout (softSatKnob, { R (260.25f, s) - e, R (409.5f, s), e + knobWidth + R (3.0f, s), knobHeight },
                     "Soft Saturation", "softSatBypassed", s);
    layoutSoftSatSelector (s);
    applyKnobLayout (weightKnob, { R (441.5f, s), R (409.5f, s), knobWidth, knobHeight }, "Weight", "weightBypassed", s);
    applyKnobLayout (widthKnob, { R (548.5f, s), R (343.0f, s), knobWidth, knobHeight }, "Width", "widthBypassed", s);
}

// Lays out the three type buttons and the arrows on either side of them. The click areas overlap
// on purpose, so the sizes, the positions and the final toFront order belong together.
void MainComponentOstrel::layoutSoftSatSelector (float s)
{
    using Widgets::R;
    const auto* images = processor.uiImages;
    const int e = R (8.0f, s);
    const auto sizeOf = [s] (const juce::Image& image, juce::Rectangle<int> missing)
    {
        // Without a valid image the button takes the given fallback size. Types B and C fall back
        // to the size of A, which itself falls back to 20 by 20 units. With an image, each side is
        // kept to at least one pixel so that a small scale can't make the button empty.
        if (! image.isValid())
            return missing;
        return juce::Rectangle<int> (juce::jmax (1, Widgets::quarterScaled (image.getWidth(), s)),
                                     juce::jmax (1, Widgets::quarterScaled (image.getHeight(), s)));
    };
    const auto sizeA = sizeOf (images[51], { R (20.0f, s), R (20.0f, s) });
    const auto sizeB = sizeOf (images[53], sizeA);
    const auto sizeC = sizeOf (images[55], sizeA);

    softSatTypeAButton.setScale (s);
    softSatTypeAButton.setBounds (sizeA.withPosition (R (272.75f, s), R (509.0f, s)));
    softSatTypeAButton.hitInsets = { R (14.0f, s), R (6.0f, s), R (6.0f, s), R (6.0f, s) };
    softSatTypeBButton.setScale (s);
    softSatTypeBButton.setBounds (sizeB.withPosition (R (298.5f, s), R (508.5f, s)));
    softSatTypeCButton.setScale (s);
    softSatTypeCButton.setBounds (sizeC.withPosition (R (324.25f, s), R (508.5f, s)));
    softSatTypeCButton.hitInsets = {};
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        button->toFront (false);

    // The arrows reuse the images of the release row, so their sizes are taken from that row's
    // layout. Only the widths and heights are used here, not the positions.
    const auto arrow = computeReleaseControlsLayout (s, leftArrowImage, rightArrowImage);
    const int arrowTop = R (522.0f, s) - e;
    softSatPrevButton.setScale (s);
    // The area starts 8 units left of 270.25 and ends at 294.25 plus the arrow's width, which
    // covers part of type A at 272.75. Type A keeps its clicks only because it is brought to the
    // front afterwards.
    softSatPrevButton.setBounds (R (270.25f, s) - e, arrowTop, R (24.0f, s) + e + arrow.downArrow.getWidth(),
                                 arrow.downArrow.getHeight() + 2 * e);
    const int nextLeft = R (355.0f, s);
    // The next arrow's area starts 6 units after type C, but no further left than 347 and no
    // further right than 355. If type C ends at 344.25, it starts at 350.25; if C ends at 352, the
    // sum of 358 is capped at 355.
    const int nextX = juce::jmin (nextLeft, juce::jmax (nextLeft - e, softSatTypeCButton.getRight() + R (6.0f, s)));
    const int nextArrowWidth = arrow.upArrow.getWidth();
    softSatNextButton.setScale (s);
    // The width makes up for a moving left edge, so the right edge stays at 363 units plus the
    // arrow's width. With an arrow 10 wide and a start at 350.25 the width is 22.75, which ends at
    // 373.
    softSatNextButton.setBounds (nextX, arrowTop, juce::jmax (nextArrowWidth + e, nextLeft + e + nextArrowWidth - nextX),
                                 arrow.upArrow.getHeight() + 2 * e);
    // The type buttons come after the arrows in this list and so lie above them where the areas
    // overlap. Reversing the order would let the arrows take clicks meant for a type.
    for (auto* button : { &softSatPrevButton, &softSatNextButton, &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        button->toFront (false);

    // getUnion ignores an empty rectangle, so starting from one doesn't stretch the result to the
    // window's origin.
    juce::Rectangle<int> selector;
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton, &softSatPrevButton, &softSatNextButton })
        selector = selector.getUnion (button->getBounds());
    tooltipOverlays[softSatTypeOverlay].setBounds (selector);
    tooltipOverlays[softSatTypeOverlay].toFront (false);
    // Copies bounds that layoutSignalPathRow has set, so that helper must already have run for
    // this scale.
    tooltipOverlays[glimmetOverlay].setBounds (gainReductionGlimmet.getBounds());
}

// Returns a rectangle at the origin; callers move it into place with withPosition. A missing image
// gives 18 by 18 units, so the button can still be clicked.
juce::Rectangle<int> MainComponentOstrel::headerIconSize (int slot, float s) const
{
    const auto& image = processor.uiImages[slot];
    if (! image.isValid())
        return { Widgets::R (18.0f, s), Widgets::R (18.0f, s) };
    return { juce::jmax (1, Widgets::quarterScaled (image.getWidth(), s)),
             juce::jmax (1, Widgets::quarterScaled (image.getHeight(), s)) };
}

void MainComponentOstrel::layoutHeaderRow (float s)
{
    using Widgets::R;
    const int W = getWidth(), H = getHeight();
    // The size comes from slot 18, the picture for the off state, and the button keeps it when the
    // on picture shows.
    bypassButton.setBounds (headerIconSize (18, s).withPosition (R (748.25f, s), R (7.5f, s)));
    settingsButton.setBounds (headerIconSize (13, s).withPosition (R (766.5f, s), R (7.0f, s)));
    tooltipsButton.setBounds (headerIconSize (15, s).withPosition (R (732.25f, s), R (7.75f, s)));
    presetMenuButton.setBounds (headerIconSize (20, s).withPosition (R (786.25f, s), R (8.25f, s)));
    // The icons draw at the window's scale, like every other picture.
    bypassButton.iconScale = settingsButton.iconScale = tooltipsButton.iconScale = presetMenuButton.iconScale = s;
    bypassOverlay.setBounds (getLocalBounds());

    const auto submark = submarkImage.isValid()
                             ? juce::Point<int> (Widgets::quarterScaled (submarkImage.getWidth(), s),
                                                 Widgets::quarterScaled (submarkImage.getHeight(), s))
                             : juce::Point<int> (R (40.0f, s), R (40.0f, s));
    const int versionX = R (770.5f, s), versionY = R (653.75f, s);
    // The area reaches to the window's bottom right corner, but never gets smaller than the
    // submark picture, even where the window ends sooner.
    versionHitArea.setBounds (versionX, versionY, juce::jmax (submark.x, W - versionX), juce::jmax (submark.y, H - versionY));
    versionPopUp.setBounds (getLocalBounds());
    versionPopUp.setScale (s);

    const auto captionFont = rethinkSansExtraBoldOptions.withPointHeight (11.8f * s).withExtraKerningFactor (0.02f);
    updateStatusLabel.setBounds (R (81.5f, s), R (4.1333332f, s) - 1, R (225.0f, s), R (18.0f, s));
    updateStatusLabel.setFont (captionFont);
    loudnessResetButton.setBounds ((W - R (440.0f, s)) / 2, R (25.0f, s), R (440.0f, s), R (125.0f, s));

    // 2.75 and 18.5 are also the top and height of sizeComboBox below, so this text row is placed
    // from the middle of that box. Moving the box means changing these numbers too.
    const int yT = juce::roundToInt (((float) R (18.5f, s) - s) * 0.5f + (float) R (2.75f, s) - 7.8666668f * s);
    suggestAStartLabel.setBounds (R (529.0f, s) + R (12.0f, s), yT, R (82.0f, s), R (18.0f, s));
    suggestAStartLabel.setFont (captionFont);

    const int abX = R (492.0f, s), abWidth = R (33.5f, s), abHeight = R (18.25f, s);
    // Integer division: at scale 1 the width is 33 or 34 and a third is 11 either way. Label B
    // takes what is left over, so the thirds add up to the full width. The nudge moves A right and
    // B left, closer to the separator.
    const int third = juce::jmax (1, abWidth / 3);
    const int nudge = R (3.5f, s) - juce::roundToInt (s);
    tooltipOverlays[abSwitchOverlay].setBounds (abX, yT, abWidth, abHeight);
    abLabelA.setBounds (abX + nudge, yT, third, abHeight);
    abSeparatorLabel.setBounds (abX + third, yT, third, abHeight);
    abLabelB.setBounds (abX - nudge + 2 * third, yT, juce::jmax (1, abWidth - 2 * third), abHeight);
    // The fonts depend on the scale as well as on the active slot, so they are set again at each
    // layout.
    applyABStateFonts();

    startHereLabel.setBounds (R (34.5f, s), R (115.25f, s), R (75.25f, s), R (15.25f, s));
    startHereLabel.setFont (interTightRegularOptions.withPointHeight (9.96f * s).withExtraKerningFactor (0.0f));
    sizeComboBox.setScale (s);
    sizeComboBox.setBounds (W - (R (29.0f, s) + R (98.5f, s) + R (50.25f, s)), R (2.75f, s), R (98.5f, s), R (18.5f, s));
    uiScaleLabel.setVisible (false);

    stereoLinkField.setScale (s);
    oversamplingComboBox.setScale (s);
    ditherComboBox.setScale (s);
    for (auto* toggle : { &matchGainButton, &truePeakAwareButton, &limiterDevButton })
    {
        toggle->setScale (s);
        toggle->font = Widgets::makeFont (EmbeddedFonts::Face::rethinkSansRegular, 11.0f * s, -0.002f);
    }
    // Fonts are rebuilt and the button repainted only when the scale really changes, so a plain
    // resize skips that work.
    if (oneToOneButton.scale != s)
    {
        oneToOneButton.scale = s;
        oneToOneButton.updateFonts();
        oneToOneButton.repaint();
    }
    oneToOneButton.onColour = juce::Colour (0xffffffff);
    oneToOneButton.offColour = toggleOffColour;
}

void MainComponentOstrel::layoutFooterRow (float s)
{
    using Widgets::R;
    const int H = getHeight();
    const int top = R (651.5f, s), rowHeight = R (13.5f, s), lift = R (20.0f, s);
    // Footer controls reach down to the window's bottom edge so that clicks under the text still
    // count. The lower bounds of one row and one pixel keep them usable if the window ends above
    // that.
    const int footerHeight = juce::jmax (rowHeight, H - top);
    const int areaHeight = juce::jmax (1, H - top);

    stereoLinkField.dragSpan = rowHeight;
    stereoLinkField.setBounds (R (22.75f, s), top, R (116.25f, s), footerHeight);
    // JUCE calls resized from setBounds only when the size changes. The direct call makes the
    // field lay itself out in any case, after its scale and dragSpan have been set.
    stereoLinkField.resized();
    truePeakAwareButton.setBounds (R (142.0f, s), top, R (122.0f, s), footerHeight);
    // The top rises by lift and the height grows by the same amount, so the bottom edge doesn't
    // move. textOffset carries the same value to make up for the raised top; oneToOneButton works
    // the same way.
    matchGainButton.setBounds (R (281.5f, s), top - lift, R (122.0f, s), footerHeight + lift);
    matchGainButton.textOffset = (float) lift;
    ditherComboBox.setBounds (R (635.25f, s), top, R (122.0f, s), rowHeight);
    // The box is one row high, while its tooltip area runs on to the bottom of the window.
    tooltipOverlays[ditherOverlay].setBounds (R (635.25f, s), top, R (122.0f, s), areaHeight);
    oversamplingComboBox.setBounds (R (533.25f, s), top, R (57.0f, s), rowHeight);
    tooltipOverlays[oversamplingOverlay].setBounds (R (533.25f, s), top, R (57.0f, s), areaHeight);
    oneToOneButton.setBounds (R (419.75f, s), top - lift, R (72.75f, s), footerHeight + lift);
    oneToOneButton.textOffset = (float) lift;
}

void MainComponentOstrel::layoutSettingsPanel (float s)
{
    if (settingsPanel == nullptr)
        return;
    settingsPanel->setBounds (getLocalBounds());
    // setBounds may already have laid the panel out with its old scale. A changed scale therefore
    // needs a second resized, and a repaint, even if the bounds stayed the same.
    if (settingsPanel->scale != s)
    {
        settingsPanel->scale = s;
        settingsPanel->resized();
        settingsPanel->repaint();
    }
}

// Raises the children one by one, so a later entry covers an earlier one. The oversampling and
// dither overlays come after their combo boxes and lie over them; the preset arrows come last and
// end on top of this list.
void MainComponentOstrel::applyStackingOrder()
{
    const auto overlay = [this] (int index) -> juce::Component* { return &tooltipOverlays[(size_t) index]; };
    std::vector<juce::Component*> order { overlay (inputMetersOverlay), overlay (outputMetersOverlay),
                                          overlay (shortTermOverlay),   overlay (integratedOverlay),
                                          overlay (truePeakOverlay),    overlay (loudnessTextBoxOverlay),
                                          overlay (driveMeterOverlay),  overlay (limiterOverlay),
                                          overlay (presetSelectorOverlay), overlay (logoOverlay),
                                          overlay (versionAreaOverlay), &updateStatusLabel,
                                          overlay (suggestAStartOverlay), overlay (abSwitchOverlay) };
    if (startHereLabel.isVisible())
        order.push_back (&startHereLabel);
    for (auto* child : std::initializer_list<juce::Component*> {
             overlay (bypassOverlayStrip), overlay (settingsMenuOverlay), overlay (tooltipsOverlay),
             overlay (presetMenuIconOverlay), &stereoLinkField, &truePeakAwareButton, &limiterDevButton,
             &matchGainButton, &ditherComboBox, &oversamplingComboBox, &oneToOneButton, overlay (oversamplingOverlay),
             overlay (ditherOverlay), &prevPresetButton, &nextPresetButton })
        order.push_back (child);
    for (auto* child : order)
        child->toFront (false);
}

void MainComponentOstrel::layoutDeveloperToggleAndTooltipLayer (float s)
{
    using Widgets::R;
    limiterDevButton.setBounds (R (7.25f, s), R (563.25f, s), R (112.5f, s), R (13.5f, s));
    // The button is placed even while hidden, so its bounds are right if developerMode brings it
    // into view at a later layout.
    limiterDevButton.setVisible (processor.developerMode);
    if (tooltipManager.scale != s)
        tooltipManager.setScale (s);
    // The text sits at (561.5, 571.5) in design units, each product formed before the difference.
    tooltipManager.setLayout ({ R (541.25f, s), R (563.25f, s), R (257.5f, s), R (60.5f, s) },
                              { 561.5f * s - 541.25f * s, 571.5f * s - 563.25f * s, 222.75f * s, 43.5f * s });
    tooltipManager.toFront (false);
}

// Ends the layout by raising what must cover the controls. The preset overlays copy their buttons'
// bounds, so the buttons must be placed before this. With the veil showing, the tooltip layer goes
// above it, and open panels go above both.
void MainComponentOstrel::bringFocusedLayersToFront()
{
    tooltipOverlays[prevPresetOverlay].setBounds (prevPresetButton.getBounds());
    tooltipOverlays[nextPresetOverlay].setBounds (nextPresetButton.getBounds());
    tooltipOverlays[prevPresetOverlay].toFront (true);
    tooltipOverlays[nextPresetOverlay].toFront (true);
    if (bypassOverlay.isVisible())
    {
        bypassOverlay.toFront (false);
        tooltipManager.toFront (false);
    }
    keepOpenPanelsInFront();
}

// The assistant comes second and so covers the settings panel if both are open. Passing true also
// asks for keyboard focus, which the assistant gets last. Whoever raises another layer has to call
// this afterwards, as the veil's hover callback does.
void MainComponentOstrel::keepOpenPanelsInFront()
{
    if (settingsPanel != nullptr && settingsPanel->isVisible())
        settingsPanel->toFront (true);
    if (assistantPanel.isVisible())
        assistantPanel.toFront (true);
}

juce::Rectangle<int> MainComponentOstrel::getUnitBaseBounds() const
{
    return computeUnitBaseBounds (editor.scale, unitBaseImage, unitBaseAltImage);
}

juce::Rectangle<int> MainComponentOstrel::getLogoRepaintBounds() const
{
    return computeLogoRepaintBounds (editor.scale, logoImage, logoBypassedImage, logoAltImage, logoBypassedAltImage);
}

// Meters 0 and 1 stand at the left edge of the window, 2 and 3 at the right. An index outside the
// range is clamped, so -1 gives the first column at 1.75 units. Top and height follow the unit
// base picture.
juce::Rectangle<int> MainComponentOstrel::levelMeterColumn (int meter) const
{
    using Widgets::R;
    const float s = editor.scale;
    const int left[MeterBallistics::numLevelMeters] { R (1.75f, s), R (12.5f, s), R (788.5f, s), R (799.25f, s) };
    const auto unitBase = getUnitBaseBounds();
    return { left[juce::jlimit (0, MeterBallistics::numLevelMeters - 1, meter)], unitBase.getY(), R (9.0f, s),
             unitBase.getHeight() };
}
