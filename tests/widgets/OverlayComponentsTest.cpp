/*
 * Tests three layers that lie over other controls. The tooltip overlay reports hover and hands
 * presses to a target, or keeps them for its own click; the bypass veil dims what is beneath,
 * relays hover to it and keeps presses; the pop-up covers the window while it is shown. Recording
 * controls beneath count what reaches them. Press and release call the handlers directly, so a
 * test decides which component receives the event, and getComponentAt is used where hit testing
 * itself matters.
 */
#include <gtest/gtest.h>

#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"
#include "widgets/BypassOverlayComponent.h"
#include "widgets/SubmarkPopUpOverlayComponent.h"
#include "widgets/TooltipOverlayComponent.h"

namespace
{
// Counts what reaches it, as a control under an overlay.
struct RecordingControl : juce::Component
{
    void mouseEnter (const juce::MouseEvent&) override { ++enters; }
    void mouseExit (const juce::MouseEvent&) override { ++exits; }
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++downs;
        // Kept to prove that a forwarded event was converted to this control's coordinates and not
        // just passed on as it came.
        lastDown = e.getPosition();
        lastEventComponent = e.eventComponent;
    }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int enters = 0, exits = 0, downs = 0, ups = 0;
    juce::Point<int> lastDown;
    juce::Component* lastEventComponent = nullptr;
};

struct HoverLog
{
    // The returned function points to this log, so the log must stay in place for as long as a
    // component may still call it.
    HoverCallback callback()
    {
        return [this] (bool entered, const juce::String& key, int code) { reports.push_back ({ entered, key, code }); };
    }
    struct Report
    {
        bool entered;
        juce::String key;
        int code;
    };
    std::vector<Report> reports;
};

void press (juce::Component& c, float x, float y)
{
    c.mouseDown (MouseEventBuilder (c).at (x, y).build());
}

void release (juce::Component& c, float x, float y)
{
    c.mouseUp (MouseEventBuilder (c).at (x, y).build());
}

// A parent with two controls side by side and an overlay over both.
struct OverlayFixture : ::testing::Test
{
    OverlayFixture()
    {
        parent.setBounds (0, 0, 300, 100);
        parent.addAndMakeVisible (left);
        parent.addAndMakeVisible (right);
        // Added last, so it lies above both controls. JUCE draws and hit-tests later children in
        // front of earlier ones.
        parent.addAndMakeVisible (overlay);
        left.setBounds (0, 0, 100, 100);
        right.setBounds (200, 0, 100, 100);
        // The overlay starts at x 50, so its own x plus 50 is the parent's x. It covers the right
        // half of left, the gap from 100 to 200, and all of right.
        overlay.setBounds (50, 0, 250, 100);
        overlay.tooltipKey = "softSatType";
        overlay.onHover = hover.callback();
    }

    juce::Component parent;
    RecordingControl left, right;
    TooltipOverlayComponent overlay;
    HoverLog hover;
};
} // namespace

using TooltipOverlay = OverlayFixture;

TEST_F (TooltipOverlay, ReportsHoverWithItsKey)
{
    overlay.mouseEnter (MouseEventBuilder (overlay).build());
    overlay.mouseExit (MouseEventBuilder (overlay).build());
    ASSERT_EQ (hover.reports.size(), 2u);
    EXPECT_TRUE (hover.reports[0].entered);
    EXPECT_EQ (hover.reports[0].key, "softSatType");
    EXPECT_EQ (hover.reports[0].code, 1);
    EXPECT_FALSE (hover.reports[1].entered);
    EXPECT_EQ (hover.reports[1].code, 2);
}

TEST_F (TooltipOverlay, ATargetGetsThePressAndReleaseInItsOwnCoordinates)
{
    int clicks = 0;
    overlay.onClick = [&] { ++clicks; };
    overlay.target = &left;
    press (overlay, 10, 20);
    release (overlay, 10, 20);

    EXPECT_EQ (left.downs, 1);
    EXPECT_EQ (left.ups, 1);
    // x 10 on the overlay is x 60 in the parent, and left starts at 0, so it must see 60. Without
    // the conversion it would see 10.
    EXPECT_EQ (left.lastDown, juce::Point<int> (60, 20));
    EXPECT_EQ (left.lastEventComponent, &left);
    // A forwarded press belongs to the target. The overlay keeps no press of its own, so its click
    // callback stays silent.
    EXPECT_FALSE (overlay.pressed);
    EXPECT_EQ (clicks, 0);
}

TEST_F (TooltipOverlay, TheResolverChoosesByPositionAndAMissFallsToTheTarget)
{
    overlay.targetResolver = [this] (int x, int y) -> juce::Component*
    {
        // The resolver is given overlay coordinates, while getBounds of the controls is in the
        // parent's, hence the added position.
        const auto inParent = juce::Point<int> (x, y) + overlay.getPosition();
        for (auto* c : { static_cast<juce::Component*> (&left), static_cast<juce::Component*> (&right) })
            if (c->getBounds().contains (inParent))
                return c;
        return nullptr;
    };

    // Overlay x 200 is parent x 250, inside right, which spans 200 to 300. No target is set, so
    // only the resolver can have chosen it.
    press (overlay, 200, 50);
    release (overlay, 200, 50);
    EXPECT_EQ (right.downs, 1);
    EXPECT_EQ (right.ups, 1);
    EXPECT_EQ (left.downs, 0);

    // Between the controls, with no target and no click callback: only the press is kept.
    press (overlay, 100, 50);
    EXPECT_TRUE (overlay.pressed);
    release (overlay, 100, 50);
    // With no click callback, the release does not clear the flag either.
    EXPECT_TRUE (overlay.pressed);
    EXPECT_EQ (left.downs + right.downs, 1);

    overlay.target = &left;
    // Parent x 150 is outside left, yet left gets the press: a fixed target is used without
    // looking at its bounds.
    press (overlay, 100, 50);
    EXPECT_EQ (left.downs, 1);
}

TEST_F (TooltipOverlay, OnClickFiresOnAReleaseAfterAPressOnTheOverlayOnly)
{
    int clicks = 0;
    overlay.onClick = [&] { ++clicks; };

    release (overlay, 10, 10);
    EXPECT_EQ (clicks, 0) << "no press";

    press (overlay, 10, 10);
    // Leaving the overlay cancels the press, so a release after coming back is no click.
    overlay.mouseExit (MouseEventBuilder (overlay).build());
    release (overlay, 10, 10);
    EXPECT_EQ (clicks, 0) << "the exit forgets the press";

    press (overlay, 10, 10);
    release (overlay, 10, 10);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (overlay.pressed);
}

TEST_F (TooltipOverlay, OnMouseDownReplacesThePressAndTheReleaseDoesNothing)
{
    int handled = 0, clicks = 0;
    overlay.onMouseDown = [&] (const juce::MouseEvent&) { ++handled; };
    overlay.onClick = [&] { ++clicks; };
    press (overlay, 10, 10);
    release (overlay, 10, 10);
    EXPECT_EQ (handled, 1);
    EXPECT_EQ (clicks, 0);
    // With onMouseDown set the overlay does not record the press, which is why the release that
    // follows has nothing to complete.
    EXPECT_FALSE (overlay.pressed);
}

TEST_F (TooltipOverlay, ADeletedTargetCountsAsNotSet)
{
    auto doomed = std::make_unique<RecordingControl>();
    parent.addAndMakeVisible (*doomed);
    overlay.target = doomed.get();
    // Deletes the control while the overlay still names it as its target. The overlay has to
    // notice this by itself, because nothing here resets target.
    doomed.reset();

    press (overlay, 10, 10);
    // The press fell through to the overlay's own handling, as it does when no target was set.
    EXPECT_TRUE (overlay.pressed);
    release (overlay, 10, 10);
}

TEST_F (TooltipOverlay, WithoutKeyOrCallbackNothingIsReportedAndClicksStillWork)
{
    int clicks = 0;
    overlay.onHover = nullptr;
    overlay.tooltipKey = {};
    overlay.onClick = [&] { ++clicks; };
    overlay.mouseEnter (MouseEventBuilder (overlay).build());
    press (overlay, 10, 10);
    release (overlay, 10, 10);
    EXPECT_TRUE (hover.reports.empty());
    EXPECT_EQ (clicks, 1);
}

namespace
{
// The dimmed window: two controls, a keyed overlay over the second, a click-ignoring layer, the veil.
struct VeilFixture : ::testing::Test
{
    VeilFixture()
    {
        parent.setBounds (0, 0, 400, 100);
        // The order of adding is the order from back to front: the controls, then keyed over
        // keyedBeneath, the two full-size layers and last the veil.
        for (auto* c : { &a, &b, &keyedBeneath })
            parent.addAndMakeVisible (*c);
        parent.addAndMakeVisible (keyed);
        parent.addAndMakeVisible (ignoring);
        parent.addAndMakeVisible (hiddenSibling);
        parent.addAndMakeVisible (veil);
        a.setBounds (0, 0, 100, 100);
        b.setBounds (100, 0, 100, 100);
        keyedBeneath.setBounds (300, 0, 100, 100);
        keyed.setBounds (300, 0, 100, 100);
        ignoring.setBounds (parent.getLocalBounds());
        // Covers the whole parent but refuses clicks for itself and its children, so the search
        // for a hover target has to look through it.
        ignoring.setInterceptsMouseClicks (false, false);
        hiddenSibling.setBounds (parent.getLocalBounds());
        // Made visible by the call that added it, so it is hidden again here. If the search
        // ignored visibility, this layer would be found everywhere.
        hiddenSibling.setVisible (false);
        veil.setBounds (parent.getLocalBounds());
        veil.setInterceptsMouseClicks (true, true);
        veil.onHoverUpdated = [this] { ++hoverUpdates; };
    }

    void moveTo (float x, float y) { veil.mouseMove (MouseEventBuilder (veil).at (x, y).build()); }

    juce::Component parent;
    RecordingControl a, b, keyedBeneath;
    RecordingControl keyed;
    juce::Component ignoring;
    RecordingControl hiddenSibling;
    BypassOverlayComponent veil;
    int hoverUpdates = 0;
};
} // namespace

using BypassVeil = VeilFixture;

TEST_F (BypassVeil, RelaysEnterAndExitAsThePointerCrossesControls)
{
    moveTo (50, 50);
    EXPECT_EQ (a.enters, 1);
    EXPECT_EQ (hoverUpdates, 1);

    moveTo (150, 50);
    EXPECT_EQ (a.exits, 1);
    EXPECT_EQ (b.enters, 1);
    // One crossing sends an exit and an enter but counts as a single update.
    EXPECT_EQ (hoverUpdates, 2);

    moveTo (160, 60);
    EXPECT_EQ (b.enters, 1) << "moving within one control relays nothing";
    EXPECT_EQ (hoverUpdates, 2);

    // x 250 lies between b, which ends at 200, and keyed, which begins at 300.
    moveTo (250, 50);
    EXPECT_EQ (b.exits, 1);
    EXPECT_EQ (hoverUpdates, 2) << "no update for an empty spot";
    EXPECT_EQ (veil.hoverTarget.get(), nullptr);
}

TEST_F (BypassVeil, AKeyedOverlayIsFoundBeforeTheControlAndHiddenOrIgnoringLayersArePassedOver)
{
    // keyed and keyedBeneath have the same bounds, so the one in front must win. The veil and the
    // parent share an origin, which lets these points be read in either.
    EXPECT_EQ (veil.findHoverTarget ({ 350, 50 }), &keyed);
    EXPECT_EQ (veil.findHoverTarget ({ 50, 50 }), &a);
    EXPECT_EQ (veil.findHoverTarget ({ 250, 50 }), nullptr);
    EXPECT_EQ (hiddenSibling.enters, 0);
}

TEST_F (BypassVeil, AHeldControlDeletedMeanwhileGetsNothing)
{
    auto doomed = std::make_unique<RecordingControl>();
    parent.addAndMakeVisible (*doomed);
    doomed->setBounds (200, 0, 100, 100);
    // Adding doomed last put it in front of the veil. The veil goes back on top so that doomed
    // lies beneath it; false means it does not take the keyboard focus.
    veil.toFront (false);
    moveTo (250, 50);
    ASSERT_EQ (veil.hoverTarget.get(), doomed.get());
    doomed.reset();

    // The veil still remembered the deleted control. It must drop it without sending an exit and
    // then enter a as usual.
    moveTo (50, 50);
    EXPECT_EQ (a.enters, 1);
    veil.mouseExit (MouseEventBuilder (veil).at (50, 50).build());
    EXPECT_EQ (a.exits, 1);
}

TEST_F (BypassVeil, APressSendsTheExitFiresOnClickAndReachesNothingBeneath)
{
    int clicks = 0;
    veil.onClick = [&] { ++clicks; };
    moveTo (50, 50);
    press (veil, 50, 50);
    // A press ends the hover first: the control beneath gets its exit and is forgotten, and the
    // click fires on the press without waiting for a release.
    EXPECT_EQ (a.exits, 1);
    EXPECT_EQ (a.downs, 0);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (veil.hoverTarget.get(), nullptr);
}

TEST_F (BypassVeil, DimsWhatLiesBeneath)
{
    // The inner block destroys the Graphics object before any pixel is read, so the drawing is
    // finished by then.
    juce::Image canvas (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (canvas);
        g.fillAll (juce::Colours::white);
        veil.setBounds (0, 0, 10, 10);
        veil.paintEntireComponent (g, false);
    }
    // White drops from 255 to about 166, as under black at 35 % opacity: 255 * 0.65 = 165.75.
    // Equal red and blue below show that the veil adds no tint.
    EXPECT_NEAR (canvas.getPixelAt (5, 5).getRed(), 166, 1);
    EXPECT_EQ (canvas.getPixelAt (5, 5).getRed(), canvas.getPixelAt (5, 5).getBlue());
}

namespace
{
struct PopUpFixture : ::testing::Test
{
    PopUpFixture()
    {
        parent.setBounds (0, 0, 810, 670);
        // A JUCE component starts out invisible, and getComponentAt finds nothing in an invisible
        // parent.
        parent.setVisible (true);
        parent.addAndMakeVisible (beneath);
        // addChildComponent, unlike addAndMakeVisible, leaves the pop-up hidden, which is the
        // state the first test starts from.
        parent.addChildComponent (popUp);
        beneath.setBounds (parent.getLocalBounds());
        popUp.setBounds (parent.getLocalBounds());
        popUp.onClick = [this] { ++clicks; };
    }

    juce::Component parent;
    RecordingControl beneath;
    SubmarkPopUpOverlayComponent popUp;
    int clicks = 0;
};
} // namespace

using VersionPopUp = PopUpFixture;

TEST_F (VersionPopUp, HiddenItTakesNoHitShownAnyPressCloses)
{
    // Checked on the pop-up itself as well, since getComponentAt alone would pass over a hidden
    // child whatever its hitTest said.
    EXPECT_FALSE (popUp.hitTest (400, 300));
    EXPECT_EQ (parent.getComponentAt (400, 300), &beneath);

    popUp.setVisible (true);
    EXPECT_EQ (parent.getComponentAt (400, 300), &popUp);
    press (popUp, 400, 300);
    EXPECT_EQ (clicks, 1);
}

TEST_F (VersionPopUp, WithoutAnImageOnlyTheTwoLinesAreDrawnInsideTheirRectangles)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        popUp.setScale (scale);
        // The window grows with the scale, to 1620 x 1340 at 2.0, so both line areas still lie
        // inside the snapshot.
        popUp.setBounds (0, 0, juce::roundToInt (810 * scale), juce::roundToInt (670 * scale));
        popUp.setFirstLine ("Version 1.0.1");
        popUp.setSecondLine ("Up to date");
        const auto image = UiSnapshot::withMargin (popUp, 0, juce::Colours::black);
        const auto first = SubmarkPopUpOverlayComponent::firstLineArea (scale);
        const auto second = SubmarkPopUpOverlayComponent::secondLineArea (scale);

        const auto ink = UiSnapshot::inkBounds (image, juce::Colours::black);
        ASSERT_FALSE (ink.isEmpty()) << scale;
        // Ink is whatever differs from the black background. All of it must lie within the two
        // line areas, with 1 px allowed for soft glyph edges; the checks that follow make sure
        // that neither line is missing.
        EXPECT_TRUE (first.getUnion (second).expanded (1).contains (ink)) << scale;
        EXPECT_FALSE (UiSnapshot::inkBounds (image.getClippedImage (first), juce::Colours::black).isEmpty()) << scale;
        EXPECT_FALSE (UiSnapshot::inkBounds (image.getClippedImage (second), juce::Colours::black).isEmpty()) << scale;
        EXPECT_GT (UiSnapshot::inkOf (image, first, juce::Colour (0xffd8d8d8), 40, 200), 0) << scale;
    }
}

TEST_F (VersionPopUp, TheImageIsStretchedOverTheWholeWindow)
{
    const auto picture = UiSnapshot::solidImage (3240, 2680, juce::Colours::red);
    // The pop-up gets only a pointer, so picture must stay alive until the snapshot has been
    // taken.
    popUp.image = &picture;
    const auto image = UiSnapshot::withMargin (popUp, 0);
    // The picture is four times the window in each direction. The points near opposite corners
    // show that it fills the whole window after being scaled down.
    for (const auto point : { juce::Point<int> (0, 0), juce::Point<int> (805, 665), juce::Point<int> (405, 100) })
        EXPECT_EQ (UiSnapshot::colourAt (image, point.x, point.y), juce::Colours::red) << point.toString();
}
