/*
 * Pins the main window's layout to fixed numbers: child rectangles, values derived from them, and
 * front-to-back order. A table pairs each expected rectangle with an accessor and the one scale it
 * holds for, and the first test walks it; the other tests read members directly. Each test goes
 * through openAt, which opens the window once and afterwards only changes its size step, so later
 * scales are laid out over the result of earlier ones. Bounds and stacking mean something only
 * after that call.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"

namespace
{
using Child = juce::Component& (*) (MainComponentOstrel&);

// One expectation at one scale; a control checked at three scales has three rows. The component is
// fetched through a function because the table is built before there is a window to point into.
struct Row
{
    const char* name;
    // A plain function pointer, so the accessor lambdas must capture nothing.
    Child child;
    float scale;
    juce::Rectangle<int> bounds;
};

// The member name is pasted into the lambda body, so a renamed member fails to compile here
// instead of silently dropping its row.
#define CHILD(member) [] (MainComponentOstrel& m) -> juce::Component& { return m.member; }
// The index is looked up inside MainComponentOstrel, so rows give the bare enumerator name.
#define AREA(index) [] (MainComponentOstrel& m) -> juce::Component& { return m.tooltipOverlays[MainComponentOstrel::index]; }

// Picks the nearest step, so a scale that is not itself a step still yields an index; openAt
// catches that by comparing the resulting scale with the requested one.
int stepOf (float scale)
{
    return MainComponentOstrel::nearestSizeStepIndex (scale);
}

// The rows the issue computed at 0.6 and 2.0 and the Part's own cases at 1.0.
const Row rows[] {
    { "input fader", CHILD (inputFader), 0.6f, { 17, 80, 59, 253 } },
    { "input fader", CHILD (inputFader), 1.0f, { 29, 134, 98, 423 } },
    { "input fader", CHILD (inputFader), 2.0f, { 58, 268, 196, 845 } },
    { "output fader", CHILD (outputFader), 1.0f, { 683, 134, 98, 423 } },
    { "mode chooser", CHILD (modeSelection), 1.0f, { 0, 254, 810, 68 } },
    { "balance knob", CHILD (balanceKnob), 1.0f, { 152, 343, 113, 118 } },
    { "emblem", CHILD (gainReductionGlimmet), 0.6f, { 334, 108, 70, 64 } },
    { "emblem", CHILD (gainReductionGlimmet), 1.0f, { 556, 180, 116, 106 } },
    { "emblem", CHILD (gainReductionGlimmet), 2.0f, { 1113, 360, 232, 212 } },
    { "glow meter", CHILD (gainReductionMeter), 1.0f, { 116, 191, 331, 96 } },
    { "release <", CHILD (releaseDownButton), 1.0f, { 357, 194, 21, 22 } },
    { "release >", CHILD (releaseUpButton), 1.0f, { 401, 194, 21, 22 } },
    { "release field", CHILD (releaseField), 1.0f, { 373, 196, 33, 19 } },
    { "MATCH GAIN", CHILD (matchGainButton), 1.0f, { 282, 632, 122, 38 } },
    { "1:1", CHILD (oneToOneButton), 1.0f, { 420, 632, 73, 38 } },
    { "stereo link", CHILD (stereoLinkField), 1.0f, { 23, 652, 116, 18 } },
    { "tooltips icon", CHILD (tooltipsButton), 1.0f, { 732, 8, 7, 10 } },
    { "bypass icon", CHILD (bypassButton), 1.0f, { 748, 8, 12, 11 } },
    { "settings icon", CHILD (settingsButton), 1.0f, { 766, 7, 12, 12 } },
    { "preset menu icon", CHILD (presetMenuButton), 1.0f, { 786, 8, 15, 9 } },
    { "tooltips strip", AREA (tooltipsOverlay), 1.0f, { 729, 5, 15, 24 } },
    { "bypass strip", AREA (bypassOverlayStrip), 1.0f, { 744, 5, 19, 24 } },
    { "settings strip", AREA (settingsMenuOverlay), 1.0f, { 763, 5, 19, 24 } },
    { "preset menu strip", AREA (presetMenuIconOverlay), 1.0f, { 782, 5, 22, 24 } },
    { "A", CHILD (softSatTypeAButton), 0.6f, { 164, 305, 19, 19 } },
    { "A", CHILD (softSatTypeAButton), 1.0f, { 273, 509, 32, 32 } },
    { "A", CHILD (softSatTypeAButton), 2.0f, { 546, 1018, 63, 64 } },
    { "B", CHILD (softSatTypeBButton), 1.0f, { 298, 508, 32, 32 } },
    { "C", CHILD (softSatTypeCButton), 1.0f, { 324, 508, 32, 32 } },
    { "selector <", CHILD (softSatPrevButton), 1.0f, { 262, 514, 37, 22 } },
    { "selector >", CHILD (softSatNextButton), 1.0f, { 355, 514, 13, 22 } },
    { "previous preset", CHILD (prevPresetButton), 1.0f, { 301, 575, 25, 46 } },
    { "next preset", CHILD (nextPresetButton), 1.0f, { 485, 575, 25, 46 } },
    { "previous preset area", AREA (prevPresetOverlay), 1.0f, { 301, 575, 25, 46 } },
    { "next preset area", AREA (nextPresetOverlay), 1.0f, { 485, 575, 25, 46 } },
    { "preset name area", CHILD (presetNameHitArea), 0.6f, { 197, 341, 93, 34 } },
    { "preset name area", CHILD (presetNameHitArea), 1.0f, { 328, 568, 155, 58 } },
    { "preset name area", CHILD (presetNameHitArea), 2.0f, { 655, 1136, 310, 116 } },
    { "preset selector area", AREA (presetSelectorOverlay), 1.0f, { 328, 568, 155, 58 } },
    { "version area", CHILD (versionHitArea), 1.0f, { 770, 654, 40, 16 } },
    { "tooltip layer", CHILD (tooltipManager), 0.6f, { 325, 338, 154, 36 } },
    { "tooltip layer", CHILD (tooltipManager), 1.0f, { 541, 563, 258, 60 } },
    { "tooltip layer", CHILD (tooltipManager), 2.0f, { 1082, 1126, 515, 121 } },
    { "developer toggle", CHILD (limiterDevButton), 1.0f, { 7, 563, 112, 14 } },
    { "input meters area", AREA (inputMetersOverlay), 0.6f, { 1, 100, 12, 227 } },
    { "input meters area", AREA (inputMetersOverlay), 2.0f, { 4, 334, 40, 758 } },
    { "bypass veil", CHILD (bypassOverlay), 0.6f, { 0, 0, 486, 402 } },
    { "assistant panel", CHILD (assistantPanel), 2.0f, { 0, 0, 1620, 1340 } },
    { "settings panel", [] (MainComponentOstrel& m) -> juce::Component& { return *m.settingsPanel; }, 2.0f,
      { 0, 0, 1620, 1340 } },
};

#undef CHILD
#undef AREA

// Labels failures in tests that have no row name. An unnamed child falls back to its dynamic type
// through typeid, and the spelling of that text depends on the compiler.
juce::String describe (juce::Component& child)
{
    return child.getName().isNotEmpty() ? child.getName() : juce::String (typeid (child).name());
}
} // namespace

class MainComponentLayout : public ::testing::Test, public OpenedEditor
{
protected:
    // Opens the window on the first call only, then lays it out at the step for the scale. It must
    // return void, because ASSERT_FLOAT_EQ leaves the function with a bare return; that ends this
    // helper, not the test that called it.
    void openAt (float scale)
    {
        if (editor == nullptr)
            open();
        main().applyChosenSizeStep (stepOf (scale));
        ASSERT_FLOAT_EQ (editor->scale, scale);
    }

    // Position among the children, where a higher index is painted later and so lies nearer the
    // front.
    int z (juce::Component& child) { return main().getIndexOfChildComponent (&child); }
    // The last child is the frontmost one. The window must have at least one child.
    juce::Component& topChild() { return *main().getChildComponent (main().getNumChildComponents() - 1); }
};

// One window passes through 0.6, 1.0 and 2.0 in turn, so a rectangle that depended on the previous
// layout would show up here.
TEST_F (MainComponentLayout, EveryChildSitsAtItsRectangleAtEachScale)
{
    for (const float scale : { 0.6f, 1.0f, 2.0f })
    {
        openAt (scale);
        // The exact float comparison holds because rows and loop use the same literals. A row with
        // a scale outside the loop's list would never be checked.
        for (const auto& row : rows)
            if (row.scale == scale)
                EXPECT_EQ (row.child (main()).getBounds(), row.bounds) << row.name << " at " << scale;
    }
}

TEST_F (MainComponentLayout, DerivedGeometryAtOne)
{
    openAt (1.0f);
    auto& m = main();
    // Measured inside the 258 by 60 tooltip layer: 8.25 is left above and below (60 - 8.25 - 43.5
    // = 8.25), with 20.25 on the left and 15 on the right.
    EXPECT_EQ (m.tooltipManager.textArea, juce::Rectangle<float> (20.25f, 8.25f, 222.75f, 43.5f));
    EXPECT_FLOAT_EQ (m.gainReductionMeter.hitLimitY, 63.0f) << "chooser top 254 less meter top 191";
    // The same rule as the meter: chooser top 254 less emblem top 180 gives 74.
    EXPECT_FLOAT_EQ (m.gainReductionGlimmet.hitLimitY, 74.0f);
    EXPECT_EQ (m.softSatKnob.contentOffsetX, 8);
    // BorderSize takes top, left, bottom, right, so only the top inset is 14 and the other three
    // are 6.
    EXPECT_EQ (m.softSatTypeAButton.hitInsets, juce::BorderSize<int> (14, 6, 6, 6));
    EXPECT_EQ (m.matchGainButton.textOffset, 20.0f);
    EXPECT_EQ (m.stereoLinkField.dragSpan, 14);
    EXPECT_EQ (m.balanceKnob.caption, "Balance");
    EXPECT_EQ (m.softSatKnob.caption, "Soft Saturation");
    EXPECT_FALSE (m.uiScaleLabel.isVisible()) << "hidden by every layout";
    // Hidden, yet still laid out: the table expects this toggle at 7, 563 with size 112 by 14.
    EXPECT_FALSE (m.limiterDevButton.isVisible());
}

TEST_F (MainComponentLayout, SmallestScaleMarginsAndUnitBase)
{
    openAt (0.6f);
    // Top 100 and height 227 equal those of the input meters area at 0.6 in the table, so the two
    // must change together.
    EXPECT_EQ (main().getUnitBaseBounds(), juce::Rectangle<int> (69, 100, 348, 227));
    // e = 5 at 0.6: the selector's "<" starts e left of R(270.25) = 162.
    EXPECT_EQ (main().softSatPrevButton.getX(), 157);
    openAt (2.0f);
    // Again the same top and height as the input meters area at 2.0, here 334 and 758.
    EXPECT_EQ (main().getUnitBaseBounds(), juce::Rectangle<int> (230, 334, 1161, 758));
}

TEST_F (MainComponentLayout, TheIconsDrawAtTheWindowsScale)
{
    openAt (2.0f);
    // The list copies the four values when it is built, so it has to come after openAt. The scale
    // is held by each icon button separately from its bounds, which the table checks.
    for (const float iconScale : { main().bypassButton.iconScale, main().settingsButton.iconScale,
                                   main().tooltipsButton.iconScale, main().presetMenuButton.iconScale })
        EXPECT_FLOAT_EQ (iconScale, 2.0f);
}

TEST_F (MainComponentLayout, StackingOrderAfterALayout)
{
    openAt (1.0f);
    auto& m = main();
    auto& area = m.tooltipOverlays;
    using M = MainComponentOstrel;
    // Back to front.
    juce::Component* const order[] { &area[M::inputMetersOverlay], &area[M::driveMeterOverlay], &area[M::logoOverlay],
                                     &area[M::versionAreaOverlay], &m.updateStatusLabel, &area[M::abSwitchOverlay],
                                     &area[M::bypassOverlayStrip], &area[M::presetMenuIconOverlay], &m.stereoLinkField,
                                     &m.oneToOneButton, &area[M::ditherOverlay], &m.prevPresetButton,
                                     &m.nextPresetButton, &m.tooltipManager, &area[M::prevPresetOverlay],
                                     &area[M::nextPresetOverlay] };
    // Comparing neighbours is enough: fifteen passing pairs put all sixteen components in order.
    // Other children may lie between them without failing the test.
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_LT (z (*order[i - 1]), z (*order[i])) << describe (*order[i - 1]) << " below " << describe (*order[i]);
    // The chain above only proves relative order; this pins its last entry to the very front.
    EXPECT_EQ (&topChild(), &area[M::nextPresetOverlay]);
    EXPECT_LT (z (m.softSatTypeAButton), z (area[M::softSatTypeOverlay])) << "the selector's area takes its presses";
    EXPECT_LT (z (m.gainReductionMeter), z (area[M::glimmetOverlay]));
}

TEST_F (MainComponentLayout, OpenPanelsAndTheVeilEndInFront)
{
    openAt (1.0f);
    auto& m = main();
    // Taken once and used below to express a position counted from the front, so the layouts in
    // between must not add or remove children.
    const auto count = m.getNumChildComponents();

    // The panel has to be visible before the step is applied, since it is the layout that must
    // bring an open panel to the front.
    m.settingsPanel->setVisible (true);
    m.applyChosenSizeStep (stepOf (2.0f));
    EXPECT_EQ (&topChild(), m.settingsPanel.get());
    // Closed again so that it does not compete for the front in the next layout.
    m.settingsPanel->setVisible (false);

    hostSets ("globalBypassed", 1.0f);
    m.bypassOverlay.setVisible (true);
    m.applyChosenSizeStep (stepOf (1.0f));
    EXPECT_EQ (&topChild(), &m.tooltipManager);
    // The tooltip layer takes the last place and the veil the one before it, so tooltips still
    // draw over a bypassed window.
    EXPECT_EQ (z (m.bypassOverlay), count - 2);

    // A layout while the assistant panel is open leaves its veil over every control.
    m.assistantPanel.setVisible (true);
    // Bypass is still on and the veil still visible, so the panel has to end up above both the
    // veil and the tooltip layer.
    m.applyChosenSizeStep (stepOf (0.6f));
    EXPECT_EQ (&topChild(), &m.assistantPanel);
    EXPECT_FLOAT_EQ (m.assistantPanel.scale, 0.6f);
    // The callback is invoked directly, so no mouse is needed to test the hover path.
    m.bypassOverlay.onHoverUpdated();
    EXPECT_EQ (&topChild(), &m.assistantPanel) << "the veil's hover relay keeps it in front too";
}

TEST_F (MainComponentLayout, MissingPicturesGiveTheDesignSizes)
{
    openAt (1.0f);
    auto& m = main();
    // Assigning an empty value leaves a null juce::Image, whose width and height are zero, so any
    // size taken from a picture has to come from a fallback.
    for (auto* image : { &m.leftArrowImage, &m.rightArrowImage, &m.limiterCaptionImage, &m.submarkImage,
                         &m.suggestAStartIconImage, &m.unitBaseImage, &m.unitBaseAltImage, &m.logoImage,
                         &m.logoBypassedImage, &m.logoAltImage, &m.logoBypassedAltImage })
        *image = {};
    // These pictures are held by the processor, not the window, and are cleared at their source.
    for (const int slot : { 13, 15, 18, 20, 51, 53, 55 })
        processor->uiImages[slot] = {};
    // The rectangles from openAt were worked out with the pictures in place, so the layout has to
    // run again before anything is compared.
    m.resized();

    using M = MainComponentOstrel;
    // Fallback sizes keep different anchors. The release arrows keep their vertical centre: 194 +
    // 11 and 187 + 18 are both 205. The previous preset arrow keeps its right edge, 301 + 25 and
    // 286 + 40 both being 326, while the next one keeps its left edge at 485. The icons keep their
    // top left corner. The logo area, which has no fallback size, becomes an empty rectangle at
    // the origin.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &m.releaseDownButton, { 357, 187, 36, 36 } },
        { &m.releaseUpButton, { 401, 187, 36, 36 } },
        { &m.releaseField, { 381, 196, 33, 19 } },
        { &m.tooltipsButton, { 732, 8, 18, 18 } },
        { &m.bypassButton, { 748, 8, 18, 18 } },
        { &m.settingsButton, { 766, 7, 18, 18 } },
        { &m.presetMenuButton, { 786, 8, 18, 18 } },
        { &m.versionHitArea, { 770, 654, 40, 40 } },
        { &m.softSatTypeAButton, { 273, 509, 20, 20 } },
        { &m.softSatTypeBButton, { 298, 508, 20, 20 } },
        { &m.softSatTypeCButton, { 324, 508, 20, 20 } },
        { &m.softSatPrevButton, { 262, 514, 52, 36 } },
        { &m.softSatNextButton, { 350, 514, 33, 36 } },
        { &m.prevPresetButton, { 286, 568, 40, 60 } },
        { &m.nextPresetButton, { 485, 568, 40, 60 } },
        { &m.tooltipOverlays[M::limiterOverlay], { 146, 197, 62, 12 } },
        { &m.tooltipOverlays[M::suggestAStartOverlay], { 541, 4, 82, 18 } },
        { &m.tooltipOverlays[M::inputMetersOverlay], { 2, 167, 20, 1 } },
        { &m.tooltipOverlays[M::logoOverlay], {} },
    };
    for (const auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << describe (*child);
}

TEST_F (MainComponentLayout, ASecondLayoutAtTheSameScaleMovesNothing)
{
    // A scale the table does not cover, which is fine because the layout is compared with itself.
    openAt (1.4f);
    auto& m = main();
    std::vector<juce::Rectangle<int>> before;
    // Stored in child order and compared by index below, so a second layout that reorders children
    // with different rectangles fails as well as one that moves them.
    for (auto* child : m.getChildren())
        before.push_back (child->getBounds());
    m.resized();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (m.getChildComponent ((int) i)->getBounds(), before[i]) << describe (*m.getChildComponent ((int) i));
}
