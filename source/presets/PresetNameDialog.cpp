/*
 * Builds the preset browser's dialogs: a message or confirmation box and a form for a preset's
 * name and author, with the window look and flat buttons they share. A launch function hands the
 * content to a new DialogWindow, which owns it, corrects the window's size and sets the content's
 * own look on the window. The look is a member of the content, so the content's destructor
 * detaches it. A button first reports through the content's callback, then ends the window's modal
 * state with 1 for accepted or 0 for refused. The name dialog also works to get keyboard focus
 * into its first field.
 */
#include "presets/PresetNameDialog.h"

#include "presets/PresetFonts.h"
#include "widgets/PaddedImageButton.h"
#include "widgets/WidgetConventions.h"

using PresetFonts::clampScale;
using Widgets::R;

namespace
{
const juce::Colour dialogBackground (0xff1e1e1e);
const juce::Colour titleBarColour (0xff2f2f2f);
const juce::Colour outlineColour (0xff424242);

// Does nothing when the content is not inside a DialogWindow.
void endModalState (juce::Component& content, int result)
{
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

// Called from the content's destructor, because the look set on the window is a member of that
// content and goes away with it.
void detachWindowLook (juce::Component& content)
{
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        window->setLookAndFeel (nullptr);
}

// The framework sizes a window for a drawn title bar and border before it turns native, which
// stretches the content by that much, and a busy window manager's framing can do so again after
// the launch: each time, the window is sized back around the content's own size.
class ContentSizeKeeper : private juce::ComponentListener
{
public:
    // Has to be created with new: it registers itself on the content here and deletes itself when
    // the content goes, so nobody else may own or delete it.
    ContentSizeKeeper (juce::Component& contentToKeep, juce::Point<int> size) : content (contentToKeep), ownSize (size)
    {
        content.addComponentListener (this);
    }

    // Static, so that the queued call needs only the content and the size, not the keeper.
    static void restore (juce::Component& content, juce::Point<int> size)
    {
        // The bottom right corner equals the size only when the content has its own size and
        // starts at 0, 0. If so there is nothing to do, which also ends the round that a restore
        // starts by resizing the content.
        if (content.getBounds().getBottomRight() == size)
            return;
        if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
            window->setContentComponentSize (size.x, size.y);
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // Bounded, in case a window manager insists on another size.
        if (! wasResized || restoresLeft == 0)
            return;
        // The resize made by a restore counts too: one outside stretch takes the count from 8 to
        // 7, and putting the size back takes it to 6.
        --restoresLeft;
        // Queued because this runs in the middle of a resize, and resizing the window from here
        // would re-enter it. The content may be deleted before the call arrives, hence the safe
        // pointer.
        juce::MessageManager::callAsync ([safeContent = juce::Component::SafePointer<juce::Component> (&content),
                                          size = ownSize]
                                         {
                                             if (safeContent != nullptr)
                                                 restore (*safeContent, size);
                                         });
    }

    void componentBeingDeleted (juce::Component&) override
    {
        content.removeComponentListener (this);
        // Nothing may touch a member after this line.
        delete this;
    }

    juce::Component& content;
    const juce::Point<int> ownSize;
    int restoresLeft = 8;
};

// Shows the content in a modal window that owns it from here on. The caller must have given the
// content its final size, since that is the size the window is held to.
juce::DialogWindow* launchContent (juce::Component* parent, const juce::String& title, juce::Component* content)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = dialogBackground;
    options.content.setOwned (content);
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Read before the launch, which may already stretch the content.
    const juce::Point<int> ownSize (content->getWidth(), content->getHeight());
    auto* window = options.launchAsync();
    if (window == nullptr)
        return nullptr;
    if (content->getBounds().getBottomRight() != ownSize)
    {
        // The launch centred the window at its stretched size, so it is centred again once the
        // size is right.
        window->setContentComponentSize (ownSize.x, ownSize.y);
        window->centreAroundComponent (parent, window->getWidth(), window->getHeight());
    }
    // Created after the correction above, so that this first resize does not use up one of its
    // restores.
    new ContentSizeKeeper (*content, ownSize); // deletes itself with the content
    return window;
}
} // namespace

//==============================================================================
DialogWindowLookAndFeel::DialogWindowLookAndFeel()
{
    setColour (juce::DocumentWindow::textColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff2f2f2f));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3f3f3f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

DialogWindowLookAndFeel::~DialogWindowLookAndFeel()
{
    popupMenuTypeface = nullptr;
}

void DialogWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (outlineColour);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font DialogWindowLookAndFeel::getPopupMenuFont()
{
    // The base font supplies the height, and it is also the fallback while the embedded typeface
    // is missing. The typeface is fetched on first use and then kept; a failed fetch is tried
    // again on the next call.
    const auto base = juce::LookAndFeel_V2::getPopupMenuFont();
    if (popupMenuTypeface == nullptr)
        popupMenuTypeface = EmbeddedFonts::get (EmbeddedFonts::Face::interTightRegular);
    if (popupMenuTypeface == nullptr)
        return base;
    return juce::Font (popupMenuTypeface)
        .withHeight (base.getHeight())
        .withExtraKerningFactor (PresetFonts::dialogKerning);
}

// Half the shorter side is the upper limit, so the curves never overlap: at scale 1 a 437 by 165
// window gets 12, a 20 by 20 one gets 10.
float DialogWindowLookAndFeel::cornerRadius (float width, float height, float scale)
{
    return juce::jmin (juce::jmin (width, height) * 0.5f, 12.0f * clampScale (scale));
}

void DialogWindowLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int w, int h,
                                                             const juce::BorderSize<int>&,
                                                             juce::ResizableWindow& window)
{
    g.setColour (window.findColour (juce::ResizableWindow::backgroundColourId));
    const auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (&window);
    // With a native title bar the system draws the frame, so the whole area is filled; rounded
    // corners would leave unpainted gaps inside it. The windows launched here take this branch.
    if (documentWindow != nullptr && documentWindow->isUsingNativeTitleBar())
        g.fillAll();
    else
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, cornerRadius ((float) w, (float) h, scale));
}

void DialogWindowLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                          int h, int, int, const juce::Image*, bool)
{
    const auto radius = juce::jmin (0.5f * (float) h, 12.0f * clampScale (scale));
    juce::Path bar;
    // Only the two top corners are rounded, because the bar's lower edge meets the content.
    bar.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, radius, radius, true, true, false, false);
    g.setColour (titleBarColour);
    g.fillPath (bar);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (PresetFonts::dialogFont (14.0f * scale));
    g.drawText (window.getName(), 0, 0, w, h, juce::Justification::centred, true);
}

juce::Button* DialogWindowLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Other button types, and a close icon that cannot be loaded, fall back to the stock buttons,
    // so the window still gets something to click.
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);

    const auto image = PaddedImageButton::closeIcon();
    if (! image.isValid())
        return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);

    auto* button = new juce::ImageButton ("close");
    // The last colour of each group tints the image: none at rest, about three quarters white
    // under the mouse, solid white when pressed.
    button->setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                       juce::Colour (0xbfffffff), image, 1.0f, juce::Colour (0xffffffff));
    button->setInterceptsMouseClicks (true, false);
    return button;
}

// Keeps a side of at least 8 pixels however small the scale. With a side of 10 and a right inset
// of 6, a bar 437 wide and 26 high at 0, 0 puts the button at x 421, y 8.
juce::Rectangle<int> DialogWindowLookAndFeel::closeButtonBounds (int titleBarX, int titleBarY, int titleBarW,
                                                                 int titleBarH, float scale)
{
    const auto side = juce::jmax (8, R (10.0f, scale));
    const auto right = titleBarX + titleBarW - R (6.0f, scale);
    return { right - side, titleBarY + (titleBarH - side) / 2, side, side };
}

void DialogWindowLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                             int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                             juce::Button* maximiseButton, juce::Button* closeButton,
                                                             bool)
{
    // A button pointer may be null, when the window was made without that button.
    for (auto* hidden : { minimiseButton, maximiseButton })
        if (hidden != nullptr)
            hidden->setVisible (false);
    if (closeButton != nullptr)
        closeButton->setBounds (closeButtonBounds (titleBarX, titleBarY, titleBarW, titleBarH, scale));
}

//==============================================================================
DialogTextButton::DialogTextButton (const juce::String& text) : juce::TextButton (text) {}

void DialogTextButton::setScale (float newScale)
{
    // Clamped here, so paint can use the stored scale as it is.
    scale = clampScale (newScale);
    repaint();
}

void DialogTextButton::paint (juce::Graphics& g)
{
    paintFlatButton (g, *this, scale);
}

void DialogTextButton::paintFlatButton (juce::Graphics& g, juce::Button& button, float scale)
{
    // Down is tested first because a pressed button also counts as being under the mouse.
    const auto fill = button.isDown() ? juce::Colour (0xff272727)
                      : button.isOver() ? juce::Colour (0xff383838)
                                        : juce::Colour (0xff2f2f2f);
    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 3.0f);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (PresetFonts::dialogFont (14.0f * scale));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void OstrelDialogMessagePane::setText (juce::AttributedString newText)
{
    text = std::move (newText);
    repaint();
}

// Reports where paint puts the top of the text. Both lay the text out at the pane's width and
// share topFor, so they agree as long as they are changed together.
float OstrelDialogMessagePane::textTop() const
{
    juce::TextLayout layout;
    layout.createLayout (text, (float) getWidth());
    return topFor (layout.getHeight());
}

float OstrelDialogMessagePane::topFor (float layoutHeight) const
{
    const auto height = (float) getHeight();
    // Centres the text, but starts at the top when it does not fit, so that the first line stays
    // visible: a layout of 40 in a pane of 100 starts at 30, one of 120 at 0.
    return layoutHeight >= height ? 0.0f : height / 2.0f - layoutHeight / 2.0f;
}

void OstrelDialogMessagePane::paint (juce::Graphics& g)
{
    // Without any area there is no width to lay the text out in.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    juce::TextLayout layout;
    layout.createLayout (text, (float) getWidth());
    layout.draw (g, { 0.0f, topFor (layout.getHeight()), (float) getWidth(), layout.getHeight() });
}

//==============================================================================
namespace
{
juce::AttributedString plainMessage (const juce::String& message, float scale)
{
    juce::AttributedString text;
    text.append (message, PresetFonts::dialogFont (14.0f * clampScale (scale)), juce::Colour (0xffffffff));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
    return text;
}
} // namespace

OstrelMessageDialog::OstrelMessageDialog (const juce::String& message, const juce::String& okText,
                                          const juce::String& cancelText, float scaleToUse)
    : OstrelMessageDialog (plainMessage (message, scaleToUse), okText, cancelText, scaleToUse)
{
}

// The attributed text keeps the fonts it came with, so the caller has to size them for the same
// scale; getPresetCalloutDialogFonts gives matching ones. An empty cancel text makes a dialog with
// one button.
OstrelMessageDialog::OstrelMessageDialog (juce::AttributedString message, const juce::String& okText,
                                          const juce::String& cancelText, float scaleToUse)
    : okButton (okText), cancelButton (cancelText), hasCancelButton (cancelText.isNotEmpty()),
      scale (clampScale (scaleToUse))
{
    messagePane.setText (std::move (message));
    addAndMakeVisible (messagePane);
    if (hasCancelButton)
    {
        cancelButton.setScale (scale);
        cancelButton.addListener (this);
        addAndMakeVisible (cancelButton);
    }
    okButton.setScale (scale);
    okButton.addListener (this);
    addAndMakeVisible (okButton);
    // Last, because setting the size runs resized, which needs the scale.
    setSize (R (437.0f, scale), R (165.0f, scale));
}

OstrelMessageDialog::~OstrelMessageDialog()
{
    okButton.removeListener (this);
    cancelButton.removeListener (this);
    detachWindowLook (*this);
}

void OstrelMessageDialog::resized()
{
    // With a margin of 10 and buttons of 120 by 30, a 437 by 165 dialog puts OK at x 307 and
    // Cancel at x 177, both at y 125, and the message pane takes 417 by 105 from 10, 10. Cancel
    // gets its place even when it is not shown.
    const auto m = R (10.0f, scale);
    const auto bw = R (120.0f, scale);
    const auto bh = R (30.0f, scale);
    const auto buttonTop = getHeight() - m - bh;
    okButton.setBounds (getWidth() - m - bw, buttonTop, bw, bh);
    cancelButton.setBounds (getWidth() - 2 * m - 2 * bw, buttonTop, bw, bh);
    messagePane.setBounds (m, m, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, buttonTop - 2 * m));
}

void OstrelMessageDialog::buttonClicked (juce::Button* button)
{
    // Any button other than OK counts as a refusal. The callback runs while the dialog is still
    // open.
    const auto accepted = button == &okButton;
    if (onResult)
        onResult (accepted);
    endModalState (*this, accepted ? 1 : 0);
}

//==============================================================================
DialogWindowPointer launchOstrelStyledMessageDialog (juce::Component* parent, float scale, const juce::String& title,
                                                     const juce::String& message, const juce::String& buttonText)
{
    // The empty cancel text leaves only the one button.
    return launchOstrelMessageContent (parent, scale, title,
                                       new OstrelMessageDialog (message, buttonText, juce::String(), scale));
}

DialogWindowPointer launchOstrelMessageContent (juce::Component* parent, float scale, const juce::String& title,
                                                OstrelMessageDialog* dialog)
{
    auto* window = launchContent (parent, title, dialog);
    // The look takes its scale before the window starts using it, so the first painting with it
    // has the right sizes.
    dialog->lookAndFeel.scale = clampScale (scale);
    if (window != nullptr)
        window->setLookAndFeel (&dialog->lookAndFeel);
    return window;
}

DialogWindowPointer launchPresetNameDialog (juce::Component* parent, float scale, const juce::String& title,
                                            PresetNameDialog* dialog)
{
    auto* window = launchContent (parent, title, dialog);
    dialog->lookAndFeel.scale = clampScale (scale);
    if (window != nullptr)
        window->setLookAndFeel (&dialog->lookAndFeel);
    // Comes after the launch, since a field can take keyboard focus only once it is showing in a
    // window.
    PresetNameDialog::scheduleInitialNameFieldFocus (dialog);
    return window;
}

//==============================================================================
PresetNameDialog::PresetNameDialog (const juce::String& initialName, const juce::String& initialAuthor,
                                    float scaleToUse)
{
    // Both scales are set before setSize, which runs resized at once.
    scale = clampScale (scaleToUse);
    lookAndFeel.scale = scale;
    setSize (R (437.0f, scale), R (187.5f, scale));

    const auto font = PresetFonts::dialogFont (14.0f * scale);
    setUpField (nameEditor, initialName, font);
    // The suggested name starts selected, so typing replaces it.
    nameEditor.selectAll();
    setUpField (authorEditor, initialAuthor, font);

    for (auto* label : { &nameLabel, &authorLabel })
    {
        label->setFont (font);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        addAndMakeVisible (label);
    }

    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
    cancelButton.setScale (scale);
    okButton.setScale (scale);
    okButton.addListener (this);
    cancelButton.addListener (this);

    // Keeps keyboard focus on the two text fields; buttons and labels would otherwise be able to
    // take it.
    for (juce::Component* unfocused : { (juce::Component*) &okButton, (juce::Component*) &cancelButton,
                                        (juce::Component*) &nameLabel, (juce::Component*) &authorLabel })
        unfocused->setWantsKeyboardFocus (false);
    nameEditor.setWantsKeyboardFocus (true);
    // Passing true also delivers clicks on the children, so a click into a text field reaches
    // mouseDown below.
    addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

PresetNameDialog::~PresetNameDialog()
{
    // The desktop outlives the dialog and would go on calling a listener that no longer exists.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    okButton.removeListener (this);
    cancelButton.removeListener (this);
    detachWindowLook (*this);
}

// Gives both fields the same single-line look. The colours come before setText because text takes
// the colour in force when it is inserted.
void PresetNameDialog::setUpField (juce::TextEditor& field, const juce::String& text, const juce::Font& font)
{
    field.setMultiLine (false, false);
    field.setReturnKeyStartsNewLine (false);
    field.setFont (font);
    field.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1e1e1e));
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff646464));
    field.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
    field.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff424242));
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff5b5b5b));
    // False keeps the initial text from being announced as a change.
    field.setText (text, false);
    field.applyFontToAllText (font);
    field.setSelectAllWhenFocused (true);
    addAndMakeVisible (field);
}

void PresetNameDialog::resized()
{
    const auto m = R (10.0f, scale);
    const auto bw = R (120.0f, scale);
    const auto bh = R (30.0f, scale);
    const auto lh = R (18.75f, scale);
    const auto fh = R (22.5f, scale);
    const auto gap = R (7.0f, scale);
    const auto fw0 = R (380.0f, scale);

    // Labels and fields form one block, centred in the space above the buttons and raised by half
    // the gap. With a height of 188, margin 10, button height 30, label 19, field 23 and gap 7,
    // the buttons start at 148, the area is 128, the block 91 and its top 18 + 10 - 4 = 24. The
    // name field then starts at 43, the author label at 73 and the author field at 92.
    const auto buttonTop = getHeight() - m - bh;
    okButton.setBounds (getWidth() - m - bw, buttonTop, bw, bh);
    cancelButton.setBounds (getWidth() - 2 * m - 2 * bw, buttonTop, bw, bh);

    const auto area = juce::jmax (0, buttonTop - 2 * m);
    const auto block = gap + 2 * (lh + fh);
    const auto top = (area - block) / 2 + m - juce::roundToInt ((float) gap * 0.5f);
    // The floor of 50 keeps the fields usable at small scales.
    const auto fieldWidth = juce::jmax (50, fw0 - 2 * m);
    const auto x = juce::roundToInt ((float) (getWidth() - fieldWidth) * 0.5f);

    nameLabel.setBounds (x, top, fieldWidth, lh);
    nameEditor.setBounds (x, top + lh, fieldWidth, fh);
    authorLabel.setBounds (x, top + lh + fh + gap, fieldWidth, lh);
    authorEditor.setBounds (x, top + 2 * lh + fh + gap, fieldWidth, fh);
}

void PresetNameDialog::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        endModalState (*this, 0);
        return;
    }

    // Surrounding spaces are cut before the test, so a name of spaces alone counts as empty and
    // the dialog stays open. An empty author is accepted.
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
        return;
    if (! onSubmit)
    {
        endModalState (*this, 1);
        return;
    }
    // The handler decides: false keeps the dialog open with the typed text, so the user can
    // correct it. A handler that returns true must leave the dialog alive, because it is still
    // used here to close the window.
    if (onSubmit (name, authorEditor.getText().trim()))
        endModalState (*this, 1);
}

// When the window manager's focus reaches the window after the tries, or after a try already
// focused the field, the framework focuses the window itself, where keys go nowhere. Until the
// user clicks into the dialog, that focus goes on to the name field.
void PresetNameDialog::globalFocusChanged (juce::Component* focused)
{
    if (clickedInside || focused == nullptr || focused != findParentComponentOfClass<juce::DialogWindow>())
        return;
    // This changes the focus again, but then to the field and not the window, so the test above
    // stops a loop.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void PresetNameDialog::mouseDown (const juce::MouseEvent&)
{
    // Never cleared in this code: after one click the focus stays where the user put it.
    clickedInside = true;
}

void PresetNameDialog::scheduleInitialNameFieldFocus (PresetNameDialog* dialog)
{
    // The dialog may be closed before the last try, 300 milliseconds from now, so each try holds a
    // safe pointer and not the bare one.
    const juce::Component::SafePointer<PresetNameDialog> safeDialog (dialog);
    juce::MessageManager::callAsync ([safeDialog] { focusNameField (safeDialog); });
    // The window manager may activate the window some time after it appears, so the first try is
    // repeated at growing delays.
    for (const auto delay : { 50, 150, 300 })
        juce::Timer::callAfterDelay (delay, [safeDialog] { focusNameField (safeDialog); });
}

void PresetNameDialog::focusNameField (juce::Component::SafePointer<PresetNameDialog> dialog)
{
    if (dialog == nullptr)
        return;
    // The window is brought forward first, so that the field asks for focus in an active window.
    if (auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>())
        window->toFront (true);
    dialog->nameEditor.grabKeyboardFocus();
    dialog->nameEditor.selectAll();
}

//==============================================================================
void getPresetCalloutDialogFonts (float scale, juce::Font& regular, juce::Font& semibold)
{
    const auto height = 14.0f * clampScale (scale);
    regular = PresetFonts::dialogFont (height);
    semibold = PresetFonts::make (EmbeddedFonts::Face::interTightSemiBold, height, PresetFonts::dialogKerning);
}
