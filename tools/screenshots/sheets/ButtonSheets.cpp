// The button families: toggle and padded image buttons, text and arrow buttons, icon buttons.
#include "ScreenshotSheets.h"

#include "processor/SharedGuiImages.h"
#include "widgets/BypassIconButton.h"
#include "widgets/OneToOneToggleButton.h"
#include "widgets/PaddedImageButton.h"
#include "widgets/PresetNavButton.h"
#include "widgets/SettingsIconButton.h"
#include "widgets/SoftSatModeButton.h"
#include "widgets/ToggleButton.h"
#include "widgets/TooltipsToggleButton.h"
#include "widgets/UnitColorSwitchIconButton.h"

namespace
{
using Widgets::R;

// Returns a reference into the shared cache, not a copy. The index must be a valid position in its
// images array, as it is not checked here.
const juce::Image& slot (int index)
{
    return ScreenshotSheets::images().images[index];
}

// A button at the design size of a picture (a quarter of its pixels) at the scale, at least 1 px.
void sizeToPicture (juce::Component& button, const juce::Image& picture, float scale)
{
    // A picture 80 pixels wide stands for 20 design units, so the button is 40 wide at scale 2.0.
    // The floor of 1 keeps a missing picture from giving an empty button.
    button.setSize (juce::jmax (1, Widgets::quarterScaled (picture.getWidth(), scale)),
                    juce::jmax (1, Widgets::quarterScaled (picture.getHeight(), scale)));
}

// The offset is in design units and is scaled inside the lambda, so the same row setting fits each
// column.
SheetGrid::Maker mainWindowToggle (juce::String text, bool on, float offsetDesign)
{
    // Captures by value because the Maker runs after this function has returned, once per scale;
    // references to the parameters would dangle by then.
    return [=] (float scale)
    {
        auto button = std::make_unique<Widgets::ToggleButton>();
        button->setButtonText (text);
        button->onColour = juce::Colours::white;
        button->offColour = juce::Colour (0xff8e8e8e);
        button->justification = juce::Justification::centredTop;
        button->setScale (scale);
        button->textOffset = (float) R (offsetDesign, scale);
        // Sets the look only: without a notification no listener is told of a change, and none is
        // needed for a still picture.
        button->setToggleState (on, juce::dontSendNotification);
        button->setSize (R (110, scale), R (40, scale));
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

SheetGrid::Maker settingsSwitch (bool on, bool forceOff)
{
    return [=] (float scale)
    {
        auto button = std::make_unique<Widgets::ToggleButton>();
        button->setButtonText ("Show Tooltips");
        button->onColour = juce::Colours::white;
        button->offColour = juce::Colour (0xff909090);
        button->showOnOffText = true;
        // Independent of the toggle state, so a row can combine a switch that is on with the
        // forced off colour.
        button->forceOffColour = forceOff;
        button->setScale (scale);
        button->setToggleState (on, juce::dontSendNotification);
        button->setSize (R (200, scale), R (24, scale));
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

SheetGrid::Maker closeButton()
{
    return [] (float scale)
    {
        auto button = std::make_unique<PaddedImageButton>();
        button->useCloseIcon();
        button->padding = R (15, scale);
        // Built from the already scaled padding instead of scaling 45 separately, so the button
        // stays exactly three paddings wide and high whatever the rounding did.
        button->setSize (3 * button->padding, 3 * button->padding);
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

// The unselected picture must sit in the slot right after the selected one: passing 53 for B uses
// 53 when on and 54 when off. The text is captured as a pointer, so it has to outlive the Maker;
// the callers pass string literals.
SheetGrid::Maker softSatButton (const char* text, int selectedSlot, bool on, bool disengaged)
{
    return [=] (float scale)
    {
        auto button = std::make_unique<SoftSatModeButton> (text);
        button->onImage = slot (selectedSlot);
        button->offImage = slot (selectedSlot + 1);
        button->disengaged = disengaged;
        button->setScale (scale);
        button->setToggleState (on, juce::dontSendNotification);
        // Measured from the selected picture in both states, so the on and off rows of a letter
        // have cells of equal size.
        sizeToPicture (*button, button->onImage, scale);
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

// Leaves both pictures unset to show the button's text form. With no picture to measure, the size
// is a fixed 20 by 20 design units.
SheetGrid::Maker softSatTextButton (const char* text)
{
    return [=] (float scale)
    {
        auto button = std::make_unique<SoftSatModeButton> (text);
        button->setScale (scale);
        button->setSize (R (20, scale), R (20, scale));
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

SheetGrid::Maker presetArrow (const char* text, int arrowSlot, bool withPicture)
{
    return [=] (float scale)
    {
        auto button = std::make_unique<PresetNavButton> (text);
        // Without a picture the image and its draw size keep their defaults, and the slot argument
        // has no effect.
        if (withPicture)
        {
            button->image = slot (arrowSlot);
            // The width follows the arrow's own picture, but the height comes from slot 3 for both
            // arrows, so previous and next are given the same draw height. The quarter is taken in
            // floating point and only then scaled, which avoids rounding twice.
            button->imageDrawSize = { R ((float) slot (arrowSlot).getWidth() * 0.25f, scale),
                                      R ((float) slot (3).getHeight() * 0.25f, scale) };
        }
        button->setScale (scale);
        button->setSize (R (20, scale), R (20, scale));
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

SheetGrid::Maker oneToOne (bool on)
{
    return [=] (float scale)
    {
        auto button = std::make_unique<OneToOneToggleButton>();
        button->setButtonText ("1:1");
        button->onColour = juce::Colours::white;
        button->offColour = juce::Colour (0xff8e8e8e);
        button->textOffset = (float) R (20, scale);
        button->scale = scale;
        // The scale is assigned as a plain field here, unlike the helpers that call setScale, so
        // the fonts are updated by hand once it is set.
        button->updateFonts();
        button->setToggleState (on, juce::dontSendNotification);
        button->setSize (R (30, scale), R (40, scale));
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}

// Builds one icon button of the given type. What the two slots mean depends on that type: a single
// icon with the second slot ignored, on then off for the tooltips button, and off then on for the
// remaining type. Swapping the arguments of a row would therefore show the wrong state.
template <typename Button>
SheetGrid::Maker iconButton (int firstSlot, int secondSlot, bool on)
{
    return [=] (float scale)
    {
        auto button = std::make_unique<Button>();
        // The branches not taken are discarded at compile time, so a button type needs only the
        // members that its own branch names. A new type falls into the last branch unless it is
        // added to a condition.
        if constexpr (std::is_same_v<Button, SettingsIconButton> || std::is_same_v<Button, UnitColorSwitchIconButton>)
            button->icon = slot (firstSlot);
        else if constexpr (std::is_same_v<Button, TooltipsToggleButton>)
        {
            button->onIcon = slot (firstSlot);
            button->offIcon = slot (secondSlot);
        }
        else
        {
            button->offIcon = slot (firstSlot);
            button->onIcon = slot (secondSlot);
        }
        button->iconScale = scale;
        button->setToggleState (on, juce::dontSendNotification);
        // Both states are sized from the first slot, so the on and off rows match even if the
        // second picture has other dimensions.
        sizeToPicture (*button, slot (firstSlot), scale);
        return std::unique_ptr<juce::Component> (std::move (button));
    };
}
} // namespace

// The macro argument is also the sheet's name: toggle_buttons is what the command line accepts and
// the picture is written as toggle_buttons.png.
SCREENSHOT_SHEET (toggle_buttons)
{
    SheetGrid grid ("Toggle and padded image buttons");
    grid.addRow ("MATCH GAIN on", mainWindowToggle ("MATCH GAIN", true, 20));
    grid.addRow ("MATCH GAIN off", mainWindowToggle ("MATCH GAIN", false, 20));
    grid.addRow ("TRUE PEAK AWARE on", mainWindowToggle ("TRUE PEAK AWARE", true, 0));
    grid.addRow ("TRUE PEAK AWARE off", mainWindowToggle ("TRUE PEAK AWARE", false, 0));
    grid.addRow ("settings switch on", settingsSwitch (true, false));
    grid.addRow ("settings switch off", settingsSwitch (false, false));
    grid.addRow ("settings switch on, forced off colour", settingsSwitch (true, true));
    grid.addRow ("close button (padded image)", closeButton());
    return grid.render();
}

SCREENSHOT_SHEET (text_and_arrow_buttons)
{
    SheetGrid grid ("Text and arrow buttons");
    grid.addRow ("A selected", softSatButton ("A", 51, true, false));
    grid.addRow ("A unselected", softSatButton ("A", 51, false, false));
    // Same pictures and toggle state as the selected row, so any difference between the two comes
    // from the disengaged flag.
    grid.addRow ("A on, disengaged", softSatButton ("A", 51, true, true));
    grid.addRow ("B selected", softSatButton ("B", 53, true, false));
    grid.addRow ("B unselected", softSatButton ("B", 53, false, false));
    grid.addRow ("C selected", softSatButton ("C", 55, true, false));
    grid.addRow ("C unselected", softSatButton ("C", 55, false, false));
    grid.addRow ("type button without picture", softSatTextButton ("<"));
    grid.addRow ("previous preset", presetArrow ("<", 3, true));
    grid.addRow ("next preset", presetArrow (">", 4, true));
    // Slot 4 is passed only to fill the parameter; the false flag means it is never read.
    grid.addRow ("preset arrow without picture", presetArrow (">", 4, false));
    grid.addRow ("1:1 on", oneToOne (true));
    grid.addRow ("1:1 off", oneToOne (false));
    return grid.render();
}

SCREENSHOT_SHEET (icon_buttons)
{
    SheetGrid grid ("Icon buttons");
    // A single-icon type reads only the first slot, so the same number is given twice.
    grid.addRow ("settings", iconButton<SettingsIconButton> (13, 13, false));
    grid.addRow ("tooltips on", iconButton<TooltipsToggleButton> (15, 16, true));
    grid.addRow ("tooltips off", iconButton<TooltipsToggleButton> (15, 16, false));
    grid.addRow ("preset menu", iconButton<UnitColorSwitchIconButton> (20, 20, false));
    // Slot 18 is the off icon and 19 the on icon, the reverse of the tooltips rows, where the
    // first slot is the on icon.
    grid.addRow ("bypass off", iconButton<BypassIconButton> (18, 19, false));
    grid.addRow ("bypass on", iconButton<BypassIconButton> (18, 19, true));
    return grid.render();
}
