/*
 * Opens and closes the editor in a real window fifty times, going through six kinds of unfinished
 * work in turn. Each round opens the window, starts one kind of work, destroys the editor, and
 * then runs the message loop so that late callbacks get their chance to fire. Windows are followed
 * through safe pointers and through the desktop's component count, which must return to its
 * starting value. All of it runs on the message thread, because the helpers run the message loop
 * themselves.
 */
#include <gtest/gtest.h>

#include <map>

#include "editor/PluginEditor.h"
#include "presets/PresetWindow.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"
#include "support/GestureRecorder.h"
#include "support/ValueControlEvents.h"
#include "support/VirtualDisplay.h"
#include "widgets/TooltipManager.h"
#include "widgets/UnitColorSwitchIconButton.h"

// A host opens and closes the editor many times in one session. Each close here leaves something
// in flight (an open menu, a fading tooltip, the preset window, a pending refresh, a drag): the
// sanitizer run catches any callback reaching the closed editor, and the test checks that nothing
// the editor started outlives it.

namespace
{
enum class Pending
{
    nothing,
    chooserMenuOpen,
    delayedRefresh,
    tooltipFading,
    presetWindowShown,
    knobMidDrag,
};

// Fifty rounds over six entries give the first two kinds nine turns and the other four eight
// turns.
constexpr Pending roundsCycle[] = { Pending::nothing,           Pending::chooserMenuOpen, Pending::delayedRefresh,
                                    Pending::tooltipFading,     Pending::presetWindowShown, Pending::knobMidDrag };

// Searches depth first and returns the first match, or null. The parent itself is not tested, and
// the result still belongs to its parent.
template <typename Wanted>
Wanted* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Wanted*> (child))
            return found;
        if (auto* found = findInside<Wanted> (*child))
            return found;
    }
    return nullptr;
}

// Looks at top-level windows only, not at their children.
template <typename Wanted>
Wanted* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<Wanted*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}

void dispatch (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before any waiting, so one that already holds costs no time. It is
    // tested again after the loop, so a change during the last slice still counts.
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        dispatch (10);
    return condition();
}

// The editor as a host shows it: a top-level window of its own.
std::unique_ptr<VorlaneAudioProcessorEditor> openInWindow (VorlaneAudioProcessor& processor)
{
    // Unlike a plain createEditor, this call registers the editor as the processor's active one,
    // which the test checks after closing. It hands back an existing editor if there is one, so
    // the previous one must be gone before the next call.
    std::unique_ptr<VorlaneAudioProcessorEditor> editor (
        dynamic_cast<VorlaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return editor;
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // The window system shows a window with some delay. The outcome of the wait is not returned,
    // so the caller checks isShowing itself.
    dispatchUntil ([&] { return editor->isShowing(); });
    return editor;
}

// Puts something in flight; false when this window has no way to do it yet.
bool leaveInFlight (Pending what, VorlaneAudioProcessorEditor& editor,
                    juce::Array<juce::Component::SafePointer<juce::Component>>& started)
{
    auto& main = editor.mainComponent;
    // Taken before any click, so that a menu shows up as a growing count.
    const auto desktopBefore = juce::Desktop::getInstance().getNumComponents();
    switch (what)
    {
        case Pending::nothing:
            return true;
        case Pending::chooserMenuOpen:
        {
            // Gives the chooser a known size, so that the press at (5, 5) falls inside it.
            main.sizeComboBox.setBounds (10, 10, 98, 18);
            main.sizeComboBox.mouseDown (MouseEventBuilder (main.sizeComboBox).at (5, 5)
                                             .withModifiers (juce::ModifierKeys::leftButtonModifier).build());
            if (! dispatchUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > desktopBefore; }))
                return false;
            // The desktop appends new windows at the end of its list, so the last one is the menu
            // just opened.
            started.add (juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1));
            return true;
        }
        case Pending::delayedRefresh:
            editor.refreshAfterHostDisplayChange();
            return true;
        case Pending::tooltipFading:
        {
            auto* tooltips = findInside<TooltipManager> (main);
            if (tooltips == nullptr)
                return false;
            tooltips->showTooltip ("threshold", 0);
            tooltips->hideToolTip ("threshold");
            // Reports success only when the fade is really running, so that the tally does not
            // count a tooltip that had already gone.
            return tooltips->fadingOut && tooltips->isTimerRunning();
        }
        case Pending::presetWindowShown:
        {
            auto* presetMenu = findInside<UnitColorSwitchIconButton> (main);
            if (presetMenu == nullptr)
                return false;
            // The click is delivered through the message queue, so the window cannot be there
            // until messages have been dispatched.
            presetMenu->triggerClick();
            if (! dispatchUntil ([] { auto* w = findOnDesktop<PresetWindow>(); return w != nullptr && w->isShowing(); }))
                return false;
            started.add (findOnDesktop<PresetWindow>());
            return true;
        }
        case Pending::knobMidDrag:
        {
            // A press and a drag without a release leave the gesture open, and closing the editor
            // has to end it.
            ValueControlEvents events (main.widthKnob);
            main.widthKnob.mouseDown (events.press ({ 50, 40 }));
            main.widthKnob.mouseDrag (events.dragTo ({ 50, 10 }));
            return true;
        }
    }
    return false;
}
} // namespace

WINDOW_TEST (EditorOpenCloseOnDisplay, FiftyOpeningsClosedWithSomethingInFlightLeaveNothingRunning)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    processor.editorScale = 1.0f;
    GestureRecorder gestures (processor);
    // The baseline for the window count at the end of each round.
    const auto desktopAtStart = juce::Desktop::getInstance().getNumComponents();

    std::map<Pending, int> closedWith;
    for (int round = 0; round < 50; ++round)
    {
        const auto what = roundsCycle[(size_t) round % std::size (roundsCycle)];
        auto editor = openInWindow (processor);
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (editor->isShowing()) << "round " << round;
        // Turns null when the editor is deleted, so it can be tested after the owner has let go.
        juce::Component::SafePointer<juce::Component> closedEditor (editor.get());
        juce::Array<juce::Component::SafePointer<juce::Component>> started;
        if (leaveInFlight (what, *editor, started))
            ++closedWith[what];
        // A value change as the latest event shows that the gesture has begun and not yet ended.
        if (what == Pending::knobMidDrag)
            ASSERT_EQ (gestures.eventsFor ("width").back().kind, GestureRecorder::Kind::value) << "the drag is under way";

        // Nothing is dispatched between starting the work and this line, so the work is still
        // unfinished when the editor dies.
        editor.reset();
        EXPECT_EQ (closedEditor.getComponent(), nullptr);
        // The editor must have told the processor that it is going, or the processor would keep a
        // dangling pointer.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        gestures.expectNoOpenGesture();
        if (what == Pending::knobMidDrag)
            EXPECT_EQ (gestures.eventsFor ("width").back().kind, GestureRecorder::Kind::end) << "closing ended the drag";

        // Past the refresh's 250 ms, a tooltip's fade and a menu's dismissal: whatever is still
        // queued runs now, where the sanitizer sees it.
        dispatch (what == Pending::nothing ? 20 : 300);
        // Both conditions are needed: the pointers cover windows this test knows of, the count
        // covers any other window left on the desktop.
        const auto allGone = [&]
        {
            for (const auto& window : started)
                if (window.getComponent() != nullptr)
                    return false;
            return juce::Desktop::getInstance().getNumComponents() == desktopAtStart;
        };
        EXPECT_TRUE (dispatchUntil (allGone)) << "round " << round << ": a window outlived the editor";
    }
    // A last run of the loop for anything still queued, while the processor is alive.
    dispatch (500);

    // What this window could leave in flight; the tooltip and the preset window come with the
    // window's header, icons and handlers.
    for (const auto what : { Pending::nothing, Pending::chooserMenuOpen, Pending::delayedRefresh, Pending::knobMidDrag })
        EXPECT_GT (closedWith[what], 0) << (int) what;
    std::cout << "closed with a tooltip fading " << closedWith[Pending::tooltipFading] << " times, with the preset window shown "
              << closedWith[Pending::presetWindowShown] << " times" << std::endl;
}
