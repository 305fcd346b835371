#pragma once

#include <juce_core/juce_core.h>

class VorlaneAudioProcessor;

// The unit's colour theme: the instance's own choice, saved with the host's document, and the
// default for instances whose document carries none. Message thread only.
class UnitTheme
{
public:
    UnitTheme() = delete;

    static bool readDefaultUnitBaseAltFromSettings (VorlaneAudioProcessor& processor);
    static bool isUnitBaseAltActive (VorlaneAudioProcessor& processor);

    // The logo click: flips the instance's theme, makes it the default, and loads its pictures.
    // Returns the new theme; the window restarts its repaint warm-up and repaints.
    static bool switchTheme (VorlaneAudioProcessor& processor);
};
