/*
 * Checks how four icon buttons place their picture and react to clicks. makeIconButton hides their
 * different fields behind one call and returns a plain juce::Button, so the drawing and click
 * tests can run over all of them. The drawing test renders each button with a margin around it and
 * compares the inked area with a rectangle worked out by hand. The click test relies on the
 * message loop to deliver each click, and the last test asks one button's hit test directly.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "widgets/BypassIconButton.h"
#include "widgets/SettingsIconButton.h"
#include "widgets/TooltipsToggleButton.h"
#include "widgets/UnitColorSwitchIconButton.h"

namespace
{
// Room around the button in the rendered image, so that an icon larger than its button still shows
// in full; two cases start at -1.
constexpr int margin = 8;
const juce::Colour onPicture { 0xffff0000 };
const juce::Colour offPicture { 0xff0000ff };

enum class IconClass
{
    settings,
    tooltips,
    presetMenu,
    bypass
};

const char* nameOf (IconClass kind)
{
    switch (kind)
    {
        case IconClass::settings: return "settings";
        case IconClass::tooltips: return "tooltips";
        case IconClass::presetMenu: return "preset menu";
        case IconClass::bypass: return "bypass";
    }
    return "?";
}

// Both pictures of a class get the same size; each its own solid colour.
std::unique_ptr<juce::Button> makeIconButton (IconClass kind, juce::Image on, juce::Image off, float iconScale)
{
    switch (kind)
    {
        case IconClass::settings:
        {
            auto button = std::make_unique<SettingsIconButton>();
            // This class has a single picture: off is dropped, so both toggle states are expected
            // to draw the on picture.
            button->icon = on;
            button->iconScale = iconScale;
            return button;
        }
        case IconClass::tooltips:
        {
            auto button = std::make_unique<TooltipsToggleButton>();
            button->onIcon = on;
            button->offIcon = off;
            button->iconScale = iconScale;
            return button;
        }
        case IconClass::presetMenu:
        {
            auto button = std::make_unique<UnitColorSwitchIconButton>();
            button->icon = on;
            button->iconScale = iconScale;
            return button;
        }
        case IconClass::bypass:
        {
            auto button = std::make_unique<BypassIconButton>();
            button->onIcon = on;
            button->offIcon = off;
            button->iconScale = iconScale;
            return button;
        }
    }
    return nullptr;
}

struct IconCase
{
    IconClass kind;
    bool toggledOn;
    int imageWidth, imageHeight; // 0: no image
    float iconScale;
    int buttonWidth, buttonHeight;
    juce::Rectangle<int> drawn; // in button coordinates; empty: nothing drawn
    juce::Colour colour;        // of the picture drawn
};

void PrintTo (const IconCase& row, std::ostream* out)
{
    *out << nameOf (row.kind) << (row.toggledOn ? " on, " : " off, ") << row.imageWidth << " x " << row.imageHeight
         << " at " << row.iconScale << " in " << row.buttonWidth << " x " << row.buttonHeight;
}
} // namespace

class IconDrawing : public ::testing::TestWithParam<IconCase> {};

TEST_P (IconDrawing, CoversExactlyTheCentredQuarterSizedRectangle)
{
    const auto& row = GetParam();
    const auto picture = [&] (juce::Colour colour)
    {
        // A width of 0 stands for a missing picture, passed on as a null image.
        return row.imageWidth > 0 ? UiSnapshot::solidImage (row.imageWidth, row.imageHeight, colour) : juce::Image();
    };
    auto button = makeIconButton (row.kind, picture (onPicture), picture (offPicture), row.iconScale);
    button->setToggleState (row.toggledOn, juce::dontSendNotification);
    button->setSize (row.buttonWidth, row.buttonHeight);

    const auto image = UiSnapshot::withMargin (*button, margin);
    if (row.drawn.isEmpty())
    {
        EXPECT_TRUE (UiSnapshot::isEmpty (image));
        return;
    }
    // Row rectangles are relative to the button, while the image starts 8 pixels further out, so a
    // rectangle at -1 is looked for at 7.
    const auto drawn = row.drawn.translated (margin, margin);
    EXPECT_EQ (UiSnapshot::alphaBounds (image), drawn);
    EXPECT_EQ (UiSnapshot::inkOf (image, drawn, row.colour), drawn.getWidth() * drawn.getHeight());
}

// Each side is the image side x 0.25 x scale, rounded with halves going to the even number: 46 at
// 1.0 gives 11.5, so 12, but 29 at 2.0 gives 14.5, so 14. The start is half the space left over:
// 47 x 48 at 2.0 gives 24 x 24, which leaves 6 in a button of 30, so 3. An image 2 pixels wide
// gives 0.5, which rounds to 0 and draws nothing.
INSTANTIATE_TEST_SUITE_P (
    IconButtons, IconDrawing,
    ::testing::Values (
        // 46 x 44 at 1.0: 11.5 rounds to 12, 11 stays; centring truncates 4.5 to 4.
        IconCase { IconClass::bypass, false, 46, 44, 1.0f, 20, 20, { 4, 4, 12, 11 }, offPicture },
        IconCase { IconClass::bypass, true, 46, 44, 1.0f, 20, 20, { 4, 4, 12, 11 }, onPicture },
        // An icon 3 px larger than its button starts at -1 (-1.5 truncated toward zero).
        IconCase { IconClass::bypass, true, 46, 44, 1.0f, 9, 8, { -1, -1, 12, 11 }, onPicture },
        IconCase { IconClass::tooltips, true, 29, 41, 1.0f, 7, 10, { 0, 0, 7, 10 }, onPicture },
        IconCase { IconClass::tooltips, false, 29, 41, 2.0f, 14, 20, { 0, 0, 14, 20 }, offPicture },
        IconCase { IconClass::settings, true, 47, 48, 2.0f, 30, 30, { 3, 3, 24, 24 }, onPicture },
        IconCase { IconClass::settings, false, 47, 48, 2.0f, 30, 30, { 3, 3, 24, 24 }, onPicture },
        IconCase { IconClass::presetMenu, false, 60, 35, 0.6f, 9, 5, { 0, 0, 9, 5 }, onPicture },
        IconCase { IconClass::presetMenu, false, 60, 35, 0.6f, 6, 6, { -1, 0, 9, 5 }, onPicture },
        // Nothing: a scale of 0, no image, a zero-sized button, a drawn side below one pixel.
        IconCase { IconClass::bypass, false, 46, 44, 0.0f, 20, 20, {}, {} },
        IconCase { IconClass::settings, false, 47, 48, -1.0f, 20, 20, {}, {} },
        IconCase { IconClass::tooltips, true, 0, 0, 1.0f, 20, 20, {}, {} },
        IconCase { IconClass::presetMenu, false, 60, 35, 1.0f, 0, 0, {}, {} },
        IconCase { IconClass::bypass, true, 46, 44, 1.0f, 20, 0, {}, {} },
        IconCase { IconClass::settings, false, 2, 48, 1.0f, 20, 20, {}, {} }));

TEST (IconButtonClicks, SettingsTooltipsAndBypassToggleBeforeTheListenerThePresetMenuNever)
{
    struct Row
    {
        IconClass kind;
        bool toggles;
    };
    for (const auto row : { Row { IconClass::settings, true }, Row { IconClass::tooltips, true },
                            Row { IconClass::bypass, true }, Row { IconClass::presetMenu, false } })
    {
        auto button = makeIconButton (row.kind, {}, {}, 1.0f);
        std::vector<bool> stateSeenByListener;
        // Records the state at the time of the callback, which shows whether the toggle came
        // first.
        button->onClick = [&] { stateSeenByListener.push_back (button->getToggleState()); };
        for (int click = 0; click < 2; ++click)
        {
            button->triggerClick();
            // triggerClick posts the click instead of running it at once, so the loop has to run
            // before the next one.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        const auto expected = row.toggles ? std::vector<bool> { true, false } : std::vector<bool> { false, false };
        EXPECT_EQ (stateSeenByListener, expected) << nameOf (row.kind);
    }
}

TEST (IconButtonHitTest, PresetMenuTakesTheWholeBoundsOnly)
{
    UnitColorSwitchIconButton button;
    button.setSize (10, 6);
    // The hitTest of juce::Component would now return false inside the bounds, so the hits below
    // come from the button's own test. The last pixel of 10 x 6 is (9, 5).
    button.setInterceptsMouseClicks (false, false);
    EXPECT_TRUE (button.hitTest (0, 0));
    EXPECT_TRUE (button.hitTest (9, 5));
    EXPECT_FALSE (button.hitTest (10, 5));
    EXPECT_FALSE (button.hitTest (9, 6));
    EXPECT_FALSE (button.hitTest (-1, 0));
}
