/*
 * Repeats text entry in a real window, where keyboard focus and clicks arrive through the window
 * and not by direct handler calls. Each test opens an entry, types a value, clicks somewhere and
 * checks the parameter and its gestures.
 */
#include <gtest/gtest.h>

#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"
#include "widgets/ValueControlRig.h"

using namespace ValueControlRigs;

namespace
{
// The control in a window with room beside it, its entry opened by a double-click.
struct WindowedEntry
{
    // The order matters: the rig refers to the processor and the window to the rig's component,
    // and destruction runs in reverse.
    VorlaneAudioProcessor processor;
    Rig rig;
    TestWindow window;

    explicit WindowedEntry (Control control)
        : rig (processor, control),
          window (rig.component(), { 10, 10, rig.component().getWidth(), rig.component().getHeight() }, 300, 460)
    {
        rig.openEntry();
        TestWindow::dispatchMessages();
        rig.gestures->clear();
    }
};
} // namespace

WINDOW_TEST (ValueControlWindow, AClickElsewhereDuringAnEntryAppliesTheTypedValueInOneGesture)
{
    for (const auto control : { Control::knob, Control::inputFader, Control::stereoLink })
    {
        SCOPED_TRACE (nameOf (control));
        WindowedEntry entry (control);
        auto& label = entry.rig.entryLabel();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        EXPECT_TRUE (label.getCurrentTextEditor()->hasKeyboardFocus (true));
        label.getCurrentTextEditor()->setText ("4", false);

        // The control starts at 10, 10 and even the fader ends at 108, 433, so this point is
        // outside it.
        entry.window.click ({ 290, 450 });
        TestWindow::dispatchMessages();

        EXPECT_FALSE (label.isBeingEdited());
        EXPECT_EQ (entry.rig.kinds(), "begin value end");
        EXPECT_NEAR (entry.processor.apvts.getRawParameterValue (entry.rig.parameterId)->load(), 4.0f, 1e-4f);
        entry.rig.gestures->expectNoOpenGesture();
        entry.rig.endInteraction();
    }
}

WINDOW_TEST (ValueControlWindow, AClickOnTheControlDuringAnEntryAppliesItBeforeTheNewDrag)
{
    WindowedEntry entry (Control::stereoLink);
    entry.rig.entryLabel().getCurrentTextEditor()->setText ("60", false);
    entry.window.press ({ 20, 20 });
    // Checked while the button is still down, since the press alone must close the entry.
    EXPECT_FALSE (entry.rig.entryLabel().isBeingEdited());
    entry.window.release ({ 20, 20 });
    TestWindow::dispatchMessages();
    // The first gesture writes the typed 60; the second is the click itself, which changes
    // nothing.
    EXPECT_EQ (entry.rig.kinds(), "begin value end begin end");
    EXPECT_NEAR (entry.processor.apvts.getRawParameterValue ("stereoLink")->load(), 60.0f, 1e-4f);
    entry.rig.gestures->expectNoOpenGesture();
}
