/*
 * Runs PresetFileActions against real files in temporary folders and checks its returned outcome
 * together with the bytes and names on disk, the processor's state properties and the settings on
 * disk. Saving and renaming take two steps: a choose call judges the typed text and answers
 * refuse, askToReplace or proceed with a target file, and a second call writes to that target. The
 * save, rename and delete tables build a new ActionsFixture per row, so no row sees another's
 * files or state. Two tests change limits or identity for their whole process, so they are
 * DISABLED_ and an enabled partner test starts each by name in a child process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "presets/PresetAuthorAttribute.h"
#include "presets/PresetFileActions.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"
#include "services/SettingsStore.h"
#include "services/StandInBrowser.h"

namespace
{
using Next = PresetFileActions::Target::Next;

std::ostream& operator<< (std::ostream& out, Next next)
{
    return out << (next == Next::refuse ? "refuse" : next == Next::askToReplace ? "askToReplace" : "proceed");
}

// Both values go into the XML unescaped, so callers must pass text without markup characters. The
// layout is fixed, which lets a renamed file be compared byte for byte with a second call that
// differs only in the author.
juce::String handMadePreset (const juce::String& author, const juce::String& release)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ostrelAPVTS Author=\"" + author + "\">\n"
           + "  <PARAM id=\"release\" value=\"" + release + "\"/>\n</ostrelAPVTS>\n";
}

// Hidden files are not filtered out, so a temporary file left behind by a save or rename would
// show up here and fail the comparison. The sort is case-sensitive, and expected lists must be
// written in that order, capitals before small letters.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// Every path below the folder with the size of each file, for "nothing else changed".
juce::StringArray treeOf (const juce::File& folder, const juce::File& skipped)
{
    juce::StringArray entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (! entry.getFile().isAChildOf (skipped) && entry.getFile() != skipped)
            entries.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.getFileSize()));
    entries.sort (false);
    return entries;
}
} // namespace

// This and PrintTo stand outside the unnamed namespace because std::optional's comparison and
// GoogleTest's printer find them by argument-dependent lookup, which ignores the implicit
// using-directive of an unnamed namespace.
static bool operator== (const PresetMessage& a, const PresetMessage& b)
{
    return a.title == b.title && a.text == b.text;
}

// GoogleTest calls this when a comparison fails, so the log shows the title and text instead of
// raw bytes.
static void PrintTo (const PresetMessage& message, std::ostream* out)
{
    *out << '"' << message.title << "\": \"" << message.text << '"';
}

namespace
{
// One processor in temporary folders, opted in, with a last author and a current preset to compare against.
struct ActionsFixture
{
    // Sets values that no test passes to an action, so an unwanted write to the name, path, author
    // or setting is seen as a change from "Before", "/elsewhere/Before.xml", "Before Author" or
    // "Bo".
    ActionsFixture()
    {
        processor.analytics.optUserIn (true);
        rememberedAuthor ("Bo");
        state().setProperty ("presetName", "Before", nullptr);
        state().setProperty ("presetFullPath", "/elsewhere/Before.xml", nullptr);
        state().setProperty ("Author", "Before Author", nullptr);
        // Differs from the 3.0, 4.0 and 5.0 used in the preset files, so a value taken from a file
        // cannot be mistaken for the starting one.
        setPlainValue (processor, "release", 7.25f);
    }

    juce::ValueTree& state() { return processor.apvts.state; }
    juce::String property (const char* name) { return state().getProperty (name).toString(); }

    // The ASSERT macros return from the enclosing function and therefore need one that returns
    // void. They cannot stand in the constructor itself, and a failure here ends only this helper,
    // not the test.
    void rememberedAuthor (const juce::String& author)
    {
        auto* settings = processor.analytics.getSettings();
        ASSERT_NE (settings, nullptr);
        settings->setValue (SettingsKeys::presetLastAuthor, author);
        // Saved at once, because savedSetting reads the disk and must find this author as the
        // starting value.
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    // Read from the disk, so a value still waiting for the store's timer does not count.
    juce::String savedSetting (const juce::String& key) const
    {
        // The settings document holds one child element per entry, with the key in "name" and the
        // value in "val". A file that is absent or unreadable and a key that is not there both
        // give an empty string.
        if (auto document = juce::parseXML (environment.settingsFile()))
            for (auto* value : document->getChildIterator())
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");
        return {};
    }

    std::vector<juce::var> events (const juce::String& name) const { return environment.recordedEvents (name); }

    // What the writer makes of the current state for that name and creator.
    juce::String currentStateAs (const juce::String& name, const juce::String& creator)
    {
        const auto text = environment.writtenPreset (processor.apvts, name, creator);
        EXPECT_TRUE (text.isNotEmpty());
        return text;
    }

    juce::File writePreset (const juce::File& folder, const juce::String& fileName, const juce::String& release = "3.0")
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        // The explicit "\n" matters: JUCE writes "\r\n" by default, and then the bytes would no
        // longer equal what handMadePreset returns.
        EXPECT_TRUE (file.replaceWithText (handMadePreset ("Eve", release), false, false, "\n"));
        return file;
    }

    // Construction follows this order and destruction reverses it: the temporary folders exist
    // before the processor and outlast it, and actions is bound to a processor that is already
    // built.
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    PresetFileActions actions { processor };
};
} // namespace

// All rows share one fixture and run in order, so the row that loads has to put the name and path
// back to "Before" for the failing rows after it.
TEST (PresetActions, RowClickLoadsTheRowsOwnFileAndOnlyAnAppliedLoadNamesAndRecordsIt)
{
    ActionsFixture t;
    struct Case
    {
        const char* fileName;
        const char* content; // nullptr: the file was moved away
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        { "A.XML", "<ostrelAPVTS Author=\"Eve\"><PARAM id=\"release\" value=\"4.0\"/></ostrelAPVTS>", nullptr, nullptr },
        { "Bad.xml", "<ostrelAPVTS Author=\"Eve\"><PARAM id=", "Load Failed", "Could not load preset 'Bad.xml'." },
        { "Gone.xml", nullptr, "File Not Found", "Preset file 'Gone.xml' could not be found." },
    };

    const auto folder = t.environment.makeFactoryCategory ("Mastering");
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.fileName);
        if (c.content != nullptr)
            file.replaceWithText (c.content);
        // A row without a title is the one that must succeed; the two others expect the title and
        // text they carry.
        const auto loads = c.title == nullptr;
        // Any value other than the reset value of -100 would do. It has to be set again for each
        // row, because the row before may have reset it.
        t.processor.truePeakMaxDb = -3.0f;
        const auto before = normalisedValuesOf (t.processor);
        const auto eventsBefore = t.events ("preset_was_loaded").size();

        const auto outcome = t.actions.loadPreset (file);

        EXPECT_EQ (outcome.done, loads) << c.fileName;
        if (loads)
        {
            EXPECT_FALSE (outcome.message.has_value()) << c.fileName;
            // The state gets the name without its extension, whatever the extension's case, while
            // the event below keeps the full file name: "A.XML" gives "A" here and "A.XML" there.
            EXPECT_EQ (t.property ("presetName"), "A");
            EXPECT_EQ (t.property ("presetFullPath"), file.getFullPathName());
            EXPECT_EQ (plainValueOf (t.processor, "release"), 4.0f);
            const auto loaded = t.events ("preset_was_loaded");
            ASSERT_EQ (loaded.size(), eventsBefore + 1);
            EXPECT_EQ (loaded.back()["preset_name"].toString(), "A.XML");
            EXPECT_EQ (loaded.back()["author"].toString(), "Eve");
            EXPECT_EQ (t.processor.truePeakMaxDb.load(), -100.0f);
            t.state().setProperty ("presetName", "Before", nullptr);
            t.state().setProperty ("presetFullPath", "/elsewhere/Before.xml", nullptr);
            continue;
        }
        EXPECT_EQ (outcome.message, (PresetMessage { c.title, c.text })) << c.fileName;
        EXPECT_EQ (t.property ("presetName"), "Before") << c.fileName;
        EXPECT_EQ (t.property ("presetFullPath"), "/elsewhere/Before.xml") << c.fileName;
        EXPECT_EQ (normalisedValuesOf (t.processor), before) << c.fileName;
        EXPECT_EQ (t.events ("preset_was_loaded").size(), eventsBefore) << c.fileName;
        // Bad.xml exists, so its load is attempted and the readout falls to -100 although nothing
        // is applied. Gone.xml is found missing first, so the readout stays at -3.
        EXPECT_EQ (t.processor.truePeakMaxDb.load(), c.content != nullptr ? -100.0f : -3.0f)
            << c.fileName << ": only an attempted load resets the readouts";
    }
}

// Plays the user's part between the two steps: chooseSaveTarget answers first, and savePresetFile
// runs only on proceed or on a confirmed replacement. Each row then checks the message, the file,
// the state and the remembered author.
TEST (PresetActions, SaveCases)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* creator;
        // An empty function means that the row needs no preparation; the loop tests for it before
        // calling.
        std::function<void (ActionsFixture&)> arrange;
        Next next;
        // The user's answer to the replace question; it has an effect only where next is
        // askToReplace.
        bool replace;
        const char* title; // the last message shown, nullptr for none
        bool written;
    };
    // The file already there has author Eve and release 3.0, while the processor holds 7.25, so a
    // kept file and a replaced one cannot have the same bytes.
    const auto oldPreset = [] (ActionsFixture& t) { t.writePreset (t.environment.makeUserFolder(), "Test 1.xml"); };
    const Case cases[] = {
        { "new name, no user folder", "Test 1", "Ann", {}, Next::proceed, false, "Preset Saved", true },
        { "taken name, Cancel", "Test 1", "Ann", oldPreset, Next::askToReplace, false, nullptr, false },
        { "taken name, Replace", "Test 1", "Ann", oldPreset, Next::askToReplace, true, "Preset Saved", true },
        { "empty creator", "Test 1", "", {}, Next::proceed, false, "Preset Saved", true },
        { "blocked word in the name", "shit mix", "Ann", {}, Next::refuse, false, "Preset Cannot Be Saved", false },
        { "blocked word in the creator", "Mix", "fuck", {}, Next::refuse, false, "Preset Cannot Be Saved", false },
        { "name refused", "a:b", "Ann", {}, Next::refuse, false, "Invalid Preset Name", false },
        { "a level is a plain file",
          "Test 1",
          "Ann",
          [] (ActionsFixture& t) {
              // The user folder lies below Presets. With a plain file in that place it cannot be
              // created, and chooseSaveTarget itself reports this, before any file is written.
              t.environment.homeFolder().getChildFile ("Documents/[Halcyra]").createDirectory();
              t.environment.homeFolder().getChildFile ("Documents/[Halcyra]/Presets").replaceWithText ("x");
          },
          Next::refuse,
          false,
          "Directory Creation Failed",
          false },
        { "a folder at the target",
          "Test 1",
          "Ann",
          [] (ActionsFixture& t) { t.environment.makeUserFolder().getChildFile ("Test 1.xml").createDirectory(); },
          Next::proceed,
          false,
          "Save Failed",
          false },
    };

    for (const auto& c : cases)
    {
        ActionsFixture t;
        if (c.arrange)
            c.arrange (t);
        const auto userFolder = t.environment.userFolder();
        const auto target = userFolder.getChildFile (juce::String (c.name) + ".xml");
        // Empty when the target is missing or is a folder, so for those rows the later comparison
        // shows that no readable file has appeared at the target.
        const auto bytesBefore = target.loadFileAsString();
        // Taken before the save, because the save itself sets Author and presetFullPath in the
        // state.
        const auto expected = c.written ? t.currentStateAs (c.name, c.creator) : juce::String();

        const auto chosen = t.actions.chooseSaveTarget (c.name, c.creator);
        EXPECT_EQ (chosen.next, c.next) << c.what;
        auto message = chosen.message;
        std::optional<PresetFileActions::Outcome> outcome;
        // A refusal or a cancelled replacement ends the sequence here, and outcome stays empty.
        if (chosen.next == Next::proceed || (chosen.next == Next::askToReplace && c.replace))
        {
            EXPECT_EQ (chosen.folder, userFolder) << c.what;
            EXPECT_EQ (chosen.file, target) << c.what;
            outcome = t.actions.savePresetFile (c.name, c.creator, chosen.file);
            // The second step's message takes the place of the first one's, so what is compared
            // below is the last message the user would see.
            message = outcome->message;
        }

        // A null title turns into an empty string, which equals the value used for "no message".
        EXPECT_EQ (message.has_value() ? message->title : juce::String(), juce::String (c.title)) << c.what;
        EXPECT_EQ (outcome.has_value() && outcome->done, c.written) << c.what;
        // The count is one for refused and cancelled rows too, and stays one for rows that go on
        // to savePresetFile, so the choose step records the event and the write must not record it
        // again.
        EXPECT_EQ (t.events ("preset_was_created").size(), 1u) << c.what << ": recorded before any test";
        if (c.written)
        {
            EXPECT_EQ (message->text, "Preset '" + juce::String (c.name) + "' saved successfully to:\n"
                                          + target.getFullPathName());
            EXPECT_EQ (target.loadFileAsString(), expected) << c.what;
            // The target must be the folder's only entry, so a save may not leave a temporary file
            // beside it.
            EXPECT_EQ (namesIn (userFolder), juce::StringArray { target.getFileName() }) << c.what;
            EXPECT_EQ (t.property ("Author"), c.creator) << c.what;
            EXPECT_EQ (t.property ("presetFullPath"), target.getFullPathName()) << c.what;
            // For an empty creator *c.creator is the terminating zero, hence false: the state's
            // Author becomes empty, but the remembered author stays "Bo" and lastAuthor carries no
            // value.
            EXPECT_EQ (t.savedSetting (SettingsKeys::presetLastAuthor), *c.creator ? c.creator : "Bo") << c.what;
            EXPECT_EQ (outcome->lastAuthor.value_or ("-"), *c.creator ? c.creator : "-") << c.what;
        }
        else
        {
            EXPECT_EQ (target.loadFileAsString(), bytesBefore) << c.what;
            EXPECT_EQ (t.property ("Author"), "Before Author") << c.what;
            EXPECT_EQ (t.property ("presetFullPath"), "/elsewhere/Before.xml") << c.what;
            EXPECT_EQ (t.savedSetting (SettingsKeys::presetLastAuthor), "Bo") << c.what;
        }
        EXPECT_EQ (t.property ("presetName"), "Before") << c.what << ": named by the browser after its rows";
    }
}

// Checks the full message texts, which the table above compares only by title when a save fails.
TEST (PresetActions, SaveMessagesNameTheFolderLevelAndTheTarget)
{
    ActionsFixture t;
    const auto documents = t.environment.homeFolder().getChildFile ("Documents");
    documents.getChildFile ("[Halcyra]/Presets").createDirectory();
    // A plain file now occupies the path of the user folder itself, so the last level cannot be
    // created.
    documents.getChildFile ("[Halcyra]/Presets/Brisolt").replaceWithText ("x");
    EXPECT_EQ (t.actions.chooseSaveTarget ("Test 1", "Ann").message,
               (PresetMessage { "Directory Creation Failed",
                                "Failed to create directory:\n" + t.environment.userFolder().getFullPathName() }));

    // The plain file has to go first, or makeUserFolder could not create the folder at the same
    // path.
    documents.getChildFile ("[Halcyra]/Presets/Brisolt").deleteFile();
    const auto target = t.environment.makeUserFolder().getChildFile ("Test 1.xml");
    target.createDirectory();
    // Goes straight to the write step. The message quotes the bare preset name but gives the full
    // path with its extension, although a folder holds that path.
    EXPECT_EQ (t.actions.savePresetFile ("Test 1", "Ann", target).message,
               (PresetMessage { "Save Failed", "Could not save preset 'Test 1' to:\n" + target.getFullPathName() }));
}

// The renamed file holds release 3.0 and the other file 5.0, so the content left under a name
// tells which of the two survived. A rename onto the same name is also an accepted request and
// still rewrites the author.
TEST (PresetActions, RenameCases)
{
    struct Case
    {
        const char* what;
        const char* from; // file name on disk
        const char* to;   // typed name
        // Whether the state's name and path point at the file before the rename.
        bool loaded;
        const char* other; // another file of the folder, or nullptr
        Next next;
        bool replace;
        const char* title;
        // Must be in the order namesIn sorts by, so "Bass.xml" comes before "Lead.xml".
        juce::StringArray filesAfter;
        const char* result; // the file that holds the preset afterwards
    };
    const Case cases[] = {
        { "same name, loaded", "Lead.xml", "Lead", true, nullptr, Next::proceed, false, nullptr, { "Lead.xml" }, "Lead.xml" },
        { "same name, not loaded", "Lead.xml", "Lead", false, nullptr, Next::proceed, false, nullptr, { "Lead.xml" }, "Lead.xml" },
        { "listed in capitals, same name", "A.XML", "A", true, nullptr, Next::proceed, false, nullptr, { "A.XML" }, "A.XML" },
        { "case only", "Lead.xml", "lead", true, nullptr, Next::proceed, false, nullptr, { "lead.xml" }, "lead.xml" },
        { "case only onto a file of that name", "Lead.xml", "lead", true, "lead.xml", Next::askToReplace, true, nullptr, { "lead.xml" }, "lead.xml" },
        { "free name, loaded", "Lead.xml", "Bass", true, nullptr, Next::proceed, false, nullptr, { "Bass.xml" }, "Bass.xml" },
        { "free name, not loaded", "Lead.xml", "Bass", false, nullptr, Next::proceed, false, nullptr, { "Bass.xml" }, "Bass.xml" },
        { "taken name, Replace", "Lead.xml", "Bass", true, "Bass.xml", Next::askToReplace, true, nullptr, { "Bass.xml" }, "Bass.xml" },
        { "taken name, Replace, not loaded", "Lead.xml", "Bass", false, "Bass.xml", Next::askToReplace, true, nullptr, { "Bass.xml" }, "Bass.xml" },
        { "taken name, Cancel", "Lead.xml", "Bass", true, "Bass.xml", Next::askToReplace, false, nullptr, { "Bass.xml", "Lead.xml" }, "Lead.xml" },
        { "a name already on disk that is refused now", "x..xml", "Fine", true, nullptr, Next::proceed, false, nullptr, { "Fine.xml" }, "Fine.xml" },
        { "typed name refused", "Lead.xml", "../Lead", true, nullptr, Next::refuse, false, "Invalid Preset Name", { "Lead.xml" }, "Lead.xml" },
        { "blocked word", "Lead.xml", "shit", true, nullptr, Next::refuse, false, "Preset Cannot Be Saved", { "Lead.xml" }, "Lead.xml" },
        { "empty name", "Lead.xml", "  ", true, nullptr, Next::refuse, false, nullptr, { "Lead.xml" }, "Lead.xml" },
    };

    for (const auto& c : cases)
    {
        ActionsFixture t;
        const auto folder = t.environment.makeUserFolder();
        const auto oldFile = t.writePreset (folder, c.from, "3.0");
        // The row with both "Lead.xml" and "lead.xml" needs a file system that tells names apart
        // by case; elsewhere this call would overwrite the first file.
        if (c.other != nullptr)
            t.writePreset (folder, c.other, "5.0");
        const auto oldBytes = oldFile.loadFileAsString();
        // Being loaded is imitated by setting the two properties, without a real load, so Author
        // keeps "Before Author" and can be checked at the end.
        if (c.loaded)
        {
            t.state().setProperty ("presetName", oldFile.getFileNameWithoutExtension(), nullptr);
            t.state().setProperty ("presetFullPath", oldFile.getFullPathName(), nullptr);
        }
        const auto nameBefore = t.property ("presetName");
        const auto pathBefore = t.property ("presetFullPath");
        // The actions get the text as typed, and the state is expected to hold it trimmed.
        const auto newName = juce::String (c.to).trim();

        const auto chosen = t.actions.chooseRenameTarget (oldFile, c.to, "Cy");
        EXPECT_EQ (chosen.next, c.next) << c.what;
        auto message = chosen.message;
        bool done = false;
        if (chosen.next == Next::proceed || (chosen.next == Next::askToReplace && c.replace))
        {
            const auto outcome = t.actions.renamePreset (oldFile, chosen.file, c.to, "Cy");
            message = outcome.message;
            done = outcome.done;
            EXPECT_TRUE (done) << c.what;
            EXPECT_EQ (outcome.lastAuthor.value_or ("-"), "Cy") << c.what;
        }

        // A null title also covers the name of two blanks, which is refused without any message.
        EXPECT_EQ (message.has_value() ? message->title : juce::String(), juce::String (c.title)) << c.what;
        EXPECT_EQ (namesIn (folder), c.filesAfter) << c.what;
        // After "taken name, Cancel" this is still Lead.xml with its old bytes; after "taken name,
        // Replace" it is Bass.xml, now with the 3.0 that came from Lead.xml.
        const auto result = folder.getChildFile (c.result);
        // Its own bytes, with the typed creator as its author when the rename went through.
        EXPECT_EQ (result.loadFileAsString(), done ? handMadePreset ("Cy", "3.0") : oldBytes) << c.what;
        // The state follows only a rename that went through on the loaded preset. In "free name,
        // not loaded" the file moves, yet the state keeps "Before" and its path.
        const auto follows = done && c.loaded;
        EXPECT_EQ (t.property ("presetName"), follows ? newName : nameBefore) << c.what;
        EXPECT_EQ (t.property ("presetFullPath"), follows ? result.getFullPathName() : pathBefore) << c.what;
        EXPECT_EQ (t.property ("Author"), "Before Author") << c.what << ": a rename never sets it";
        EXPECT_EQ (t.savedSetting (SettingsKeys::presetLastAuthor), done ? "Cy" : "Bo") << c.what;
        // A rename makes no new preset, so unlike a save it must leave this event unrecorded, even
        // when it is refused.
        EXPECT_TRUE (t.events ("preset_was_created").empty()) << c.what;
    }
}

// A rename writes the typed creator into the preset's own file and changes nothing else of it.
TEST (PresetActions, RenameWritesTheTypedCreatorAndKeepsEveryOtherByte)
{
    // Eight combinations, each with its own fixture. The one where neither name nor creator
    // changes must still succeed and leave the bytes as they were.
    for (const bool loaded : { true, false })
        for (const bool nameChanged : { true, false })
            for (const bool creatorChanged : { true, false })
            {
                const auto to = nameChanged ? juce::String ("Bass") : juce::String ("Lead");
                const auto creator = creatorChanged ? juce::String ("Cy & \"Co\"") : juce::String ("Eve");
                SCOPED_TRACE ((loaded ? "loaded, " : "not loaded, ") + to + ", " + creator);
                ActionsFixture t;
                const auto folder = t.environment.makeUserFolder();
                const auto oldFile = folder.getChildFile ("Lead.xml");
                // The file is saved with 3.7 and the processor is then moved to 9.0. A rename that
                // wrote the processor's current state instead of editing the file would change
                // this value and break the byte comparison.
                setPlainValue (t.processor, "weight", 3.7f);
                ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (t.processor.apvts, oldFile, "Eve", "Lead"));
                const auto oldBytes = oldFile.loadFileAsString();
                if (loaded)
                {
                    t.state().setProperty ("presetName", "Lead", nullptr);
                    t.state().setProperty ("presetFullPath", oldFile.getFullPathName(), nullptr);
                }
                setPlainValue (t.processor, "weight", 9.0f);

                const auto chosen = t.actions.chooseRenameTarget (oldFile, to, creator);
                ASSERT_EQ (chosen.next, Next::proceed);
                const auto outcome = t.actions.renamePreset (oldFile, chosen.file, to, creator);

                EXPECT_TRUE (outcome.done);
                EXPECT_FALSE (outcome.message.has_value());
                const auto result = folder.getChildFile (to + ".xml");
                EXPECT_EQ (namesIn (folder), juce::StringArray (result.getFileName()));
                // The creator Cy & "Co" has to be escaped inside the double-quoted value, so &
                // becomes &amp; and each quote becomes &quot;. Replacing just that attribute in
                // the old text gives the whole expected file.
                EXPECT_EQ (result.loadFileAsString(),
                           creatorChanged ? oldBytes.replace ("Author=\"Eve\"", "Author=\"Cy &amp; &quot;Co&quot;\"")
                                          : oldBytes);
                // Reads the author back through the parser, which shows that the escaped form
                // returns to the text that was typed.
                EXPECT_EQ (PresetManagerOstrel::getPresetAuthor (result), creator);
                EXPECT_EQ (t.property ("presetName"), loaded ? to : juce::String ("Before"));
                EXPECT_EQ (t.property ("presetFullPath"), loaded ? result.getFullPathName() : juce::String ("/elsewhere/Before.xml"));
                EXPECT_EQ (t.property ("Author"), "Before Author");
            }
}

// Calls renamePreset directly with targets of its own, so what is tested is the handling of the
// file's content and not the choice of a name.
TEST (PresetActions, RenameKeepsAByteOrderMarkAndRefusesAFileThatIsNoPreset)
{
    ActionsFixture t;
    const auto folder = t.environment.makeUserFolder();
    const auto marked = folder.getChildFile ("Marked.xml");
    const juce::String body = "<ostrelAPVTS Author=\"Eve\">\n  <PARAM id=\"release\" value=\"3.0\"/>\n</ostrelAPVTS>\n";
    // The file is built and compared as raw bytes, because loadFileAsString drops a UTF-8 byte
    // order mark and would hide its loss.
    juce::MemoryBlock original ("\xef\xbb\xbf", 3);
    original.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    ASSERT_TRUE (marked.replaceWithData (original.getData(), original.getSize()));
    const auto bad = folder.getChildFile ("Bad.xml");
    ASSERT_TRUE (bad.replaceWithText ("<ostrelAPVTS Author=\"Eve\"><PARAM id="));

    auto outcome = t.actions.renamePreset (marked, folder.getChildFile ("Moved.xml"), "Moved", "Cy");
    EXPECT_TRUE (outcome.done);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("Moved.xml").loadFileAsData (bytes));
    const auto renamed = body.replace ("Eve", "Cy");
    juce::MemoryBlock expected ("\xef\xbb\xbf", 3);
    expected.append (renamed.toRawUTF8(), renamed.getNumBytesAsUTF8());
    EXPECT_TRUE (bytes == expected);

    // The document breaks off inside an attribute, so no author can be set in it. The refusal has
    // to leave Bad.xml in place and create no Fixed.xml.
    outcome = t.actions.renamePreset (bad, folder.getChildFile ("Fixed.xml"), "Fixed", "Cy");
    EXPECT_FALSE (outcome.done);
    EXPECT_EQ (outcome.message, (PresetMessage { "Rename Failed", "Could not rename preset." }));
    EXPECT_EQ (namesIn (folder), (juce::StringArray { "Bad.xml", "Moved.xml" }));
}

// The author's place in the root's start tag, whatever the file's layout.
TEST (PresetAuthorAttribute, OnlyTheRootsAuthorValueChanges)
{
    struct Case
    {
        const char* document;
        const char* author;
        const char* expected; // nullptr: refused
    };
    // Line ends, quote style and spacing survive. An Author inside a comment or a child element is
    // ignored; the first of two on the root is the one replaced. A missing one is inserted right
    // after the element name, and since names are case-sensitive, "author" does not count as
    // present. Markup characters and line breaks are escaped, so "Line\nTwo" becomes
    // "Line&#10;Two". An unclosed or unquoted value, or text without a root element, gives no
    // result.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?>\r\n\r\n<ostrelAPVTS Author=\"Eve\" presetName=\"A\">\r\n  <PARAM id=\"release\" value=\"4\"/>\r\n</ostrelAPVTS>\r\n",
          "Cy", "<?xml version=\"1.0\"?>\r\n\r\n<ostrelAPVTS Author=\"Cy\" presetName=\"A\">\r\n  <PARAM id=\"release\" value=\"4\"/>\r\n</ostrelAPVTS>\r\n" },
        { "<!-- Author=\"x\" --><ostrelAPVTS\r\n    presetName=\"A\"\r\n    Author = 'Eve'><Author Author=\"k\"/></ostrelAPVTS>",
          "O'Neil <3>", "<!-- Author=\"x\" --><ostrelAPVTS\r\n    presetName=\"A\"\r\n    Author = 'O&apos;Neil &lt;3&gt;'><Author Author=\"k\"/></ostrelAPVTS>" },
        { "<ostrelAPVTS presetName=\"A\"/>", "Cy", "<ostrelAPVTS Author=\"Cy\" presetName=\"A\"/>" },
        { "<ostrelAPVTS Author=\"\u00e9ve\" Author=\"Second\"/>", "", "<ostrelAPVTS Author=\"\" Author=\"Second\"/>" },
        { "<ostrelAPVTS author=\"Eve\"/>", "Line\nTwo", "<ostrelAPVTS Author=\"Line&#10;Two\" author=\"Eve\"/>" },
        { "<ostrelAPVTS Author=\"Eve/>", "Cy", nullptr },
        { "<ostrelAPVTS Author=Eve/>", "Cy", nullptr },
        { "no document", "Cy", nullptr },
    };
    for (const auto& c : cases)
    {
        // One author contains a non-ASCII letter, and JUCE's plain const char* constructor expects
        // ASCII, so the texts are decoded as UTF-8 explicitly.
        const auto edited = PresetAuthorAttribute::withAuthor (juce::String::fromUTF8 (c.document), juce::String::fromUTF8 (c.author));
        if (c.expected == nullptr)
            EXPECT_FALSE (edited.has_value()) << c.document;
        else
            EXPECT_EQ (edited.value_or ("refused"), juce::String::fromUTF8 (c.expected)) << c.document;
    }
}

// A non-empty presetFullPath decides by itself whether the deleted file was the loaded one; the
// name decides only when the path is empty. So deleting Mastering/Lead.xml leaves the name alone
// while User/Lead.xml is loaded, but resets it when no path is known.
TEST (PresetActions, DeleteCases)
{
    struct Case
    {
        const char* what;
        const char* folder;
        const char* fileName;
        const char* presetName;
        const char* loadedFrom; // folder and file "presetFullPath" names, nullptr for an empty path
        const char* nameAfter;
    };
    const Case cases[] = {
        { "the loaded preset", "User", "Lead.xml", "Lead", "User/Lead.xml", "Fresh Start" },
        { "its namesake in another folder", "Mastering", "Lead.xml", "Lead", "User/Lead.xml", "Lead" },
        { "no path, same name", "Mastering", "Lead.xml", "Lead", nullptr, "Fresh Start" },
        { "another preset", "User", "Lead.xml", "Bass", "User/Bass.xml", "Bass" },
        { "listed in capitals", "Mastering", "A.XML", "A", "Mastering/A.XML", "Fresh Start" },
    };

    for (const auto& c : cases)
    {
        ActionsFixture t;
        const auto user = t.environment.makeUserFolder();
        const auto mastering = t.environment.makeFactoryCategory ("Mastering");
        const auto folderOf = [&] (const juce::String& name) { return name == "User" ? user : mastering; };
        const auto file = t.writePreset (folderOf (c.folder), c.fileName);
        // Puts a file of the same name into the other of the two folders, to show that the
        // deletion reaches only the file it was given.
        const auto namesake = t.writePreset (folderOf (c.folder) == user ? mastering : user, c.fileName);
        const juce::String loadedFrom (c.loadedFrom);
        // Splits at the first slash: "User/Lead.xml" gives the user folder and the file
        // "Lead.xml". A null loadedFrom leaves the path empty.
        const auto path = c.loadedFrom == nullptr
                              ? juce::String()
                              : folderOf (loadedFrom.upToFirstOccurrenceOf ("/", false, false))
                                    .getChildFile (loadedFrom.fromFirstOccurrenceOf ("/", false, false))
                                    .getFullPathName();
        t.state().setProperty ("presetName", c.presetName, nullptr);
        t.state().setProperty ("presetFullPath", path, nullptr);

        const auto outcome = t.actions.deletePreset (file);

        EXPECT_TRUE (outcome.done) << c.what;
        EXPECT_FALSE (outcome.message.has_value()) << c.what;
        EXPECT_FALSE (file.exists()) << c.what;
        EXPECT_TRUE (namesake.existsAsFile()) << c.what;
        EXPECT_EQ (t.property ("presetName"), c.nameAfter) << c.what;
        // Only the name is reset; the path stays as it was, even when it points at the file just
        // deleted.
        EXPECT_EQ (t.property ("presetFullPath"), path) << c.what;
        EXPECT_EQ (t.property ("Author"), "Before Author") << c.what;
    }
}

// Each name goes through both choose calls, and each must refuse it with an empty target file, so
// a caller gets no path it could write to.
TEST (PresetActions, HostileNamesCreateNothingAnywhere)
{
    ActionsFixture t;
    const juce::StringArray hostile { "../x",
                                      t.environment.rootFolder().getChildFile ("absolute").getFullPathName(),
                                      "..",
                                      "a\\b",
                                      ".x",
                                      "x.",
                                      "a:b",
                                      "CON",
                                      juce::String::repeatedString ("n", 201) };
    // Kept in a factory folder on purpose: the user folder must not exist yet for the last check
    // of this test to mean anything.
    const auto preset = t.writePreset (t.environment.makeFactoryCategory ("Mastering"), "Lead.xml");
    const auto before = treeOf (t.environment.rootFolder(), t.environment.configRoot());
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE (before.isEmpty());

    for (const auto& name : hostile)
    {
        const auto saved = t.actions.chooseSaveTarget (name, "Ann");
        EXPECT_EQ (saved.next, Next::refuse) << name;
        EXPECT_EQ (saved.file, juce::File()) << name;
        ASSERT_TRUE (saved.message.has_value()) << name;
        EXPECT_EQ (saved.message->title, "Invalid Preset Name") << name;

        const auto renamed = t.actions.chooseRenameTarget (preset, name, "Ann");
        EXPECT_EQ (renamed.next, Next::refuse) << name;
        EXPECT_EQ (renamed.file, juce::File()) << name;
        ASSERT_TRUE (renamed.message.has_value()) << name;
        EXPECT_EQ (renamed.message->title, "Invalid Preset Name") << name;
    }

    // Only the event log beside the settings grows.
    EXPECT_EQ (treeOf (t.environment.rootFolder(), t.environment.configRoot()).joinIntoString ("\n"),
               before.joinIntoString ("\n"));
    // With an accepted name chooseSaveTarget creates this folder, so its absence shows that the
    // names were refused before that step.
    EXPECT_FALSE (t.environment.userFolder().exists());
}

// Run only in a child process: it caps the size of files this process may write.
TEST (PresetActions, DISABLED_WritesThatRunOutOfSpace)
{
    ActionsFixture t;
    const auto folder = t.environment.makeUserFolder();
    const auto kept = t.writePreset (folder, "Keep.xml");
    const auto lead = t.writePreset (folder, "Lead.xml");
    const auto keptBytes = kept.loadFileAsString();
    const auto leadBytes = lead.loadFileAsString();
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // the write into an ordinary error that the actions can report.
    std::signal (SIGXFSZ, SIG_IGN);
    // Set only after the two presets are written, since the first two lines of a hand-made preset
    // already take 66 bytes. The hard limit drops too, and an ordinary process cannot raise it
    // again, which is why this needs a process of its own.
    const rlimit limit { 64, 64 };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);

    auto outcome = t.actions.savePresetFile ("Keep", "Ann", kept);
    EXPECT_FALSE (outcome.done);
    EXPECT_EQ (outcome.message,
               (PresetMessage { "Save Failed", "Could not save preset 'Keep' to:\n" + kept.getFullPathName() }));
    // The old bytes must survive a failed overwrite, so the file may be replaced only once the new
    // content is complete.
    EXPECT_EQ (kept.loadFileAsString(), keptBytes);
    EXPECT_EQ (t.property ("Author"), "Before Author");
    EXPECT_EQ (t.property ("presetFullPath"), "/elsewhere/Before.xml");
    EXPECT_EQ (t.savedSetting (SettingsKeys::presetLastAuthor), "Bo");

    t.state().setProperty ("presetFullPath", kept.getFullPathName(), nullptr);
    // Source and target are the same file here, so a failed write of the new author could cost the
    // only copy.
    outcome = t.actions.renamePreset (kept, kept, "Keep", "Ann");
    EXPECT_FALSE (outcome.done);
    EXPECT_EQ (outcome.message, (PresetMessage { "Rename Failed", "Could not rename preset." }));
    EXPECT_EQ (kept.loadFileAsString(), keptBytes);

    t.state().setProperty ("presetFullPath", lead.getFullPathName(), nullptr);
    const auto moved = folder.getChildFile ("Moved.xml");
    outcome = t.actions.renamePreset (lead, moved, "Moved", "Ann");
    EXPECT_FALSE (outcome.done) << "nothing moves before the new file is whole";
    EXPECT_EQ (outcome.message, (PresetMessage { "Rename Failed", "Could not rename preset." }));
    EXPECT_EQ (lead.loadFileAsString(), leadBytes);
    EXPECT_EQ (t.property ("presetFullPath"), lead.getFullPathName());
    // Neither Moved.xml nor a partly written temporary file may remain.
    EXPECT_EQ (namesIn (folder), (juce::StringArray { "Keep.xml", "Lead.xml" }));
}

TEST (PresetActionsOnAFullDisk, NothingIsLostAndEveryFailureIsShown)
{
    const auto run = runTestInChildProcess ("PresetActions.DISABLED_WritesThatRunOutOfSpace");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // A filter that matches no test also exits with 0, so the exit code alone is not enough; this
    // line proves that the one test ran and passed.
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
}

namespace
{
// Root passes every permission check; the file steps act as an ordinary user for the scope's life.
class UnprivilegedScope
{
public:
    UnprivilegedScope()
    {
        if (geteuid() != 0)
            return;
        // The group goes first, because once the user is no longer root the process may not change
        // its group. Only the effective ids change, so root can be taken back later.
        dropped = setegid (nobody) == 0 && seteuid (nobody) == 0;
    }

    ~UnprivilegedScope()
    {
        // The reverse order: the user must be root again before the group can be restored. Nothing
        // is done if the constructor changed nothing.
        if (dropped)
        {
            [[maybe_unused]] const auto user = seteuid (0);
            [[maybe_unused]] const auto group = setegid (0);
        }
    }

    // Asks the system instead of reading dropped, so it also holds when the process was not
    // started as root.
    bool ready() const { return geteuid() != 0; }

private:
    static constexpr uid_t nobody = 65534;
    bool dropped = false;
};

// Writable again afterwards, so the temporary folders can be removed.
class ReadOnlyFolder
{
public:
    // Mode 0555 still allows listing and entering the folder, but creating, renaming or deleting
    // an entry needs write permission on the folder itself, whatever the file's own mode is.
    explicit ReadOnlyFolder (const juce::File& folderToProtect) : folder (folderToProtect) { setMode (0555); }
    ~ReadOnlyFolder() { setMode (0755); }

private:
    void setMode (mode_t mode) { EXPECT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), mode), 0); }

    const juce::File folder;
};
} // namespace

// Run only in a child process: it changes the identity its file steps run under.
TEST (PresetActions, DISABLED_ReadOnlyFolders)
{
    ActionsFixture t;
    const auto factory = t.environment.makeFactoryCategory ("Mastering");
    const auto warm = t.writePreset (factory, "Warm.xml");
    const auto user = t.environment.makeUserFolder();
    const auto mine = t.writePreset (user, "Mine.xml");
    const auto warmBytes = warm.loadFileAsString();
    const auto mineBytes = mine.loadFileAsString();
    t.state().setProperty ("presetFullPath", warm.getFullPathName(), nullptr);
    // Declared after the fixture and outside the inner block: the modes are changed before
    // privileges are dropped and restored after they return, and the fixture removes its folders
    // only once they are writable again.
    const ReadOnlyFolder readOnlyFactory (factory), readOnlyUser (user);

    {
        UnprivilegedScope ordinaryUser;
        ASSERT_TRUE (ordinaryUser.ready());

        // Choosing a target does not test whether the folder can be written to, so the failure has
        // to come from the rename.
        const auto target = t.actions.chooseRenameTarget (warm, "Warmer", "Ann");
        ASSERT_EQ (target.next, Next::proceed);
        auto outcome = t.actions.renamePreset (warm, target.file, "Warmer", "Ann");
        EXPECT_FALSE (outcome.done);
        EXPECT_EQ (outcome.message, (PresetMessage { "Rename Failed", "Could not rename preset." }));

        outcome = t.actions.deletePreset (warm);
        EXPECT_FALSE (outcome.done);
        EXPECT_EQ (outcome.message, (PresetMessage { "Delete Failed", "Could not delete preset." }));

        // For an ordinary user who owns it, Mine.xml itself is writable and only its folder is
        // not. The expected failure therefore relies on the save adding a new entry to the folder
        // instead of writing in place.
        outcome = t.actions.savePresetFile ("Mine", "Ann", mine);
        EXPECT_FALSE (outcome.done);
        EXPECT_EQ (outcome.message,
                   (PresetMessage { "Save Failed", "Could not save preset 'Mine' to:\n" + mine.getFullPathName() }));
    }

    EXPECT_EQ (namesIn (factory), juce::StringArray { "Warm.xml" });
    EXPECT_EQ (namesIn (user), juce::StringArray { "Mine.xml" });
    EXPECT_EQ (warm.loadFileAsString(), warmBytes);
    EXPECT_EQ (mine.loadFileAsString(), mineBytes);
    EXPECT_EQ (t.property ("presetName"), "Before");
    EXPECT_EQ (t.property ("presetFullPath"), warm.getFullPathName());
    EXPECT_EQ (t.property ("Author"), "Before Author");
    EXPECT_EQ (t.savedSetting (SettingsKeys::presetLastAuthor), "Bo");
}

TEST (PresetActionsInReadOnlyFolders, FailuresAreShownAndEveryFileKeepsItsBytes)
{
    const auto run = runTestInChildProcess ("PresetActions.DISABLED_ReadOnlyFolders");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
}

TEST (PresetShowFolder, MakesTheUserFolderAndHandsItsPathAsOneArgumentWithoutAShell)
{
    // Earlier tests in this process may have left zombies of their own.
    const int zombiesBefore = zombieChildren();
    // Quotes, blanks and command substitutions are all part of the folder name. If the path ever
    // passed through a shell unquoted, the touch would run and leave a file named "shelled".
    PresetTestEnvironment environment ("home with spaces 'single' \"double\" $(touch shelled) `touch shelled`");
    VorlaneAudioProcessor processor;
    PresetFileActions actions (processor);
    // The script writes each argument followed by "|" to a temporary name and then renames it, so
    // "args" appears only when complete. The short sleep keeps the process alive past that moment.
    StandInBrowser browser ("printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.tmp\"; "
                            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"; sleep 0.2");

    EXPECT_FALSE (actions.showUserFolder().has_value());

    EXPECT_TRUE (environment.userFolder().isDirectory());
    const auto args = browser.folder.getChildFile ("args");
    ASSERT_TRUE (waitFor (args));
    // One path and one "|" mean exactly one argument; a path split at its blanks would give
    // several.
    EXPECT_EQ (args.loadFileAsString(), environment.userFolder().getFullPathName() + "|");
    // Longer than the script's sleep of 0.2 seconds, so the child has ended by now and would be
    // counted as a zombie if nobody had collected it.
    juce::Thread::sleep (400);
    EXPECT_EQ (zombieChildren(), zombiesBefore);
    // A relative "shelled" would land in the working directory of whichever process ran the touch,
    // so both likely places are checked.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("shelled").exists());
    EXPECT_FALSE (browser.folder.getChildFile ("shelled").exists());
}

TEST (PresetShowFolder, AFolderThatCannotBeMadeOrOpenedIsShown)
{
    // Earlier tests in this process may have left zombies of their own.
    const int zombiesBefore = zombieChildren();
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    PresetFileActions actions (processor);
    StandInBrowser browser ("exit 0");
    // With the program gone there is nothing to start, while the user folder can still be made, so
    // only the opening step fails.
    browser.folder.getChildFile ("xdg-open").deleteFile();
    const auto folder = environment.userFolder().getFullPathName();

    EXPECT_EQ (actions.showUserFolder(), (PresetMessage { "Folder Not Opened", "Preset folder could not be opened:\n" + folder }));

    // deleteFile removes a folder only when it is empty, as this one is after the call above. The
    // plain file put in its place then makes creating the folder fail, which has its own message.
    environment.userFolder().deleteFile();
    environment.userFolder().replaceWithText ("not a folder");
    EXPECT_EQ (actions.showUserFolder(), (PresetMessage { "Folder Not Found", "Preset folder could not be found:\n" + folder }));
    EXPECT_EQ (zombieChildren(), zombiesBefore);
}
