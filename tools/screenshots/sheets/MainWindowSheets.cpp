#include "ScreenshotSheets.h"

#include <cstdlib>

#include "editor/PluginEditor.h"
#include "presets/PresetWindow.h"
#include "processor/PluginProcessor.h"
#include "support/TestWindow.h"
#include "widgets/WidgetConventions.h"

// The main window as a person sees it: a real window on the X display the script starts, put
// into each state by pointer events at the window's own points (its 100 % rectangles scaled),
// and grabbed from the X server by ffmpeg's x11grab, pop-up menus and the preset window included.
// One sheet per scale: a row per state, the two colour themes side by side.

namespace
{
using Editor = VorlaneAudioProcessorEditor;

struct Step
{
    const char* label;
    std::function<void (TestWindow&, VorlaneAudioProcessorEditor&)> act;
};

juce::Point<float> scaled (float x, float y, float scale) { return { x * scale, y * scale }; }

// A click, then the pointer rests where no control or hover area lies, so the picture shows the
// click's result without the clicked control's tooltip.
void click (TestWindow& window, juce::Point<float> at, float scale)
{
    window.click (at);
    TestWindow::dispatchMessages (200);
    window.move ({ 60.0f * scale, 600.0f * scale });
}

const std::vector<Step>& steps()
{
    static const std::vector<Step> all {
        { "as opened", nullptr },
        { "bypassed (bypass icon clicked)", [] (TestWindow& w, Editor& e) { click (w, scaled (754, 13, e.scale), e.scale); } },
        { "a tooltip (pointer on the input fader)",
          [] (TestWindow& w, Editor& e)
          {
              auto& handle = e.mainComponent.inputFader.handle;
              w.move (e.getLocalPoint (&handle, handle.getLocalBounds().getCentre()).toFloat());
          } },
        { "settings panel (settings icon clicked)", [] (TestWindow& w, Editor& e) { click (w, scaled (772, 13, e.scale), e.scale); } },
        { "version pop-up (version clicked)", [] (TestWindow& w, Editor& e) { click (w, scaled (790, 662, e.scale), e.scale); } },
        { "size chooser's menu", [] (TestWindow& w, Editor& e) { click (w, scaled (682, 12, e.scale), e.scale); } },
        { "preset window (preset icon clicked)", [] (TestWindow& w, Editor& e) { click (w, scaled (793, 12, e.scale), e.scale); } },
    };
    return all;
}

juce::String display()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr ? juce::String (name) : juce::String();
}

// The screen's pixels in the area, as the X server holds them.
juce::Image grabScreen (juce::Rectangle<int> area)
{
    juce::TemporaryFile png (".png");
    juce::ChildProcess ffmpeg;
    const juce::StringArray command { "ffmpeg", "-loglevel", "error", "-nostdin", "-f", "x11grab", "-draw_mouse", "0",
                                      "-video_size", juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()),
                                      "-i", display() + "+" + juce::String (area.getX()) + "," + juce::String (area.getY()),
                                      "-frames:v", "1", "-y", png.getFile().getFullPathName() };
    if (! ffmpeg.start (command, 0) || ! ffmpeg.waitForProcessToFinish (30000) || ffmpeg.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (png.getFile());
}

// The window's area with every other window of ours that shows (the preset window), within the screen.
juce::Rectangle<int> areaToGrab (juce::Component& window)
{
    auto area = window.getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* other = dynamic_cast<PresetWindow*> (desktop.getComponent (i)); other != nullptr && other->isShowing())
            area = area.getUnion (other->getScreenBounds());
    if (const auto* screen = desktop.getDisplays().getPrimaryDisplay())
        area = area.getIntersection (screen->totalArea);
    return area;
}

juce::Image shoot (float scale, bool alternateTheme, const Step& step)
{
    VorlaneAudioProcessor processor;
    processor.editorScale = scale;
    processor.apvts.state.setProperty ("unitBaseAltActive", alternateTheme, nullptr);
    processor.sharedImages->decodeAhead (alternateTheme);
    processor.ensureThemeAssetsLoaded (alternateTheme);

    std::unique_ptr<VorlaneAudioProcessorEditor> editor (
        dynamic_cast<VorlaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return {};
    juce::Image picture;
    {
        TestWindow window (*editor, editor->getLocalBounds(), editor->getWidth(), editor->getHeight());
        TestWindow::dispatchMessages (300);
        if (step.act != nullptr)
            step.act (window, *editor);
        // Long enough for a tooltip, a menu or a window to show and the refresh to catch up.
        TestWindow::dispatchMessages (700);
        picture = grabScreen (areaToGrab (window.window()));
        juce::PopupMenu::dismissAllActiveMenus();
        TestWindow::dispatchMessages (100);
    }
    return picture;
}

juce::Image drawSheet (float scale)
{
    if (display().isEmpty() || display() == ":none")
    {
        std::cerr << "the main window sheets need an X display (scripts/screenshots starts one)\n";
        return {};
    }
    constexpr int margin = 16, labelHeight = 24, titleHeight = 40;
    std::vector<std::array<juce::Image, 2>> cells;
    int width = margin, height = margin + titleHeight;
    for (const auto& step : steps())
    {
        cells.push_back ({ shoot (scale, false, step), shoot (scale, true, step) });
        int rowWidth = margin, rowHeight = 0;
        for (const auto& cell : cells.back())
        {
            rowWidth += cell.getWidth() + margin;
            rowHeight = juce::jmax (rowHeight, cell.getHeight());
        }
        width = juce::jmax (width, rowWidth);
        height += labelHeight + rowHeight + margin;
    }

    juce::Image sheet (juce::Image::RGB, juce::jmax (width, 640), height, true);
    juce::Graphics g (sheet);
    g.fillAll (SheetGrid::windowColour());
    g.setColour (juce::Colours::white);
    g.setFont (Widgets::makeFont (EmbeddedFonts::Face::interTightSemiBold, 18.0f));
    g.drawText ("Main window at " + juce::String (juce::roundToInt (scale * 100.0f)) + " % (default theme | alternate theme)",
                margin, margin, sheet.getWidth() - 2 * margin, titleHeight - 8, juce::Justification::topLeft);
    g.setFont (Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, 12.0f));
    int y = margin + titleHeight;
    for (size_t row = 0; row < cells.size(); ++row)
    {
        g.setColour (juce::Colour (0xffe6e6e6));
        g.drawText (steps()[row].label, margin, y, sheet.getWidth() - 2 * margin, labelHeight - 4,
                    juce::Justification::bottomLeft);
        y += labelHeight;
        int x = margin, rowHeight = 0;
        for (const auto& cell : cells[row])
        {
            if (cell.isValid())
                g.drawImageAt (cell, x, y);
            else
                g.drawText ("(not grabbed)", x, y, 200, 20, juce::Justification::topLeft);
            x += cell.getWidth() + margin;
            rowHeight = juce::jmax (rowHeight, cell.getHeight());
        }
        y += rowHeight + margin;
    }
    return sheet;
}
} // namespace

SCREENSHOT_SHEET (mainWindow060) { return drawSheet (0.6f); }
SCREENSHOT_SHEET (mainWindow100) { return drawSheet (1.0f); }
SCREENSHOT_SHEET (mainWindow120) { return drawSheet (1.2f); }
SCREENSHOT_SHEET (mainWindow200) { return drawSheet (2.0f); }
