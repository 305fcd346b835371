/*
 * Checks the hover protocol shared by seven button classes: entering reports true, the tooltip key
 * and code 1; leaving reports false, the same key and code 2. A table of factories builds each
 * class behind one signature, so both tests loop over it and name the class that failed. Mouse
 * events are handed straight to the component, so no window is needed.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "support/MouseEventBuilder.h"
#include "widgets/BypassIconButton.h"
#include "widgets/OneToOneToggleButton.h"
#include "widgets/SettingsIconButton.h"
#include "widgets/SoftSatModeButton.h"
#include "widgets/ToggleButton.h"
#include "widgets/TooltipsToggleButton.h"
#include "widgets/UnitColorSwitchIconButton.h"

namespace
{
using Report = std::tuple<bool, juce::String, int>;

// A hoverable button and the two members of the hover protocol it holds.
struct Hoverable
{
    const char* name;
    std::function<std::unique_ptr<juce::Component> (HoverCallback, juce::String)> make;
};

// The concrete type is needed only inside the lambda, to set onHover and tooltipKey before the
// button is handed out as a plain Component. The lambda captures nothing, so the table row depends
// on no local of this function.
template <typename Button>
Hoverable hoverable (const char* name)
{
    return { name, [] (HoverCallback onHover, juce::String key)
             {
                 auto button = std::make_unique<Button>();
                 button->onHover = std::move (onHover);
                 button->tooltipKey = std::move (key);
                 button->setSize (20, 20);
                 return std::unique_ptr<juce::Component> (std::move (button));
             } };
}

// Supplies the constructor argument, because hoverable() creates its buttons with none.
struct NamedSoftSatModeButton : SoftSatModeButton
{
    NamedSoftSatModeButton() : SoftSatModeButton ("A") {}
};

const Hoverable hoverables[] = {
    hoverable<Widgets::ToggleButton> ("ToggleButton"),
    hoverable<NamedSoftSatModeButton> ("SoftSatModeButton"),
    hoverable<OneToOneToggleButton> ("OneToOneToggleButton"),
    hoverable<SettingsIconButton> ("SettingsIconButton"),
    hoverable<BypassIconButton> ("BypassIconButton"),
    hoverable<TooltipsToggleButton> ("TooltipsToggleButton"),
    hoverable<UnitColorSwitchIconButton> ("UnitColorSwitchIconButton"),
};

void enterAndLeave (juce::Component& component)
{
    component.mouseEnter (MouseEventBuilder (component).at (5, 5).build());
    // x = 25 lies outside the 20 px width, as for a pointer that has left.
    component.mouseExit (MouseEventBuilder (component).at (25, 5).build());
}
} // namespace

TEST (ButtonHover, EveryHoverableClassReportsEnterAndExitWithItsKey)
{
    // An empty key must still be reported; it does not silence the callback.
    for (const auto* key : { "bypass", "" })
        for (const auto& kind : hoverables)
        {
            std::vector<Report> reports;
            const auto button = kind.make ([&] (bool entered, const juce::String& k, int code)
                                           { reports.emplace_back (entered, k, code); },
                                           key);
            enterAndLeave (*button);
            EXPECT_EQ (reports, (std::vector<Report> { { true, key, 1 }, { false, key, 2 } }))
                << kind.name << " with key \"" << key << "\"";
        }
}

TEST (ButtonHover, AnEmptyCallbackReportsNothingAndTheButtonStillWorks)
{
    for (const auto& kind : hoverables)
    {
        // Calling an empty std::function throws, so the button has to test onHover before using
        // it.
        const auto component = kind.make ({}, "bypass");
        enterAndLeave (*component);
        auto& button = dynamic_cast<juce::Button&> (*component);
        const auto before = button.getToggleState();
        // triggerClick() only posts a message; the click itself happens in the dispatch loop
        // below.
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // Some classes toggle on a click and others do not, so the expected state depends on the
        // button's own setting.
        EXPECT_EQ (button.getToggleState(), button.getClickingTogglesState() ? ! before : before) << kind.name;
    }
}
