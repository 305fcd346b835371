#include <gtest/gtest.h>

#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
struct PaintProbe : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// Asks the window manager's way for the window to close: WM_DELETE_WINDOW from another client.
void sendCloseRequest (Display* display, ::Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
}

struct CloseProbe : juce::Component
{
    void userTriedToCloseWindow() override { ++closeRequests; }
    int closeRequests = 0;
};
} // namespace

// A window's frame timer rests while nothing waits to be painted: a repaint asked for after any
// stretch of quiet must wake it and reach the window at its usual pace.
WINDOW_TEST (RestingWindow, ARepaintAfterQuietReachesTheWindow)
{
    PaintProbe probe;
    TestWindow window (probe, { 0, 0, 10, 10 });
    ASSERT_TRUE (probe.isShowing());

    // 100 ms: the window still holds its paint image, which it lets go 3 s after its last use.
    // 3500 ms: the image is gone and the timer has stopped.
    for (const int quietMs : { 100, 3500 })
    {
        probe.paints = 0;
        probe.repaint();
        ASSERT_TRUE (TestWindow::dispatchUntil ([&] { return probe.paints > 0; }, 10000)) << "painted before the quiet";
        TestWindow::dispatchMessages (quietMs);

        probe.paints = 0;
        const auto asked = juce::Time::getMillisecondCounterHiRes();
        probe.repaint();
        ASSERT_TRUE (TestWindow::dispatchUntil ([&] { return probe.paints > 0; }, 10000)) << quietMs << " ms quiet";
        // Far more than a frame, far less than the rest of the image's 3 s a missed wake-up would wait for.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asked, 1500.0) << quietMs << " ms quiet";
    }
}

// With the window resting, the framework's timer thread sleeps up to 100 ms at a time; a timer
// started in between (the editor's delayed refreshes) still waits its whole interval.
TEST (RestingWindow, ATimerStartedWhileTheTimersRestWaitsItsWholeInterval)
{
    for (const int offsetMs : { 0, 20, 45, 70, 95 })
    {
        // Starts at different moments of the timer thread's sleep.
        juce::Thread::sleep (offsetMs);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        double firedAfter = -1.0;
        juce::Timer::callAfterDelay (50, [&] { firedAfter = juce::Time::getMillisecondCounterHiRes() - started; });
        ASSERT_TRUE (TestWindow::dispatchUntil ([&] { return firedAfter >= 0.0; }, 10000)) << offsetMs;
        // The framework counts whole milliseconds.
        EXPECT_GE (firedAfter, 49.0) << offsetMs;
    }
}

// A query of the display reads the events that came before its reply off the connection into the
// client's queue, where waiting on the connection no longer sees them: such an event must still be
// handled, not left until some later event happens to arrive.
WINDOW_TEST (RestingWindow, AnEventReadWithAQuerysReplyIsHandledWithoutAnotherEvent)
{
    CloseProbe probe;
    probe.setBounds (40, 40, 100, 100);
    probe.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    probe.setVisible (true);
    ASSERT_TRUE (TestWindow::dispatchUntil ([&] { return probe.isShowing(); }, 10000));
    TestWindow::dispatchMessages (300);

    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    sendCloseRequest (other, (::Window) reinterpret_cast<unsigned long> (probe.getPeer()->getNativeHandle()));
    // The server has queued the request for this process before it answers the query below.
    probe.getPeer()->isFocused();
    EXPECT_TRUE (TestWindow::dispatchUntil ([&] { return probe.closeRequests > 0; }, 3000));
    XCloseDisplay (other);
    probe.removeFromDesktop();
}
