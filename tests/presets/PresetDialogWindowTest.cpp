/*
 * Drives the preset dialogs in real windows and checks their results, closing, keyboard focus and
 * size. Two small holders launch a dialog, wait for its window to show, record what its callback
 * receives and delete the window if a test leaves it open. Closing and focus changes need the
 * message loop, so tests wait for a condition or run the loop for a while before they check. The
 * window owns the dialog, so a dialog ends with its window.
 */
#include <gtest/gtest.h>

#include "DialogWindowInput.h"
#include "presets/PresetNameDialog.h"
#include "support/VirtualDisplay.h"

using namespace DialogWindowInput;

namespace
{
// A message dialog with OK and Cancel, launched and shown, its results counted.
struct LaunchedMessage
{
    std::vector<bool> results;
    // Belongs to the window once launched, so nothing here deletes it, and the pointer is good
    // only while the window is open.
    OstrelMessageDialog* dialog = new OstrelMessageDialog ("Replace the preset?", "OK", "Cancel", 1.0f);
    DialogWindowPointer window;

    LaunchedMessage()
    {
        // Attached before the launch, so no answer can be missed. The callback holds this, so the
        // struct has to stay where it was built.
        dialog->onResult = [this] (bool accepted) { results.push_back (accepted); };
        window = launchOstrelMessageContent (nullptr, 1.0f, "Preset Manager", dialog);
        waitFor ([this] { return window != nullptr && window->isShowing(); });
    }

    // After a normal close the pointer is already null and the delete does nothing.
    ~LaunchedMessage() { delete window.getComponent(); }

    bool closed() { return waitFor ([this] { return window == nullptr; }); }
};

struct Submission
{
    juce::String name, author;
};

// A launched name dialog whose handler records every submission and answers as told.
struct LaunchedNameDialog
{
    std::vector<Submission> submissions;
    bool answer = true;
    PresetNameDialog* dialog = new PresetNameDialog ("Warm Master", "Ana", 1.0f);
    DialogWindowPointer window;
    // Turns null when the dialog is deleted, unlike the raw pointer it is initialised from, which
    // must be declared before it.
    juce::Component::SafePointer<PresetNameDialog> content { dialog };

    LaunchedNameDialog()
    {
        dialog->onSubmit = [this] (const juce::String& name, const juce::String& author)
        {
            // The answer is read at the moment of submitting, so a test can change it between two
            // clicks.
            submissions.push_back ({ name, author });
            return answer;
        };
        window = launchPresetNameDialog (nullptr, 1.0f, "Save Preset", dialog);
        waitFor ([this] { return window != nullptr && window->isShowing(); });
    }

    ~LaunchedNameDialog() { delete window.getComponent(); }

    bool closed() { return waitFor ([this] { return window == nullptr; }); }
    // True while the focus is in the name field and its whole text is highlighted: "Warm Master"
    // has 11 characters, so the range is 0 to 11. Once the dialog is gone the result is false.
    bool nameFieldFocusedAndSelected()
    {
        return content != nullptr && content->nameEditor.hasKeyboardFocus (true)
               && content->nameEditor.getHighlightedRegion()
                      == juce::Range<int> (0, content->nameEditor.getTotalNumChars());
    }
};
} // namespace

WINDOW_TEST (OstrelMessageDialogWindow, OkReportsTrueOnceAndTheWindowGoes)
{
    LaunchedMessage launched;
    ASSERT_NE (launched.window, nullptr);
    EXPECT_EQ (launched.window->getName(), "Preset Manager");
    EXPECT_TRUE (launched.window->isCurrentlyModal());
    click (launched.dialog->okButton);
    EXPECT_TRUE (launched.closed());
    // Comparing the whole vector also proves that the result came just once.
    EXPECT_EQ (launched.results, std::vector<bool> { true });
}

WINDOW_TEST (OstrelMessageDialogWindow, CancelReportsFalse)
{
    LaunchedMessage launched;
    click (launched.dialog->cancelButton);
    EXPECT_TRUE (launched.closed());
    EXPECT_EQ (launched.results, std::vector<bool> { false });
}

WINDOW_TEST (OstrelMessageDialogWindow, EscapeClosesWithoutAResult)
{
    LaunchedMessage launched;
    pressKey (*launched.window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (launched.closed());
    // Escape gives no answer at all, unlike Cancel, which reports false.
    EXPECT_TRUE (launched.results.empty());
}

WINDOW_TEST (OstrelMessageDialogWindow, OneButtonMessageClosesOnOk)
{
    auto window = launchOstrelStyledMessageDialog (nullptr, 2.5f, "Preset Manager", "Preset Saved", "OK");
    ASSERT_TRUE (waitFor ([&] { return window != nullptr && window->isShowing(); }));
    auto* dialog = dynamic_cast<OstrelMessageDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    // Twice 437, the width the name dialog has at scale 1, rather than 2.5 times it.
    EXPECT_EQ (dialog->getBounds().getWidth(), 874);
    EXPECT_FALSE (dialog->cancelButton.isShowing());
    click (dialog->okButton);
    EXPECT_TRUE (waitFor ([&] { return window == nullptr; }));
}

WINDOW_TEST (PresetNameDialogWindow, NameFieldHasFocusWithAllTextSelectedOnceShown)
{
    LaunchedNameDialog launched;
    EXPECT_TRUE (waitFor ([&] { return launched.nameFieldFocusedAndSelected(); }));
    // The window keeps the dialog at its own size (the framework would stretch it by a drawn
    // title bar's height and border), once the window manager's framing has reached it.
    const juce::Rectangle<int> ownSize (0, 0, 437, 188);
    // If this wait runs out, the next line still reports the bounds that were found.
    waitFor ([&] { return launched.content->getBounds() == ownSize; });
    EXPECT_EQ (launched.content->getBounds(), ownSize);
    EXPECT_EQ (launched.content->okButton.getBounds(), juce::Rectangle<int> (307, 148, 120, 30));
}

WINDOW_TEST (PresetNameDialogWindow, AStretchAfterTheLaunchIsUndone)
{
    LaunchedNameDialog launched;
    const juce::Rectangle<int> ownSize (0, 0, 437, 188);
    ASSERT_TRUE (waitFor ([&] { return launched.content->getBounds() == ownSize; }));
    // Stretches the window by 2 across and 28 down, which would stretch its content too if nothing
    // set it back.
    launched.window->setSize (launched.window->getWidth() + 2, launched.window->getHeight() + 28);
    EXPECT_TRUE (waitFor ([&] { return launched.content->getBounds() == ownSize; }));
}

WINDOW_TEST (PresetNameDialogWindow, FocusTakenAwayEarlyComesBackOnALaterTry)
{
    LaunchedNameDialog launched;
    run (80);
    // The author field takes the focus shortly after the launch; the longer run that follows
    // leaves time for a later try.
    launched.content->authorEditor.grabKeyboardFocus();
    run (500);
    EXPECT_TRUE (launched.nameFieldFocusedAndSelected());
}

// A window manager that focuses the window after every try: the framework focuses the window
// itself, and the dialog hands that on to the name field until the user clicks into it.
WINDOW_TEST (PresetNameDialogWindow, WithoutTheTriesTheWindowsFocusGoesToTheNameFieldUntilAClick)
{
    // Launched through the framework instead of launchPresetNameDialog(), so the repeated focus
    // tries do not take part.
    auto* dialog = new PresetNameDialog ("Warm Master", "Ana", 1.0f);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Save Preset";
    options.content.setOwned (dialog);
    options.useNativeTitleBar = true;
    const DialogWindowPointer window = options.launchAsync();
    ASSERT_TRUE (waitFor ([&] { return window != nullptr && window->isShowing(); }));
    EXPECT_TRUE (waitFor ([&] { return dialog->nameEditor.hasKeyboardFocus (true); }));
    EXPECT_EQ (dialog->nameEditor.getHighlightedRegion(), juce::Range<int> (0, dialog->nameEditor.getTotalNumChars()));

    // Typing into the author field counts as the user stepping in, so the window may keep its own
    // focus from here on.
    ASSERT_TRUE (typeInto (dialog->authorEditor, "Bo"));
    window->grabKeyboardFocus();
    run (100);
    EXPECT_TRUE (window->hasKeyboardFocus (false)) << "the name field took the focus back";
    // No holder owns this window, so the test removes it.
    delete window.getComponent();
}

WINDOW_TEST (PresetNameDialogWindow, OkSubmitsTrimmedTextsAndStaysOpenWhileTheHandlerSaysNo)
{
    LaunchedNameDialog launched;
    // Both ends are trimmed for the handler while the two inner spaces stay, and the field itself
    // keeps the text as typed.
    launched.content->nameEditor.setText ("  Warm  Master ");
    launched.content->authorEditor.setText ("\tAna  ");
    launched.answer = false;
    click (launched.content->okButton);
    ASSERT_EQ (launched.submissions.size(), 1u);
    EXPECT_EQ (launched.submissions[0].name, "Warm  Master");
    EXPECT_EQ (launched.submissions[0].author, "Ana");
    // Gives a wrong close the time to happen before the window is checked.
    run (100);
    EXPECT_NE (launched.window, nullptr);
    EXPECT_EQ (launched.content->nameEditor.getText(), "  Warm  Master ");

    launched.answer = true;
    click (launched.content->okButton);
    EXPECT_EQ (launched.submissions.size(), 2u);
    EXPECT_TRUE (launched.closed());
}

WINDOW_TEST (PresetNameDialogWindow, AllSpaceNameIsIgnoredAndCancelNeverSubmits)
{
    LaunchedNameDialog launched;
    // The handler would say yes here, so it is the name, empty once trimmed, that keeps the dialog
    // open.
    launched.content->nameEditor.setText ("   ");
    click (launched.content->okButton);
    run (100);
    EXPECT_TRUE (launched.submissions.empty());
    EXPECT_NE (launched.window, nullptr);

    click (launched.content->cancelButton);
    EXPECT_TRUE (launched.closed());
    EXPECT_TRUE (launched.submissions.empty());
}

WINDOW_TEST (PresetNameDialogWindow, EscapeOutsideTheFieldsClosesWithoutSubmitting)
{
    LaunchedNameDialog launched;
    // Lets the focus tries after the launch pass, so they do not compete with the window for the
    // focus.
    run (400);
    // Once the user has clicked into the dialog, the window may keep the focus itself.
    click (launched.content->nameLabel);
    launched.window->grabKeyboardFocus();
    run (30);
    // Escape has to reach the window itself, not a text field.
    ASSERT_TRUE (launched.window->hasKeyboardFocus (false));
    pressKey (*launched.window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (launched.closed());
    EXPECT_TRUE (launched.submissions.empty());
}
