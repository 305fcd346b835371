/*
 * Sets up a temporary folder with two entries side by side: a stub bundle made of two Turtle
 * files, and a symbolic link to the built bundle. Callers get the path through the link, so the
 * parent folder of that path holds both. The folder is made on the first call, shared by later
 * calls and deleted when the process ends normally.
 */
#pragma once

#include <juce_core/juce_core.h>

// The built LV2 bundle, named through a folder that also holds an unrelated LV2 bundle whose
// plug-in URI sorts ahead of ours, as on a machine with other LV2 plug-ins installed.
class UnrelatedLv2Bundle
{
public:
    static juce::String besideBuiltBundle()
    {
        // Constructed once per process, so repeated calls return the same path and the folder
        // outlives each caller.
        static const UnrelatedLv2Bundle folder;
        return folder.link.getFullPathName();
    }

    // By default the deletion does not follow symbolic links: the link goes, the built bundle it
    // points to stays.
    ~UnrelatedLv2Bundle() { folder.deleteRecursively(); }

private:
    UnrelatedLv2Bundle()
    {
        folder.createDirectory();
        const auto unrelated = folder.getChildFile ("AaaBalance.lv2");
        unrelated.createDirectory();
        // The binary named here is never written, so this bundle can be listed but not loaded.
        unrelated.getChildFile ("manifest.ttl")
            .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "<http://aaa.example/plugins/balance>\n"
                              "    a lv2:Plugin ;\n"
                              "    lv2:binary <balance.so> ;\n"
                              "    rdfs:seeAlso <balance.ttl> .\n");
        unrelated.getChildFile ("balance.ttl")
            .replaceWithText ("@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "<http://aaa.example/plugins/balance>\n"
                              "    a lv2:Plugin ;\n"
                              "    doap:name \"Stereo Balance\" ;\n"
                              "    lv2:port [ a lv2:InputPort , lv2:ControlPort ; lv2:index 0 ;\n"
                              "               lv2:symbol \"balance\" ; lv2:name \"Balance\" ; lv2:default 0.0 ] .\n");
        juce::File (BRISOLT_LV2_BUNDLE).createSymbolicLink (link, true);
    }

    // Must stay declared before link, whose initializer uses it. This only picks an unused name;
    // the constructor body creates the directory.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("brisolt-lv2-path", {}, false);
    const juce::File link = folder.getChildFile ("Brisolt.lv2");
};
