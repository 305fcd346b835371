/*
 * Paints tooltip texts into their layers and measures the painted ink, at each size step the
 * editor offers. The main window's layer and that of a separately built settings panel go through
 * the same helper, which judges both the ink and the layer's place in its parent. A second test
 * pins when a layer keeps its laid-out bounds and when it grows.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "editor/settingsComponent.h"
#include "support/UiSnapshot.h"

namespace
{
// The null pointer ends the list for the StringArray built from it, so a new key goes before it.
const char* const settingsKeys[] = { "settingsShareUsageData", "settingsMaxOversamplingOffline",
                                     "settingsSlowDownLights", "settingsStopGlimmetAnimation",
                                     "settingsHideDriveLevel", nullptr };

// The text's ink, painted without clipping, and the layer it must stay in, both in the layer's
// coordinates; and whether the layer stays inside its window.
void expectEveryTextFits (TooltipManager& layer, const juce::StringArray& keys, const juce::String& where)
{
    // Ink that leaves the layer by up to 40 pixels still lands in the picture. Taking the margin
    // off again gives layer coordinates: ink starting at x = 38 in the picture is at -2 in the
    // layer and fails.
    constexpr int margin = 40;
    for (int k = 0; k < keys.size(); ++k)
    {
        layer.showTooltip (keys[k], 0);
        const auto ink = UiSnapshot::alphaBounds (UiSnapshot::withMargin (layer, margin)) - juce::Point<int> (margin, margin);
        EXPECT_FALSE (ink.isEmpty()) << where << " " << keys[k];
        EXPECT_TRUE (layer.getLocalBounds().contains (ink))
            << where << " " << keys[k] << ": ink " << ink.toString() << " in a layer of " << layer.getLocalBounds().toString();
        EXPECT_LE (layer.getBottom(), layer.getParentHeight()) << where << " " << keys[k];
        layer.hideAllToolTips();
        layer.hideAllToolTips();
    }
}
} // namespace

class TooltipFit : public ::testing::Test, public OpenedEditor
{
protected:
    // main() dereferences the editor pointer, which is null until open() has run.
    void SetUp() override { open(); }
};

TEST_F (TooltipFit, EveryTextStaysInItsLayerInsideTheWindowAtEveryScale)
{
    settingsComponent panel (*processor, nullptr);
    for (int step = 0; step < MainComponentOstrel::numSizeSteps; ++step)
    {
        // The step comes first: the label reads the scale and the panel copies the main
        // component's size after it.
        main().applyChosenSizeStep (step);
        const auto where = "at " + juce::String (editor->scale);
        expectEveryTextFits (main().tooltipManager, TooltipManager::getTipKeys(), "main window " + where);

        panel.setSize (main().getWidth(), main().getHeight());
        expectEveryTextFits (panel.tooltipManager, juce::StringArray (settingsKeys), "settings " + where);
    }
}

TEST_F (TooltipFit, AShortTextKeepsTheLayoutsLayerAndALongOneGrowsItDownwards)
{
    auto& layer = main().tooltipManager;
    main().applyChosenSizeStep (2);
    const auto laidOut = layer.getBounds();
    const auto area = layer.textArea;

    layer.showTooltip ("bypass", 0);
    EXPECT_EQ (layer.getBounds(), laidOut);
    EXPECT_EQ (layer.textArea, area);

    layer.showTooltip ("glimmet", 0);
    // Putting the old height back leaves only position and width to compare.
    EXPECT_EQ (layer.getBounds().withHeight (laidOut.getHeight()), laidOut) << "the same top, left and width";
    EXPECT_GT (layer.getHeight(), laidOut.getHeight());
    EXPECT_GT (layer.textArea.getHeight(), area.getHeight());
    EXPECT_EQ (layer.fontPointHeight, TooltipManager::fontPointSteps[0]) << "the window has room below";
}
