/*
 * Covers parts of the window with transparent areas that report hovering under a tooltip key and
 * send clicks on to the control they stand for. configureHoverAreas sets up keys, callbacks and
 * click routes, layoutHoverAreas places the areas for a scale, and routeHover turns each enter or
 * leave into a call on tooltipManager. An area's index ties these together, so the key table, the
 * routes and the layout must use the same numbering. The areas take the mouse themselves: one
 * lying over a control needs a target, a resolver or a callback, or the click ends there.
 */
#include "editor/MainComponentOstrel.h"

void MainComponentOstrel::configureTooltipLayer()
{
    addAndMakeVisible (tooltipManager);
}

void MainComponentOstrel::configureHoverAreas()
{
    // These four keys equal those of the header strips in the table below, so a button and the
    // strip around it name the same tooltip.
    bypassButton.tooltipKey = "bypass";
    settingsButton.tooltipKey = "settingsMenu";
    tooltipsButton.tooltipKey = "tooltips";
    presetMenuButton.tooltipKey = "presetMenuIcon";
    // This button reports no hover of its own; the loudness areas that route their clicks to it
    // carry their own keys.
    loudnessResetButton.onHover = {};
    loudnessResetButton.tooltipKey = {};

    // Areas 9 and 10, over the preset arrows, report no hover.
    static constexpr const char* keys[numTooltipOverlays] { "inputMeters",    "outputMeters", "shortTerm",     "integrated",
                                                            "truePeak",       "loudnessTextBox", "driveMeter", "limiter",
                                                            "presetSelector", "",             "",              "versionArea",
                                                            "suggestAStart",  "softSatType",  "glimmet",       "bypass",
                                                            "settingsMenu",   "tooltips",     "presetMenuIcon", "oversampling",
                                                            "dither",         "logo",         "abSwitch" };
    // The table is read by area index, so its order must match the overlay constants: entry 4 is
    // the true peak, entry 22 the A/B switch. A table that is too short still compiles and leaves
    // null entries at its end.
    for (int k = 0; k < numTooltipOverlays; ++k)
    {
        auto& area = tooltipOverlays[(size_t) k];
        area.tooltipKey = keys[k];
        area.setOpaque (false);
        area.setInterceptsMouseClicks (true, false);
        // Areas are added in index order, so where two overlap the one with the higher index lies
        // in front and gets the mouse.
        addAndMakeVisible (area);
    }
    // Has to follow the loop, because addAndMakeVisible would show the area again.
    tooltipOverlays[driveMeterOverlay].setVisible (! hideDriveLevel);
    installHoverCallbacks();
    installHoverAreaClickRoutes();
}

void MainComponentOstrel::installHoverCallbacks()
{
    // One lambda is copied into every control, so all hover reports end in routeHover; the number
    // passed as third argument is not used.
    const HoverCallback hover = [this] (bool entered, const juce::String& key, int) { routeHover (entered, key); };
    bypassButton.onHover = hover;
    inputFader.onHover = hover;
    outputFader.onHover = hover;
    releaseField.onHover = hover;
    stereoLinkField.onHover = hover;
    for (auto* knob : { &balanceKnob, &softSatKnob, &weightKnob, &widthKnob })
        knob->onHover = hover;
    modeSelection.onHover = hover;
    // The casts give the list a single element type; without it the loop could not deduce what it
    // runs over.
    for (auto* toggle : { &matchGainButton, &truePeakAwareButton, &limiterDevButton, (Widgets::ToggleButton*) &oneToOneButton,
                          (Widgets::ToggleButton*) &settingsButton })
        toggle->onHover = hover;
    oversamplingComboBox.onHover = hover;
    ditherComboBox.onHover = hover;
    tooltipsButton.onHover = hover;
    presetMenuButton.onHover = hover;
    gainReductionMeter.onHover = hover;
    gainReductionGlimmet.onHover = hover;
    sizeComboBox.onHover = hover;
    for (int k = 0; k < numTooltipOverlays; ++k)
        if (k != prevPresetOverlay && k != nextPresetOverlay)
            tooltipOverlays[(size_t) k].onHover = hover;
}

// The logo's theme switch and the A/B switch are installed with the interaction handlers.
void MainComponentOstrel::installHoverAreaClickRoutes()
{
    // All four share the reset button as target, whose click clears the three numbers together,
    // not just the one under the pointer.
    for (const int k : { shortTermOverlay, integratedOverlay, truePeakOverlay, loudnessTextBoxOverlay })
        tooltipOverlays[(size_t) k].target = &loudnessResetButton;
    tooltipOverlays[presetSelectorOverlay].target = &presetNameHitArea;
    // The arrows call the same methods as buttonClicked does for the real buttons, so both ways in
    // act alike.
    tooltipOverlays[prevPresetOverlay].onClick = [this] { navigateToPrevPreset(); };
    tooltipOverlays[nextPresetOverlay].onClick = [this] { navigateToNextPreset(); };
    // Goes through the button, so buttonClicked opens the pop-up. triggerClick is asynchronous in
    // JUCE: the pop-up opens after this callback has returned.
    tooltipOverlays[versionAreaOverlay].onClick = [this] { versionHitArea.triggerClick(); };
    tooltipOverlays[suggestAStartOverlay].onClick = [this] { openAssistantPanel(); };
    auto& softSatArea = tooltipOverlays[softSatTypeOverlay];
    // One area spans five buttons, so the target is looked up for each point instead of being
    // fixed.
    softSatArea.targetResolver = [this] (int x, int y) { return softSatButtonAt ({ x, y }); };
    tooltipOverlays[glimmetOverlay].target = &modeSelection;
    tooltipOverlays[bypassOverlayStrip].target = &bypassButton;
    tooltipOverlays[settingsMenuOverlay].target = &settingsButton;
    tooltipOverlays[tooltipsOverlay].target = &tooltipsButton;
    tooltipOverlays[presetMenuIconOverlay].target = &presetMenuButton;
    tooltipOverlays[oversamplingOverlay].target = &oversamplingComboBox;
    tooltipOverlays[ditherOverlay].target = &ditherComboBox;
}

void MainComponentOstrel::routeHover (bool entered, const juce::String& tooltipKey)
{
    // Leaving hides the tooltip even when tooltips are switched off; only showing depends on the
    // switch. Otherwise one that was up at the moment of switching could stay.
    if (! entered)
        tooltipManager.hideToolTip (tooltipKey);
    else if (tooltipsButton.getToggleState())
        tooltipManager.showTooltip (tooltipKey, 0);
}

juce::Component* MainComponentOstrel::softSatButtonAt (juce::Point<int> pointInArea)
{
    // The point is relative to the area, the buttons' bounds to this window. With the area at
    // (600, 500), point (10, 5) becomes (610, 505). A point between the buttons gives null.
    const auto p = pointInArea + tooltipOverlays[softSatTypeOverlay].getPosition();
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton, &softSatPrevButton, &softSatNextButton })
        if (button->getBounds().contains (p))
            return button;
    return nullptr;
}

void MainComponentOstrel::layoutHoverAreas (float s)
{
    using Widgets::R;
    // Call this after the controls are laid out: several areas copy the bounds of buttons and
    // labels, and old bounds would leave them in the wrong place. The soft-saturation, glimmet,
    // oversampling, dither and A/B areas are not placed here.
    const auto unitBase = getUnitBaseBounds();
    const auto place = [this] (int index, juce::Rectangle<int> bounds) { tooltipOverlays[(size_t) index].setBounds (bounds); };
    place (inputMetersOverlay, { R (1.75f, s), unitBase.getY(), R (19.75f, s), unitBase.getHeight() });
    place (outputMetersOverlay, { R (788.5f, s), unitBase.getY(), R (19.75f, s), unitBase.getHeight() });
    place (shortTermOverlay, { R (139.0f, s) + 1, R (83.75f, s), R (162.0f, s), R (57.5f, s) });
    place (integratedOverlay, { R (324.0f, s), R (83.75f, s), R (162.0f, s), R (57.5f, s) });
    place (truePeakOverlay, { R (501.75f, s), R (83.75f, s), R (162.0f, s), R (57.5f, s) });
    place (loudnessTextBoxOverlay, { R (318.5f, s), R (39.5f, s), R (173.0f, s), R (32.5f, s) });
    place (driveMeterOverlay, { R (714.25f, s), R (71.5f, s), R (80.0f, s), R (30.0f, s) });
    // The area fits the caption image when there is one; the fixed size keeps the tooltip
    // reachable without it.
    const auto limiterSize = limiterCaptionImage.isValid()
                                 ? juce::Point<int> (Widgets::quarterScaled (limiterCaptionImage.getWidth(), s),
                                                     Widgets::quarterScaled (limiterCaptionImage.getHeight(), s))
                                 : juce::Point<int> (R (62.5f, s), R (12.5f, s));
    place (limiterOverlay, { R (146.0f, s), R (196.75f, s), limiterSize.x, limiterSize.y });
    place (presetSelectorOverlay, presetNameHitArea.getBounds());
    place (prevPresetOverlay, prevPresetButton.getBounds());
    place (nextPresetOverlay, nextPresetButton.getBounds());
    place (versionAreaOverlay, { R (7.75f, s), R (4.5f, s), R (75.0f, s), R (14.5f, s) });

    // The area spans both the label and its icon. The sides are at least 1 because JUCE's getUnion
    // leaves out an empty rectangle, which would lose the icon at a tiny scale.
    auto suggestAStartArea = suggestAStartLabel.getBounds();
    if (suggestAStartIconImage.isValid())
        suggestAStartArea = suggestAStartArea.getUnion (
            { R (529.0f, s), R (5.5f, s), juce::jmax (1, Widgets::quarterScaled (suggestAStartIconImage.getWidth(), s)),
              juce::jmax (1, Widgets::quarterScaled (suggestAStartIconImage.getHeight(), s)) });
    place (suggestAStartOverlay, suggestAStartArea);
    layoutHeaderStrips (s);
    place (logoOverlay, getLogoRepaintBounds());
}

// Four strips tile the header row, split halfway between neighbouring icons' centres.
void MainComponentOstrel::layoutHeaderStrips (float s)
{
    using Widgets::R;
    // Listed from left to right; the split points below are taken between neighbours in this list,
    // so the order must match the layout on screen.
    const juce::Component* icons[] { &tooltipsButton, &bypassButton, &settingsButton, &presetMenuButton };
    int top = icons[0]->getY(), bottom = icons[0]->getBottom();
    for (const auto* icon : icons)
    {
        top = juce::jmin (top, icon->getY());
        bottom = juce::jmax (bottom, icon->getBottom());
    }
    top -= R (1.5f, s);
    // top has already moved up, so the strips end R (10) below the lowest icon. With icons from 10
    // to 30 and offsets of 2 and 10, top is 8, the height 32 and the end 40.
    const int height = juce::jmax (1, bottom - top + R (10.0f, s));
    const auto centre = [] (const juce::Component* icon) { return icon->getX() + icon->getWidth() / 2; };
    // Each split is the right edge of one strip and the left edge of the next, so rounding leaves
    // neither gap nor overlap: centres 100 and 131 give 115 for both.
    const int tooltipsToBypass = (centre (icons[0]) + centre (icons[1])) / 2;
    const int bypassToSettings = (centre (icons[1]) + centre (icons[2])) / 2;
    const int settingsToPresetMenu = (centre (icons[2]) + centre (icons[3])) / 2;
    const auto strip = [this, top, height] (int index, int left, int right)
    { tooltipOverlays[(size_t) index].setBounds (left, top, juce::jmax (1, right - left), height); };
    // The two outer strips have no neighbour to split with, so they reach R (3) past their icon
    // instead.
    strip (tooltipsOverlay, tooltipsButton.getX() - R (3.0f, s), tooltipsToBypass);
    strip (bypassOverlayStrip, tooltipsToBypass, bypassToSettings);
    strip (settingsMenuOverlay, bypassToSettings, settingsToPresetMenu);
    strip (presetMenuIconOverlay, settingsToPresetMenu, presetMenuButton.getRight() + R (3.0f, s));
}

void MainComponentOstrel::refreshHoverAfterBypassChange()
{
    // The message runs after the current click is finished, by which time the window may be gone;
    // the SafePointer is then null. The fake move makes JUCE look again at what lies under a
    // resting pointer, sending the enter and leave events that update the tooltips.
    juce::Component::SafePointer<MainComponentOstrel> window (this);
    juce::MessageManager::callAsync ([window]
                                     {
                                         if (window != nullptr)
                                             juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
                                     });
}

void MainComponentOstrel::mouseEnter (const juce::MouseEvent&)
{
    // Puts the plain arrow back on entering, whatever cursor the window had been given before.
    setMouseCursor (juce::MouseCursor::NormalCursor);
}
