// Writes one PNG per widget family: every state at UI scales 0.6, 1.0 and 2.0.
// Usage: BrisoltScreenshots <directory> [sheet ...]   (no sheet named: all of them)
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

#include "ScreenshotSheets.h"

namespace
{
bool write (const juce::Image& image, const juce::File& file)
{
    // A JUCE FileOutputStream opens an existing file at its end, so without the delete a second
    // run would append the new PNG after the old bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: BrisoltScreenshots <directory> [sheet ...]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute path as it is.
    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! directory.createDirectory())
    {
        std::cerr << "cannot create " << directory.getFullPathName() << "\n";
        return 1;
    }

    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    // Starts as every requested name and loses each one that matches a sheet, so what is left
    // after the loop named no sheet. removeString drops all copies, so a name given twice is not
    // reported.
    auto unknown = wanted;
    int failures = 0;
    for (const auto& sheet : ScreenshotSheets::all())
    {
        if (! wanted.isEmpty() && ! wanted.contains (sheet.name))
            continue;
        unknown.removeString (sheet.name);
        const auto file = directory.getChildFile (sheet.name + ".png");
        if (write (sheet.draw(), file))
            std::cout << file.getFullPathName() << "\n";
        else
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            // A failed sheet is counted and the loop goes on, so one bad file does not stop the
            // rest; the exit code still becomes 1.
            ++failures;
        }
    }
    for (const auto& name : unknown)
    {
        std::cerr << "no sheet named " << name << "\n";
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
