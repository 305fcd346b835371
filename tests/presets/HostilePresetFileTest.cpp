/*
 * Feeds malformed, oversized and oddly typed files to the preset loader and checks what is left in
 * the processor. A table pairs a function that writes the file with whether the load should
 * succeed; the main test walks it with a new environment and processor per entry. A second test
 * picks one entry from the same table by name to check the fallback to defaults, and a third loads
 * a file a little below one mebibyte.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"

namespace
{
// Differs from the 1.0, 3 and 9.0 that the files try to give release, so a rejected file that
// still changed the parameter shows up in the comparison.
constexpr float sentinelRelease = 6.5f;

// Inserts the text as it is, so callers can pass comments or other elements besides PARAM lines.
// The author "Eve" is what the main test expects to read back from a file that applies.
juce::String validPreset (const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ostrelAPVTS Author=\"Eve\">\n" + params + "</ostrelAPVTS>\n";
}

// The value is not escaped, which lets an entity reference such as "&v;" reach the parser as a
// reference.
juce::String param (const juce::String& id, const juce::String& value)
{
    return "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>\n";
}

// Each entity holds ten references to the one before it, so lol9 stands for 10^9 copies of "lol",
// about 3 GB once expanded, from roughly a kilobyte of text. The reference sits in the root's
// attribute, so reading the author alone would already expand it.
juce::String billionLaughs()
{
    juce::String text ("<?xml version=\"1.0\"?>\n<!DOCTYPE ostrelAPVTS [\n  <!ENTITY lol0 \"lol\">\n");
    for (int i = 1; i < 10; ++i)
        text << "  <!ENTITY lol" << i << " \"" << juce::String::repeatedString ("&lol" + juce::String (i - 1) + ";", 10)
             << "\">\n";
    return text + "]>\n<ostrelAPVTS Author=\"&lol9;\">" + param ("release", "1.0") + "</ostrelAPVTS>\n";
}

// Takes a byte count so that content that is not valid text can be written unchanged. A
// FileOutputStream starts at the end of an existing file, hence the move to 0 and the truncation
// before writing.
void writeBytes (const juce::File& file, const void* data, size_t size)
{
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    out.write (data, size);
}

// The result is well-formed XML, so its size is what has to get it rejected. The closing tag is
// cut off, comments of 65,544 bytes are added until the position reaches 52,428,800, which takes
// 800 of them, and the root is closed again.
void writeFiftyMegabytePreset (const juce::File& file)
{
    juce::FileOutputStream out (file);
    out << validPreset (param ("release", "1.0")).upToLastOccurrenceOf ("</ostrelAPVTS>", false, false);
    const juce::String padding = "<!--" + juce::String::repeatedString ("x", 1 << 16) + "-->\n";
    while (out.getPosition() < 50 * 1024 * 1024)
        out << padding;
    out << "</ostrelAPVTS>\n";
}

struct HostileCase
{
    const char* name;
    // The folder is passed as well because the two entity cases put a second file next to the
    // preset.
    std::function<void (const juce::File& file, const juce::File& folder)> write;
    // What the load should return. False also means that the parameters stay as they were and the
    // author reads as empty.
    bool applies;
};

// The cases differ in what they would cost a careless reader: the FIFO has no writer, so a plain
// blocking open for reading would hang on it, while the folder is a path that exists but is no
// file.
std::vector<HostileCase> hostileCases()
{
    return {
        { "doctype naming another file",
          [] (const juce::File& file, const juce::File& folder) {
              // 17 is the length of the declaration without its terminator. If the loader read
              // this file, "&v;" would become 9.0 and release would move off its sentinel.
              writeBytes (folder.getChildFile ("secret.dtd"), "<!ENTITY v \"9.0\">", 17);
              file.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE ostrelAPVTS SYSTEM \""
                                    + folder.getChildFile ("secret.dtd").getFullPathName() + "\">\n"
                                    + "<ostrelAPVTS>" + param ("release", "&v;") + "</ostrelAPVTS>\n");
          },
          false },
        { "external entity reading a file",
          [] (const juce::File& file, const juce::File& folder) {
              folder.getChildFile ("secret.txt").replaceWithText ("9.0");
              file.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE ostrelAPVTS [<!ENTITY x SYSTEM \"file://"
                                    + folder.getChildFile ("secret.txt").getFullPathName() + "\">]>\n"
                                    + "<ostrelAPVTS>" + param ("release", "&x;") + "</ostrelAPVTS>\n");
          },
          false },
        { "billion laughs", [] (const juce::File& file, const juce::File&) { file.replaceWithText (billionLaughs()); }, false },
        { "lower-case doctype",
          [] (const juce::File& file, const juce::File&) {
              file.replaceWithText ("<!doctype x>" + validPreset (param ("release", "1.0")));
          },
          false },
        { "50 MB file", [] (const juce::File& file, const juce::File&) { writeFiftyMegabytePreset (file); }, false },
        { "FIFO", [] (const juce::File& file, const juce::File&) { ::mkfifo (file.getFullPathName().toRawUTF8(), 0600); }, false },
        { "folder", [] (const juce::File& file, const juce::File&) { file.createDirectory(); }, false },
        { "empty file", [] (const juce::File& file, const juce::File&) { file.replaceWithText (""); }, false },
        { "truncated XML",
          [] (const juce::File& file, const juce::File&) {
              const auto whole = validPreset (param ("release", "1.0") + param ("weight", "3.0"));
              // The whole text has 152 characters, so the cut at 76 falls inside the first PARAM
              // tag, before its id is complete.
              file.replaceWithText (whole.substring (0, whole.length() / 2));
          },
          false },
        { "cut inside the root's opening tag",
          [] (const juce::File& file, const juce::File&) { file.replaceWithText ("<ostrelAPVTS release=\"3\""); },
          false },
        { "deep nesting",
          [] (const juce::File& file, const juce::File&) {
              // None of the 300,000 elements is closed. A parser that calls itself once per level
              // could run out of stack here.
              file.replaceWithText ("<ostrelAPVTS>" + juce::String::repeatedString ("<a>", 300000));
          },
          false },
        { "invalid UTF-8",
          [] (const juce::File& file, const juce::File&) {
              // The bytes 0xff and 0xfe cannot occur in UTF-8. The size is taken from the array
              // less one, which leaves out the terminator.
              const char bytes[] = "<ostrelAPVTS Author=\"\xff\xfe\"><PARAM id=\"release\" value=\"1.0\"/></ostrelAPVTS>";
              writeBytes (file, bytes, sizeof (bytes) - 1);
          },
          false },
        { "values that are not finite numbers",
          [] (const juce::File& file, const juce::File&) {
              // "1e999" is beyond the range of a double, and "abc" and the empty value are no
              // numbers at all. The valid modeChoice shows that one bad value does not cost the
              // file its good ones.
              file.replaceWithText (validPreset (param ("release", "nan") + param ("weight", "inf")
                                                 + param ("width", "-inf") + param ("softSat", "1e999")
                                                 + param ("balance", "NaN") + param ("stereoLink", "abc")
                                                 + param ("oversampling", "") + param ("modeChoice", "4.0")));
          },
          true },
        { "a later child with the same id",
          [] (const juce::File& file, const juce::File&) {
              // The second element has another tag but the same id and a value of nan. Whichever
              // of the two a lookup by id finds, release has to end up finite.
              file.replaceWithText (validPreset (param ("release", "1.0") + "<OTHER id=\"release\" value=\"nan\"/>"));
          },
          true },
        { "wrong root tag",
          [] (const juce::File& file, const juce::File&) {
              // Another root tag is no reason to reject a file: it should load, and its author
              // should be read from this root too.
              file.replaceWithText ("<notAPreset Author=\"Eve\">" + param ("release", "1.0") + "</notAPreset>");
          },
          true },
    };
}

// Checks the normalised and the plain value separately, as a conversion between them could turn a
// finite number into one that is not.
void expectEveryParameterFinite (VorlaneAudioProcessor& processor, const char* caseName)
{
    for (const auto& id : parameterIdsOf (processor))
    {
        EXPECT_TRUE (std::isfinite (parameterOf (processor, id).getValue())) << caseName << ": " << id;
        EXPECT_TRUE (std::isfinite (plainValueOf (processor, id))) << caseName << ": " << id;
    }
}
} // namespace

TEST (HostilePresetFiles, LoadWithoutHangOrCrashAndLeaveOnlyFiniteValues)
{
    for (const auto& hostile : hostileCases())
    {
        PresetTestEnvironment environment;
        const auto folder = environment.makeUserFolder();
        const auto file = folder.getChildFile ("Hostile.xml");
        hostile.write (file, folder);
        VorlaneAudioProcessor processor;
        setPlainValue (processor, "release", sentinelRelease);
        // Set away from -100 so that finding -100 afterwards proves the load call reset it. That
        // reset is expected for rejected files as well.
        processor.truePeakMaxDb = -3.0f;
        const auto before = normalisedValuesOf (processor);

        EXPECT_EQ (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor), hostile.applies)
            << hostile.name;

        expectEveryParameterFinite (processor, hostile.name);
        EXPECT_EQ (processor.truePeakMaxDb.load(), -100.0f) << hostile.name;
        if (! hostile.applies)
        {
            // A rejected load must be complete in its refusal: no parameter moved and no path
            // recorded in the state.
            EXPECT_EQ (normalisedValuesOf (processor), before) << hostile.name;
            EXPECT_FALSE (processor.apvts.state.hasProperty ("presetFullPath")) << hostile.name;
        }
        // This call takes the file alone, so the same content is put to the author lookup apart
        // from the load.
        EXPECT_EQ (PresetManagerOstrel::getPresetAuthor (file), hostile.applies ? "Eve" : "") << hostile.name;
    }
}

TEST (HostilePresetFiles, ValuesThatAreNotFiniteNumbersFallBackToDefaultsWhileTheRestApplies)
{
    PresetTestEnvironment environment;
    const auto file = environment.makeUserFolder().getChildFile ("Hostile.xml");
    for (const auto& hostile : hostileCases())
        if (juce::String (hostile.name) == "values that are not finite numbers")
            hostile.write (file, file.getParentDirectory());
    VorlaneAudioProcessor processor;
    const auto defaults = normalisedValuesOf (processor);
    // Sets the values before the load, so that a fallback to the default can be told from a
    // parameter left alone wherever 1.0 is not the default.
    for (const auto* id : { "release", "weight", "width", "softSat", "balance", "stereoLink", "oversampling" })
        setPlainValue (processor, id, 1.0f);

    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));

    for (const auto* id : { "release", "weight", "width", "softSat", "balance", "stereoLink", "oversampling" })
        EXPECT_EQ (parameterOf (processor, id).getValue(), defaults.at (id)) << id;
    EXPECT_EQ (plainValueOf (processor, "modeChoice"), 4.0f);
}

TEST (HostilePresetFiles, APresetJustUnderTheSizeCapStillLoads)
{
    PresetTestEnvironment environment;
    const auto file = environment.makeUserFolder().getChildFile ("Large.xml");
    // The comment has 1,000,007 characters. With the few dozen around it the file stays below the
    // 1,048,576 bytes asserted next, so the load has to accept it.
    const auto comment = "<!--" + juce::String::repeatedString ("x", 1000 * 1000) + "-->";
    file.replaceWithText (validPreset (param ("release", "4.0") + comment));
    ASSERT_LT (file.getSize(), 1024 * 1024);
    VorlaneAudioProcessor processor;

    EXPECT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));
    EXPECT_EQ (plainValueOf (processor, "release"), 4.0f);
}
