/*
 * Tests PresetNavigator directly on a processor, without an editor. The current preset is just a
 * name and a path in the processor's state. A step finds that preset in the ordered list, tries
 * the files from there in the chosen direction, wrapping at the ends, and returns the file it
 * loaded or nullopt. The label texts come from the same two properties. The last test gives it
 * paths that must not be opened or read to the end.
 */
#include <gtest/gtest.h>

#include "editor/PresetNavigator.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"
#include "processor/StateTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class PresetNavigation : public ::testing::Test
{
protected:
    // Each preset has a release of its own, so a test sees which one was loaded.
    juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& author = "Ann")
    {
        // Saved from a processor of its own, so writing a preset never alters the release that
        // expectLoaded() later reads from the processor under test.
        VorlaneAudioProcessor writer;
        setPlainValue (writer, "release", releaseFor (name));
        const auto file = folder.getChildFile (name + ".xml");
        EXPECT_TRUE (PresetManagerOstrel::savePresetAsXML (writer.apvts, file, author, name));
        return file;
    }

    // Gives 0.1 to 6.4 from the low six bits of the hash, for example 5.9 for "z", whose hash 122
    // leaves 58. Two names used in one test must differ in those bits, or a wrong load would go
    // unseen.
    static float releaseFor (const juce::String& name)
    {
        return (float) (name.hashCode() & 63) / 10.0f + 0.1f;
    }

    static juce::File writeBroken (const juce::File& folder, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".xml");
        file.replaceWithText ("not a preset");
        return file;
    }

    // Loads nothing. Without a path the property becomes empty, which makes the navigator look the
    // preset up by name.
    void makeCurrent (const juce::String& name, const juce::String& path = {})
    {
        processor.apvts.state.setProperty ("presetName", name, nullptr);
        processor.apvts.state.setProperty ("presetFullPath", path, nullptr);
    }

    juce::String currentName() const { return navigator.currentPresetName(); }

    // Checks the path as well as the name, since presets in different folders may share a name,
    // and the release to show that the parameters were loaded too.
    void expectLoaded (const juce::File& file)
    {
        EXPECT_EQ (currentName(), file.getFileNameWithoutExtension());
        EXPECT_EQ (processor.apvts.state["presetFullPath"].toString(), file.getFullPathName());
        EXPECT_NEAR (plainValueOf (processor, "release"), releaseFor (file.getFileNameWithoutExtension()), 1e-4f);
    }

    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    // Must stay below processor: members are initialised in the order of declaration, and this one
    // is built from it.
    PresetNavigator navigator { processor };
};
} // namespace

TEST_F (PresetNavigation, NextAndPreviousWalkEveryFolderInDisplayOrderAndWrap)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto b = environment.makeFactoryCategory ("B");
    // y is written before x, yet x comes first in the list, so the order does not follow creation.
    const auto y = writePreset (a, "y");
    const auto x = writePreset (a, "x");
    const auto z = writePreset (b, "z");

    EXPECT_EQ (PresetNavigator::getAllPresetsInOrder(), juce::Array<juce::File> ({ x, y, z }));

    makeCurrent ("y");
    EXPECT_EQ (navigator.navigateToNextPreset(), z);
    expectLoaded (z);
    EXPECT_EQ (navigator.navigateToNextPreset(), x);
    expectLoaded (x);
    EXPECT_EQ (navigator.navigateToPrevPreset(), z);
    expectLoaded (z);
    EXPECT_EQ (navigator.navigateToPrevPreset(), y);
}

TEST_F (PresetNavigation, AnUnlistedCurrentPresetStartsAtEitherEnd)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto first = writePreset (a, "first");
    const auto last = writePreset (a, "last");

    // A name that no file has gives no place to step from, so next begins at the first preset and
    // previous at the last.
    makeCurrent ("gone");
    EXPECT_EQ (navigator.navigateToNextPreset(), first);
    // Set again because the step before made "first" the current preset.
    makeCurrent ("gone");
    EXPECT_EQ (navigator.navigateToPrevPreset(), last);

    // Removing the properties differs from setting them empty: a state with no name shows "Fresh
    // Start", while an empty name shows nothing.
    processor.apvts.state.removeProperty ("presetName", nullptr);
    processor.apvts.state.removeProperty ("presetFullPath", nullptr);
    EXPECT_EQ (navigator.nameLabelText (true), "Fresh Start*");
    EXPECT_EQ (navigator.authorLabelText(), "");
    EXPECT_EQ (navigator.navigateToNextPreset(), first) << "no file named Fresh Start";
}

TEST_F (PresetNavigation, ThePathTellsEqualNamesApartAndNamesAreCaseSensitive)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto b = environment.makeFactoryCategory ("B");
    writePreset (a, "x");
    const auto aAfter = writePreset (a, "y");
    const auto secondX = writePreset (b, "x");
    const auto bAfter = writePreset (b, "z");
    const auto presets = PresetNavigator::getAllPresetsInOrder();

    // The list is x, y from A and then x, z from B. With the path the current index is 2 and next
    // gives z; with the name alone the first x is taken, index 0, and next gives y.
    makeCurrent ("x", secondX.getFullPathName());
    EXPECT_EQ (navigator.findCurrentPresetIndex (presets), presets.indexOf (secondX));
    EXPECT_EQ (navigator.navigateToNextPreset(), bAfter);
    makeCurrent ("x");
    EXPECT_EQ (navigator.navigateToNextPreset(), aAfter);

    const auto c = environment.makeFactoryCategory ("C");
    // The two file names differ only in case, so this needs a case-sensitive file system. On any
    // other, the second save would replace the first and the authors could not be told apart.
    writePreset (c, "Bright", "Upper");
    writePreset (c, "bright", "Lower");
    makeCurrent ("bright");
    EXPECT_EQ (navigator.authorLabelText(), "By Lower");
    makeCurrent ("Bright");
    EXPECT_EQ (navigator.authorLabelText(), "By Upper");
}

TEST_F (PresetNavigation, ABrokenFileIsPassedOverAndNeverBecomesCurrent)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto x = writePreset (a, "x");
    writeBroken (a, "y");
    const auto z = writePreset (a, "z");

    makeCurrent ("x", x.getFullPathName());
    EXPECT_EQ (navigator.navigateToNextPreset(), z);
    expectLoaded (z);
    // The load of z updated name and path, so the way back starts from z and has to cross y again.
    EXPECT_EQ (navigator.navigateToPrevPreset(), x) << "back over the broken file, not stuck on it";
    expectLoaded (x);
    EXPECT_EQ (navigator.navigateToNextPreset(), z);
}

TEST_F (PresetNavigation, WhenNoFileLoadsEachIsTriedOnceAndTheNameStays)
{
    const auto a = environment.makeFactoryCategory ("A");
    const auto y = writeBroken (a, "y");
    writeBroken (a, "z");
    // No file is named x, so stepping starts at the first entry. Both entries fail, and the search
    // has to end after one round instead of circling for ever.
    makeCurrent ("x");
    setPlainValue (processor, "release", 3.3f);

    EXPECT_EQ (navigator.navigateToNextPreset(), std::nullopt);
    EXPECT_EQ (currentName(), "x");
    EXPECT_NEAR (plainValueOf (processor, "release"), 3.3f, 1e-4f);

    // The one good file, reached only after the broken one.
    const auto good = writePreset (a, "zz");
    // The list is now y, z, zz and the current x is still unlisted, so two broken files are tried
    // before the good one. Their failures must not end the search.
    EXPECT_EQ (navigator.navigateToNextPreset(), good);
    EXPECT_NE (currentName(), y.getFileNameWithoutExtension());
}

TEST_F (PresetNavigation, NoPresetsMeansTheStepsDoNothing)
{
    makeCurrent ("x");
    EXPECT_EQ (navigator.navigateToNextPreset(), std::nullopt);
    EXPECT_EQ (navigator.navigateToPrevPreset(), std::nullopt);
    EXPECT_EQ (currentName(), "x");
}

TEST_F (PresetNavigation, TheAuthorComesFromThePresetFileOrIsEmpty)
{
    const auto user = environment.makeUserFolder();
    const auto mine = writePreset (user, "Mine", "Ann");
    writePreset (user, "Nobody's", "");

    makeCurrent ("Mine", mine.getFullPathName());
    EXPECT_EQ (navigator.authorLabelText(), "By Ann");
    EXPECT_EQ (navigator.nameLabelText (true), "Mine*");
    EXPECT_EQ (navigator.nameLabelText (false), "Mine");
    // The folder exists but is no preset file, so the path is dropped and the name finds Mine.xml
    // in the list.
    makeCurrent ("Mine", user.getFullPathName());
    EXPECT_EQ (navigator.authorLabelText(), "By Ann") << "a folder as the path: the name is looked up";
    makeCurrent ("Nobody's");
    EXPECT_EQ (navigator.authorLabelText(), "");
    // The path still points to a file whose author is Ann, yet "Fresh Start" and the empty name
    // show none. A usable path alone is not enough to give an author.
    makeCurrent ("Fresh Start", mine.getFullPathName());
    EXPECT_EQ (navigator.authorLabelText(), "");
    makeCurrent ("", mine.getFullPathName());
    EXPECT_EQ (navigator.nameLabelText (true), "");
    EXPECT_EQ (navigator.authorLabelText(), "");
}

namespace
{
// make() creates the object inside the environment it is given and returns its path. The static
// table therefore touches no files until the test runs a row.
struct HostilePath
{
    const char* name;
    std::function<juce::String (const PresetTestEnvironment&)> make;
};

// Reading a FIFO that nobody writes to blocks, so a navigator that opened it would hang rather
// than fail.
juce::String fifoIn (const juce::File& folder)
{
    const auto file = folder.getChildFile ("Hostile.xml");
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file.getFullPathName();
}

// truncate() sets the length without writing data, so a 50 MB file costs almost no time or disk
// space. It needs an existing file, hence create() first.
juce::String sparseFileIn (const juce::File& folder, off_t bytes)
{
    const auto file = folder.getChildFile ("Hostile.xml");
    file.create();
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), bytes), 0);
    return file.getFullPathName();
}

// The file does carry an author and lies in the home folder, not in a preset folder. An empty
// label thus shows that its location ruled it out.
juce::String presetOutsideTheRoots (const juce::File& home)
{
    const auto file = home.getChildFile ("Hostile.xml");
    file.replaceWithText ("<ostrelAPVTS Author=\"Mallory\"/>");
    return file.getFullPathName();
}

const HostilePath hostilePaths[] {
    { "a FIFO in the user folder", [] (const PresetTestEnvironment& e) { return fifoIn (e.makeUserFolder()); } },
    { "the zero device", [] (const PresetTestEnvironment&) { return juce::String ("/dev/zero"); } },
    { "a folder named like a preset",
      [] (const PresetTestEnvironment& e)
      {
          const auto folder = e.makeUserFolder().getChildFile ("Hostile.xml");
          folder.createDirectory();
          return folder.getFullPathName();
      } },
    { "a 50 MB file in the user folder",
      [] (const PresetTestEnvironment& e) { return sparseFileIn (e.makeUserFolder(), 50 * 1024 * 1024); } },
    { "a preset outside the preset folders", [] (const PresetTestEnvironment& e) { return presetOutsideTheRoots (e.homeFolder()); } },
};
} // namespace

TEST_F (PresetNavigation, NoPresetPathInADocumentHangsTheHeaderOrGivesAnAuthor)
{
    for (const auto& hostile : hostilePaths)
    {
        // Each row gets its own home, so an object left by one row cannot appear in the list of
        // the next. The spaces are taken out of the row's name to form the folder name.
        PresetTestEnvironment fresh ("home-" + juce::String (hostile.name).removeCharacters (" "));
        const auto path = hostile.make (fresh);
        // Taken from the path so that the two properties agree: "Hostile" for most rows and "zero"
        // for the device. A mismatch of the two then cannot be the reason for the empty author.
        const auto name = juce::File (path).getFileNameWithoutExtension();

        VorlaneAudioProcessor onTree;
        onTree.apvts.state.setProperty ("presetName", name, nullptr);
        onTree.apvts.state.setProperty ("presetFullPath", path, nullptr);
        EXPECT_EQ (PresetNavigator (onTree).authorLabelText(), "") << hostile.name << " set on the tree";

        // The same two values arrive a second way, through a restored state document, since a
        // session brings them in like this and not by setting properties.
        VorlaneAudioProcessor restored;
        juce::XmlElement root (restored.apvts.state.getType().toString());
        root.setAttribute ("presetName", name);
        root.setAttribute ("presetFullPath", path);
        restore (restored, stateBlock (root.toString (juce::XmlElement::TextFormat().singleLine())));
        EXPECT_EQ (PresetNavigator (restored).authorLabelText(), "") << hostile.name << " restored";

        // Written only after the author checks, so that until then the environment holds no
        // loadable preset.
        const auto good = writePreset (fresh.makeUserFolder(), "Good");
        PresetNavigator stepping (onTree);
        EXPECT_EQ (stepping.navigateToNextPreset(), good) << hostile.name;
        // Good is now current and the only file that loads. The step goes on past the unreadable
        // entry, if it is listed, wraps round and returns to Good.
        EXPECT_EQ (stepping.navigateToNextPreset(), good) << hostile.name << ": the hostile file is passed over";
    }
}
