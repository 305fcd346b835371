/*
 * Drives one run of the Standalone and reads back what it saved. start() launches the process,
 * looks for a window belonging to that process id, then polls until the window is at least as
 * large as the editor. The bounds from that last poll stay in windowBounds, and at() maps design
 * points through them, so start() has to succeed first. savedParameters() needs no running
 * process, only the settings file.
 */
#include "host/StandaloneRun.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr int editorWidth = 810;
constexpr int editorHeight = 670;

// The framework's own accessor is protected; the saved state is a block it wrote.
struct StateReader : juce::AudioProcessor
{
    // Static, so the abstract processor class never has to be instantiated to reach the inherited
    // accessor.
    static std::unique_ptr<juce::XmlElement> read (const juce::MemoryBlock& block)
    {
        return getXmlFromBinary (block.getData(), (int) block.getSize());
    }
};
} // namespace

bool StandaloneRun::start (juce::String& error)
{
    if (! app.start ({ BRISOLT_STANDALONE_PROGRAM }))
    {
        error = "the Standalone cannot be started";
        return false;
    }
    if (! window.find ("^Brisolt$", app.processId(), startTimeoutMs))
    {
        error = "no window of the Standalone is visible: " + app.errorOutput();
        return false;
    }
    // The framework sizes its window to the editor once the editor is in it.
    if (! pollUntil ([this] {
            windowBounds = window.bounds();
            return windowBounds.getWidth() >= editorWidth && windowBounds.getHeight() >= editorHeight;
        }, startTimeoutMs))
    {
        error = "the Standalone's window stays smaller than its editor: " + windowBounds.toString();
        return false;
    }
    return true;
}

int StandaloneRun::close()
{
    window.activate();
    window.pressKey ("alt+F4");
    return app.waitForExit (startTimeoutMs);
}

juce::Point<int> StandaloneRun::at (float designX, float designY) const
{
    // Assumes the bottom border is as thick as each side border. An 818 x 700 window gives left =
    // 4 and top = 700 - 670 - 4 = 26, so design point (10, 20) lands on (14, 46).
    const int left = (windowBounds.getWidth() - editorWidth) / 2;
    const int top = windowBounds.getHeight() - editorHeight - left;
    return { left + juce::roundToInt (designX), top + juce::roundToInt (designY) };
}

juce::StringPairArray StandaloneRun::savedParameters (const juce::File& configFolder)
{
    juce::StringPairArray parameters;
    const auto settings = juce::parseXML (configFolder.getChildFile ("Brisolt.settings"));
    if (settings == nullptr)
        return parameters;
    juce::MemoryBlock state;
    // Without such a value the block stays empty, no XML comes out of it and the result is an
    // empty array.
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (value->getStringAttribute ("val"));
    if (const auto xml = StateReader::read (state))
        for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
            parameters.set (parameter->getStringAttribute ("id"), parameter->getStringAttribute ("value"));
    return parameters;
}
