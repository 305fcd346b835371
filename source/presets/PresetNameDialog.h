#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The look every dialog window of the preset browser is drawn with. Its owner (the dialog's content)
// writes its clamped scale into `scale`.
class DialogWindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogWindowLookAndFeel();
    ~DialogWindowLookAndFeel() override;

    float scale = 1.0f;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // The window corner radius: 12 x scale, never more than half the shorter side.
    static float cornerRadius (float width, float height, float scale);
    // Where the close button of a non-native title bar goes.
    static juce::Rectangle<int> closeButtonBounds (int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                                   float scale);

private:
    juce::Typeface::Ptr popupMenuTypeface;
};

// The flat button of the dialogs; the browser's buttons draw the same way.
class DialogTextButton : public juce::TextButton
{
public:
    explicit DialogTextButton (const juce::String& text);

    void setScale (float newScale);
    float getScale() const { return scale; }

    void paint (juce::Graphics&) override;

    // Fill, corner and text of the dialogs' buttons, for any button at a scale.
    static void paintFlatButton (juce::Graphics&, juce::Button&, float scale);

private:
    float scale = 1.0f;
};

// A whole message, centred vertically when it fits and shown from the top when it does not.
class OstrelDialogMessagePane : public juce::Component
{
public:
    void setText (juce::AttributedString newText);
    const juce::AttributedString& getText() const { return text; }

    // Top of the laid-out text in the pane: centred when it fits, else 0.
    float textTop() const;

    void paint (juce::Graphics&) override;

private:
    float topFor (float layoutHeight) const;

    juce::AttributedString text;
};

// A message with OK and, when its text is not empty, Cancel.
class OstrelMessageDialog : public juce::Component, private juce::Button::Listener
{
public:
    OstrelMessageDialog (const juce::String& message, const juce::String& okText, const juce::String& cancelText,
                         float scale);
    OstrelMessageDialog (juce::AttributedString message, const juce::String& okText,
                         const juce::String& cancelText, float scale);
    ~OstrelMessageDialog() override;

    // True for OK, false for Cancel; Escape and the close button call nothing.
    std::function<void (bool)> onResult;

    OstrelDialogMessagePane messagePane;
    DialogTextButton okButton;
    DialogTextButton cancelButton;
    const bool hasCancelButton;
    const float scale;
    DialogWindowLookAndFeel lookAndFeel;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void endDialog (int result);
};

// Dialog windows delete themselves when dismissed; the browser keeps these to close the ones still
// open when it goes.
using DialogWindowPointer = juce::Component::SafePointer<juce::DialogWindow>;

// A one-button message (the browser passes "OK").
DialogWindowPointer launchOstrelStyledMessageDialog (juce::Component* parent, float scale, const juce::String& title,
                                                     const juce::String& message, const juce::String& buttonText);

// Launches a prepared message dialog, modal and asynchronous; the window owns it from here on.
DialogWindowPointer launchOstrelMessageContent (juce::Component* parent, float scale, const juce::String& title,
                                                OstrelMessageDialog* dialog);

// The name and creator a preset is saved or renamed with.
class PresetNameDialog : public juce::Component, private juce::Button::Listener, private juce::FocusChangeListener
{
public:
    PresetNameDialog (const juce::String& initialName, const juce::String& initialAuthor, float scale);
    ~PresetNameDialog() override;

    // Gets the trimmed name (never empty) and creator; true closes the dialog, false keeps it open.
    std::function<bool (const juce::String& name, const juce::String& author)> onSubmit;

    float scale = 1.0f;
    juce::TextEditor nameEditor;
    juce::TextEditor authorEditor;
    DialogTextButton okButton { "OK" };
    DialogTextButton cancelButton { "Cancel" };
    juce::Label nameLabel { "nameLabel", "Preset Name:" };
    juce::Label authorLabel { "authorLabel", "Creator:" };
    DialogWindowLookAndFeel lookAndFeel;

    void resized() override;

    // Focuses the name field with all its text selected, now and at 50, 150 and 300 ms, since the
    // window may only become focusable some time after its launch.
    static void scheduleInitialNameFieldFocus (PresetNameDialog* dialog);

private:
    void buttonClicked (juce::Button*) override;
    void globalFocusChanged (juce::Component* focused) override;
    void mouseDown (const juce::MouseEvent&) override;
    void setUpField (juce::TextEditor&, const juce::String& text, const juce::Font&);
    static void focusNameField (juce::Component::SafePointer<PresetNameDialog> dialog);

    bool clickedInside = false;
};

// Launches the name dialog the way the message dialogs are launched and schedules its focus.
DialogWindowPointer launchPresetNameDialog (juce::Component* parent, float scale, const juce::String& title,
                                            PresetNameDialog* dialog);

// Inter Tight Regular and SemiBold at 14 x the clamped scale, for the browser's confirmations.
void getPresetCalloutDialogFonts (float scale, juce::Font& regular, juce::Font& semibold);
