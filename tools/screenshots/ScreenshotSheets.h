#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SharedGuiImages;

// The sheets the screenshot program writes, one PNG per widget family. A sheet is a function in a
// file of its own under sheets/, registered by the macro below:
//
//   SCREENSHOT_SHEET (buttons)
//   {
//       SheetGrid grid ("Buttons");
//       grid.addRow ("ToggleButton on", [] (float scale) { ...; return component; });
//       return grid.render();
//   }
namespace ScreenshotSheets
{
using DrawFunction = juce::Image (*)();

struct Sheet
{
    juce::String name;
    DrawFunction draw;
};

bool add (const char* name, DrawFunction draw);
std::vector<Sheet> all(); // sorted by name

// The processor's image cache, for the sheets' widgets.
SharedGuiImages& images();
} // namespace ScreenshotSheets

#define SCREENSHOT_SHEET(name)                                                                        \
    static juce::Image drawScreenshotSheet_##name();                                                   \
    static const bool screenshotSheetRegistered_##name = ScreenshotSheets::add (#name, drawScreenshotSheet_##name); \
    static juce::Image drawScreenshotSheet_##name()

// Rows of widget states by columns of UI scale (0.6, 1.0, 2.0), each cell the widget as it paints
// itself on the window's dark colour, with a title and row labels.
class SheetGrid
{
public:
    // Makes the widget in the row's state at a scale, already sized; it may own whatever it needs.
    using Maker = std::function<std::unique_ptr<juce::Component> (float scale)>;

    static constexpr float scales[] = { 0.6f, 1.0f, 2.0f };

    explicit SheetGrid (juce::String title);

    void addRow (juce::String label, Maker make);
    juce::Image render() const;

    static juce::Colour windowColour() { return juce::Colour (0xff1e1e1e); }

private:
    struct Row
    {
        juce::String label;
        std::vector<juce::Image> cells; // one per scale
    };

    juce::String title;
    std::vector<Row> rows;
};
