/*
 * Opens the choosers' pop-up lists on a desktop and checks where they appear, what a choice or a
 * dismissal reports and what is left behind. ChooserInWindow builds a panel, a chooser and a
 * window; its open() clicks the prefix and waits until a list exists. openLists() finds the list
 * among the desktop's windows and rowsOf() finds the rows within it. Menus open and close through
 * the message loop, so each action is followed by dispatching before anything is checked.
 */
#include <gtest/gtest.h>

#include "support/MouseEventBuilder.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"
#include "widgets/CustomDitherComboBox.h"
#include "widgets/CustomOSComboBox.h"
#include "widgets/CustomSizeComboBox.h"

namespace
{
// The desktop windows other than the test's own: the open pop-up lists.
std::vector<juce::Component*> openLists (TestWindow& window)
{
    std::vector<juce::Component*> lists;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i); component != &window.window() && component->isVisible())
            lists.push_back (component);
    return lists;
}

// Rows sit somewhere below the list window, inside components the menu creates, so the whole tree
// is searched, depth first. Rows are collected in child order.
void collectRows (juce::Component& component, std::vector<ChooserPopupItem*>& rows)
{
    if (auto* row = dynamic_cast<ChooserPopupItem*> (&component))
        rows.push_back (row);
    for (auto* child : component.getChildren())
        collectRows (*child, rows);
}

std::vector<ChooserPopupItem*> rowsOf (juce::Component& list)
{
    std::vector<ChooserPopupItem*> rows;
    collectRows (list, rows);
    return rows;
}

// Compares the text as shown, such as "OPTIMIZED". Returns null when no row has it, so callers
// check before using the result.
ChooserPopupItem* rowWithText (juce::Component& list, const juce::String& text)
{
    for (auto* row : rowsOf (list))
        if (row->text == text)
            return row;
    return nullptr;
}

// A chooser on a panel in a real window; the pop-up has room above and below it.
template <typename Chooser>
struct ChooserInWindow
{
    // Members are destroyed in reverse: first the window, then the chooser, which takes itself off
    // the panel, and the panel last.
    juce::Component panel;
    Chooser chooser;
    std::vector<int> changes;
    TestWindow window { panel, { 0, 0, 320, 320 }, 320, 320 };

    // The callback holds this, so the fixture must not be copied or moved.
    explicit ChooserInWindow (juce::Rectangle<int> bounds)
    {
        panel.addAndMakeVisible (chooser);
        chooser.setBounds (bounds);
        chooser.onChange = [this] (int index) { changes.push_back (index); };
    }

    // A point over the prefix, 4 px right of the chooser's corner and 9 px down.
    juce::Point<float> prefixPoint() const { return chooser.getBounds().getTopLeft().toFloat() + juce::Point<float> (4, 9); }
    juce::Point<float> valuePoint() const { return chooser.anchorBounds().getCentre().toFloat(); }

    // Clicks like a user, waits for the list to appear, then dispatches for another 50 ms so that
    // it can settle before a test acts on it. It checks nothing itself: if no list came, the
    // caller's own assertions fail.
    void open()
    {
        window.click (prefixPoint());
        TestWindow::dispatchUntil ([this] { return ! openLists (window).empty(); });
        TestWindow::dispatchMessages (50);
    }
};

// In a panel 320 px high, y = 200 leaves 200 px above the chooser, and y = 20 in the other place
// leaves 280 px below it. A list on the wrong side is therefore not explained by a lack of room.
const juce::Rectangle<int> lowerPlace { 20, 200, 140, 20 };
const juce::Rectangle<int> upperPlace { 20, 20, 160, 20 };

// Compares list and anchor in screen coordinates, because the list is a desktop window of its own.
// One pixel of overlap is allowed on the side where they meet.
template <typename Chooser>
void expectListPlacement (juce::Rectangle<int> place, bool above)
{
    ChooserInWindow<Chooser> fixture (place);
    fixture.open();
    ASSERT_TRUE (fixture.chooser.popupOpen);
    ASSERT_NE (fixture.chooser.popupAnchor, nullptr);
    // The anchor belongs to the chooser's parent, not to the chooser.
    EXPECT_EQ (fixture.chooser.popupAnchor->getParentComponent(), &fixture.panel);
    const auto lists = openLists (fixture.window);
    ASSERT_EQ (lists.size(), 1u);

    const auto list = lists.front()->getScreenBounds();
    const auto anchor = fixture.chooser.popupAnchor->getScreenBounds();
    if (above)
        EXPECT_LE (list.getBottom(), anchor.getY() + 1) << list.toString() << " / " << anchor.toString();
    else
        EXPECT_GE (list.getY(), anchor.getBottom() - 1) << list.toString() << " / " << anchor.toString();
    EXPECT_GE (list.getWidth(), anchor.getWidth());

    const auto rows = rowsOf (*lists.front());
    // The cast avoids comparing a signed with an unsigned count. A mismatch stops here, before
    // front() is used on a list that might be empty.
    ASSERT_EQ ((int) rows.size(), fixture.chooser.items.size());
    // Equal x positions for all rows show that the menu did not wrap them into several columns.
    for (auto* row : rows)
        EXPECT_EQ (row->getScreenX(), rows.front()->getScreenX()) << "one column";
}
} // namespace

WINDOW_TEST (DropDownChooserWindow, OversamplingAndDitherOpenAboveTheSizeListBelow)
{
    expectListPlacement<CustomOSComboBox> (lowerPlace, true);
    expectListPlacement<CustomDitherComboBox> (lowerPlace, true);
    expectListPlacement<CustomSizeComboBox> (upperPlace, false);
}

WINDOW_TEST (DropDownChooserWindow, AChosenRowReportsItsIndexOnce)
{
    {
        ChooserInWindow<CustomOSComboBox> fixture (lowerPlace);
        fixture.open();
        const auto lists = openLists (fixture.window);
        ASSERT_EQ (lists.size(), 1u);
        auto* row = rowWithText (*lists.front(), "16x");
        ASSERT_NE (row, nullptr);
        // Chooses the row as the menu would, without depending on where the row lies on the
        // screen.
        row->triggerMenuItem();
        TestWindow::dispatchMessages (150);

        // A vector with a single 4 proves the index and also that it was reported once.
        EXPECT_EQ (fixture.changes, std::vector<int> { 4 });
        EXPECT_EQ (fixture.chooser.selectedIndex, 4);
        EXPECT_FALSE (fixture.chooser.popupOpen);
        EXPECT_EQ (fixture.chooser.popupAnchor, nullptr);
        EXPECT_TRUE (openLists (fixture.window).empty());
    }

    ChooserInWindow<CustomDitherComboBox> dither (lowerPlace);
    dither.open();
    const auto ditherLists = openLists (dither.window);
    ASSERT_EQ (ditherLists.size(), 1u);
    auto* optimized = rowWithText (*ditherLists.front(), "OPTIMIZED");
    ASSERT_NE (optimized, nullptr);
    optimized->triggerMenuItem();
    TestWindow::dispatchMessages (150);
    EXPECT_EQ (dither.changes, std::vector<int> { 3 });
}

WINDOW_TEST (DropDownChooserWindow, EscapeOrAClickOutsideCallsNothingAndRemovesTheAnchor)
{
    // Both ways of dismissing must leave the same state, so they share one set of checks.
    for (const auto byEscape : { true, false })
    {
        ChooserInWindow<CustomDitherComboBox> fixture (lowerPlace);
        // Set to something other than the first index, so that a reset to 0 would be noticed.
        fixture.chooser.selectedIndex = 2;
        fixture.open();
        const auto lists = openLists (fixture.window);
        ASSERT_EQ (lists.size(), 1u);

        if (byEscape)
            lists.front()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            fixture.window.click ({ 300, 30 });
        TestWindow::dispatchUntil ([&] { return openLists (fixture.window).empty(); });
        // Dispatches further after the list has gone, so the result callback can run, and a list
        // wrongly opened again would be seen.
        TestWindow::dispatchMessages (100);

        EXPECT_TRUE (fixture.changes.empty()) << (byEscape ? "Escape" : "click outside");
        EXPECT_EQ (fixture.chooser.selectedIndex, 2);
        EXPECT_FALSE (fixture.chooser.popupOpen);
        EXPECT_EQ (fixture.chooser.popupAnchor, nullptr);
        // Only the chooser is left on the panel.
        EXPECT_EQ (fixture.panel.getNumChildComponents(), 1);
        EXPECT_TRUE (openLists (fixture.window).empty());
    }
}

WINDOW_TEST (DropDownChooserWindow, ASecondLeftPressClosesTheListAndOpensNone)
{
    // The press that dismisses the list also lands on the chooser. It must not open a second list,
    // whether it hits the prefix or the value.
    for (const auto onValue : { false, true })
    {
        ChooserInWindow<CustomOSComboBox> fixture (lowerPlace);
        fixture.open();
        ASSERT_EQ (openLists (fixture.window).size(), 1u);
        fixture.window.click (onValue ? fixture.valuePoint() : fixture.prefixPoint());
        TestWindow::dispatchUntil ([&] { return openLists (fixture.window).empty(); });
        // Gives a list that reopens late the time to appear; checking as soon as the first one
        // closed could miss it.
        TestWindow::dispatchMessages (100);

        EXPECT_TRUE (openLists (fixture.window).empty()) << (onValue ? "on the value" : "on the prefix");
        EXPECT_FALSE (fixture.chooser.popupOpen);
        EXPECT_TRUE (fixture.changes.empty());
    }
}

WINDOW_TEST (DropDownChooserWindow, ARightPressOpensNothing)
{
    ChooserInWindow<CustomSizeComboBox> fixture (upperPlace);
    // The test window presses only the left button: the right one goes to its peer directly.
    const auto at = fixture.prefixPoint();
    const auto now = juce::Time::currentTimeMillis();
    // A press of the right button followed by its release 10 ms later, both at the same point.
    for (const auto& [buttons, time] : { std::pair { juce::ModifierKeys::rightButtonModifier, now },
                                         std::pair { juce::ModifierKeys::noModifiers, now + 10 } })
        fixture.window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                                juce::ModifierKeys (buttons), juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, time);
    TestWindow::dispatchMessages (150);
    EXPECT_TRUE (openLists (fixture.window).empty());
    EXPECT_FALSE (fixture.chooser.popupOpen);
}

// An overlay added after the chooser lies on top of it and passes its press on by calling
// mouseDown() with a converted event.
WINDOW_TEST (DropDownChooserWindow, AForwardedPressOpensTheListLikeADirectOne)
{
    juce::Component panel;
    juce::Component overlay;
    CustomOSComboBox chooser;
    panel.addAndMakeVisible (chooser);
    panel.addAndMakeVisible (overlay);
    chooser.setBounds (lowerPlace);
    // The overlay becomes (0, 185, 160, 40). Its point (14, 14) is (14, 199) on the panel and (-6,
    // -1) for the chooser, so a forwarded press opens the list even just outside the chooser's
    // bounds.
    overlay.setBounds (lowerPlace.translated (-10, -5).expanded (10));
    TestWindow window (panel, { 0, 0, 320, 320 }, 320, 320);

    const auto press = MouseEventBuilder (overlay)
                           .at (14, 14)
                           .withModifiers (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
                           .build();
    chooser.mouseDown (press.getEventRelativeTo (&chooser));
    TestWindow::dispatchMessages (150);

    EXPECT_TRUE (chooser.popupOpen);
    const auto lists = openLists (window);
    ASSERT_EQ (lists.size(), 1u);
    ASSERT_NE (chooser.popupAnchor, nullptr);
    EXPECT_LE (lists.front()->getScreenBounds().getBottom(), chooser.popupAnchor->getScreenY() + 1);
    // Menus outlive the test body unless they are closed, and the next test would find this list
    // on the desktop.
    juce::PopupMenu::dismissAllActiveMenus();
    TestWindow::dispatchMessages (150);
}

WINDOW_TEST (DropDownChooserWindow, AChooserDeletedWhileOpenIsNeverCalled)
{
    juce::Component panel;
    TestWindow window (panel, { 0, 0, 320, 320 }, 320, 320);
    int calls = 0;
    auto chooser = std::make_unique<CustomOSComboBox>();
    chooser->onChange = [&] (int) { ++calls; };
    panel.addAndMakeVisible (*chooser);
    chooser->setBounds (lowerPlace);
    chooser->mouseDown (MouseEventBuilder (*chooser)
                            .at (4, 4)
                            .withModifiers (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
                            .build());
    TestWindow::dispatchMessages (150);
    const auto lists = openLists (window);
    ASSERT_EQ (lists.size(), 1u);
    // Held weakly, because deleting the chooser may take the list and its rows away as well.
    juce::Component::SafePointer<juce::Component> row (rowWithText (*lists.front(), "8x"));
    ASSERT_NE (row, nullptr);

    // From here on the menu's result has no chooser to go to.
    chooser.reset();
    // If the row is still there it is chosen, which is the case where a stale callback could reach
    // the deleted chooser. If it has gone, the remaining checks still apply.
    if (auto* stillOpen = dynamic_cast<ChooserPopupItem*> (row.getComponent()))
        stillOpen->triggerMenuItem();
    TestWindow::dispatchMessages (200);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (panel.getNumChildComponents(), 0) << "the anchor went with the chooser";
}
