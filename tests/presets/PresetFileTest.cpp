/*
 * Checks how PresetManagerOstrel writes preset XML and reads it back, using real
 * VorlaneAudioProcessor instances. Tests that touch files first create a PresetTestEnvironment,
 * then place files in its user folder and compare parameter values, state properties, host
 * gestures or raw file text. A thread running through them is a group of four parameters that
 * saving leaves out and loading must not move. Two tests need special surroundings: one runs a
 * disabled test in a child process to make a write fail, the other renders audio on a second
 * thread while presets load.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>
#include <sys/resource.h>

#include "TestSupport.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"
#include "support/GestureRecorder.h"
#include "support/SimulatedHost.h"

namespace
{
// The save tests take these ids out of the expected set, and the load tests demand that they keep
// their values and send no gesture. Matching is case sensitive, as the stripping test shows with
// "Threshold".
const juce::StringArray excludedIds { "threshold", "output", "matchGainButton", "oneToOneButton" };

// Moves parameters off what a new instance holds, so that a value lost on the way shows up: a bare
// preset gives release 2 and weight 0, while these are 7.25 and 3.7. The four excluded ids are set
// as well, so their absence from a saved file is not down to untouched values.
void giveEveryKindOfParameterAValue (VorlaneAudioProcessor& processor)
{
    setPlainValue (processor, "release", 7.25f);
    setPlainValue (processor, "weight", 3.7f);
    setPlainValue (processor, "modeChoice", 4.0f);
    setPlainValue (processor, "softSatMode", 2.0f);
    setPlainValue (processor, "balanceBypassed", 1.0f);
    setPlainValue (processor, "stereoLink", 42.5f);
    setPlainValue (processor, "oversampling", 3.0f);
    setPlainValue (processor, "ditherMode", 2.0f);
    setPlainValue (processor, "threshold", 9.0f);
    setPlainValue (processor, "output", -4.0f);
    setPlainValue (processor, "matchGainButton", 1.0f);
    setPlainValue (processor, "oneToOneButton", 1.0f);
}

// Creates the parent folder first, because the text cannot be written into a folder that does not
// exist. Returns the same file so that a call can stand where a file is needed.
juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // The two false arguments give UTF-8 without a byte-order mark, and line ends become plain LF.
    // Hand-written presets therefore differ from saved ones, which use CR LF.
    file.replaceWithText (text, false, false, "\n");
    return file;
}

// Keeps document order, so comparing the result with a list checks the order of the attributes as
// well as their names.
juce::StringArray attributeNamesOf (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}
} // namespace

TEST (PresetSaving, SavedFileHasTheDocumentFormatAndOnlyTheStoredParameters)
{
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    giveEveryKindOfParameterAValue (processor);
    // Plants stale metadata in the state. The name and author must be replaced by the arguments of
    // the save, while the path and the theme flag must not turn up among the root attributes at
    // all.
    auto& state = processor.apvts.state;
    state.setProperty ("presetName", "Old", nullptr);
    state.setProperty ("presetFullPath", "/somewhere/Old.xml", nullptr);
    state.setProperty ("unitBaseAltActive", true, nullptr);
    state.setProperty ("Author", "Old Author", nullptr);
    const auto file = environment.makeUserFolder().getChildFile ("My Preset.xml");

    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (processor.apvts, file, "Ann", "My Preset"));

    // Raw bytes are loaded because reading the file as a string would swallow a byte-order mark
    // before the test could see it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_EQ ((char) bytes[0], '<') << "no byte-order mark";
    // Pins the exact header, including the blank line and the attribute wrap. The 13 spaces put
    // the wrapped attribute under the first one, since "<ostrelAPVTS " is 13 characters long. The
    // version code 65537 is 0x10001, which matches 1.0.1 with one byte for each of the last two
    // parts. A new plugin version changes both attributes here.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<ostrelAPVTS presetName=\"My Preset\" Author=\"Ann\" PresetName=\"My Preset\" pluginVersion=\"1.0.1\"\r\n"
                                  "             pluginVersionCode=\"65537\">\r\n"
                                  "  <PARAM id=\""))
        << text;
    EXPECT_TRUE (text.endsWith ("/>\r\n</ostrelAPVTS>\r\n")) << text;
    // Once every CR LF pair is removed, a CR or LF still present must have stood alone, so -1
    // means there was none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"release\" value=\"7.25\"/>\r\n")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("DOCTYPE"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (attributeNamesOf (*root),
               (juce::StringArray { "presetName", "Author", "PresetName", "pluginVersion", "pluginVersionCode" }));
    // Starts from the processor's own ids, so a parameter added later is expected in the file
    // unless it joins the excluded ones.
    auto expectedIds = parameterIdsOf (processor);
    for (const auto& id : excludedIds)
        expectedIds.removeString (id);
    juce::StringArray savedIds;
    for (auto* child : root->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        savedIds.add (child->getStringAttribute ("id"));
        // The id added just above picks the parameter to compare with. The comparison allows a
        // tiny rounding difference because the value has been through decimal text.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), plainValueOf (processor, savedIds.strings.getLast()));
    }
    // With the four excluded ids, this means the processor has 20 parameters. The count must
    // change when a stored parameter is added or removed.
    EXPECT_EQ (savedIds.size(), 16);
    // Both lists are sorted because the order of the entries in the file is not part of what is
    // checked.
    savedIds.sort (false);
    expectedIds.sort (false);
    EXPECT_EQ (savedIds, expectedIds);
}

TEST (PresetSaving, StrippingMatchesTheTagInAnyCaseButTheIdExactlyAndReachesNestedElements)
{
    // Three entries must go: "threshold", "output" under a lower-case tag, and "matchGainButton"
    // inside GROUP. Three must stay: "Threshold", whose id differs in case, "weight", and the
    // nested "width". OTHER also stays in spite of its excluded id, because its tag is not PARAM
    // in any case.
    auto root = juce::parseXML ("<ostrelAPVTS>"
                                "<PARAM id=\"threshold\" value=\"1\"/>"
                                "<param id=\"output\" value=\"1\"/>"
                                "<PARAM id=\"Threshold\" value=\"1\"/>"
                                "<PARAM id=\"weight\" value=\"1\"/>"
                                "<GROUP><PARAM id=\"matchGainButton\"/><PARAM id=\"width\"/></GROUP>"
                                "<OTHER id=\"oneToOneButton\"/>"
                                "</ostrelAPVTS>");
    ASSERT_NE (root, nullptr);

    PresetManagerOstrel::stripExcludedParametersFromPresetXml (*root);

    // One line without a header makes the whole remaining tree comparable as a single string, so
    // an emptied or reordered element would show too.
    EXPECT_EQ (root->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<ostrelAPVTS><PARAM id=\"Threshold\" value=\"1\"/><PARAM id=\"weight\" value=\"1\"/>"
               "<GROUP><PARAM id=\"width\"/></GROUP><OTHER id=\"oneToOneButton\"/></ostrelAPVTS>");
}

TEST (PresetSaving, SavedLoadedIntoAFreshInstanceAndSavedAgainIsByteIdentical)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    const auto first = folder.getChildFile ("Round Trip.xml");
    const auto second = folder.getChildFile ("Second.xml");

    VorlaneAudioProcessor original;
    giveEveryKindOfParameterAValue (original);
    // The author holds a quote, an ampersand and angle brackets, characters that must be escaped
    // in an attribute and come back unchanged for the two files to match.
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (original.apvts, first, "Ann \"A&B\" <x>", "Round Trip"));

    // A new instance has none of the original's values, so what the second file contains can only
    // come from the first file or from defaults.
    VorlaneAudioProcessor fresh;
    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (fresh.apvts, first, fresh));
    fresh.apvts.state.setProperty ("presetName", first.getFileNameWithoutExtension(), nullptr);
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (fresh.apvts, second, "Ann \"A&B\" <x>", "Round Trip"));

    EXPECT_EQ (second.loadFileAsString(), first.loadFileAsString());
    // Compares normalised values exactly, so the trip through text must not shift a parameter even
    // slightly. The excluded ids are skipped because the file does not carry them and the new
    // instance keeps its own.
    for (const auto& id : parameterIdsOf (original))
        if (! excludedIds.contains (id))
            EXPECT_EQ (parameterOf (fresh, id).getValue(), parameterOf (original, id).getValue()) << id;
}

TEST (PresetSaving, SavingOverAPresetReplacesItWholeAndLeavesNoOtherFile)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    // 2000 repeats of 12 characters make 24000, far longer than a saved preset. Writing over the
    // start of the file without truncating it would leave old text at the end, which the checks
    // below would catch.
    const auto file = writeText (folder.getChildFile ("Lead.xml"), juce::String::repeatedString ("old content ", 2000));
    VorlaneAudioProcessor processor;

    // The name differs from the file name in case only. The save goes to the given file, so the
    // folder must still hold just Lead.xml.
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (processor.apvts, file, "", "lead"));

    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.contains ("old content"));
    EXPECT_TRUE (text.endsWith ("</ostrelAPVTS>\r\n"));
    // Folders and files are both listed, so a temporary file left beside the preset would fail
    // this.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false),
               juce::Array<juce::File> { file });
}

TEST (PresetSaving, NamesThatCouldLeaveTheFolderAreRefused)
{
    struct Case
    {
        std::string name;
        bool valid;
    };
    // The length limit counts UTF-8 bytes, not characters. 100 letters of two bytes make 200 and
    // pass, while 67 signs of three bytes make 201 and are refused, just like 201 plain letters.
    const std::string twoByteLetter = "\xc3\xa9", threeByteSign = "\xe2\x82\xac";
    auto repeated = [] (const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // Refused are empty names, dots or spaces at either end, two dots in a row, path separators,
    // control characters including 0x7f, and the characters < > : " | ? *. Reserved device names
    // are refused in any case and also before an extension, as in "com1.backup". "Console" passes
    // because only the whole part before the dot counts.
    const Case cases[] = {
        { "My Preset", true },      { "Lead", true },         { "Ünïcödé 🎛 2", true }, { "v1.2 final", true },
        { "Console", true },        { "", false },            { ".", false },           { "..", false },
        { "../escape", false },     { "a/b", false },         { "a\\b", false },        { "x..y", false },
        { "tab\tname", false },     { "line\nbreak", false }, { "del\x7f", false },     { "nul", false },
        { "CON", false },           { "com1.backup", false }, { "Lpt9", false },
        { ".x", false },            { "x.", false },          { " x", false },          { "x ", false },
        { "a<b", false },           { "a>b", false },         { "a:b", false },         { "a\"b", false },
        { "a|b", false },           { "a?b", false },         { "a*b", false },         { "it's (1) & #2", true },
        { std::string (200, 'a'), true },                     { std::string (201, 'a'), false },
        { repeated (twoByteLetter, 100), true },              { repeated (threeByteSign, 67), false },
    };

    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    VorlaneAudioProcessor processor;

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name.c_str());
        EXPECT_EQ (PresetManagerOstrel::isValidPresetName (name), c.valid) << c.name;
        // A refused name yields a default-constructed File, so callers can test for that instead
        // of asking for validity first.
        const auto file = PresetManagerOstrel::getPresetFileInFolder (folder, name);
        EXPECT_EQ (file != juce::File(), c.valid) << c.name;
        if (c.valid)
            EXPECT_EQ (file, folder.getChildFile (name + ".xml")) << c.name;
        // The save is given a path built directly from the name, bypassing getPresetFileInFolder,
        // so this shows that savePresetAsXML checks the name on its own.
        EXPECT_EQ (PresetManagerOstrel::savePresetAsXML (processor.apvts, folder.getChildFile (name + ".xml"), "", name),
                   c.valid)
            << c.name;
    }
    // "../escape" resolves to a file beside the user folder, which is where a write that slipped
    // through would have landed.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escape.xml").exists());
}

TEST (PresetSaving, AFolderAtTheTargetOrAMissingFolderMeansNothingIsWritten)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    // A directory with a preset's name must survive: the save has to fail rather than replace it.
    const auto folderAsTarget = folder.getChildFile ("Taken.xml");
    ASSERT_TRUE (folderAsTarget.createDirectory());
    VorlaneAudioProcessor processor;

    EXPECT_FALSE (PresetManagerOstrel::savePresetAsXML (processor.apvts, folderAsTarget, "", "Taken"));
    EXPECT_TRUE (folderAsTarget.isDirectory());

    // Saving does not create missing parent folders. The failed call must leave neither the file
    // nor the folder behind.
    const auto inMissingFolder = folder.getChildFile ("Missing/Preset.xml");
    EXPECT_FALSE (PresetManagerOstrel::savePresetAsXML (processor.apvts, inMissingFolder, "", "Preset"));
    EXPECT_FALSE (inMissingFolder.getParentDirectory().exists());
    // The one entry is the Taken.xml directory made above, so neither failed save left a temporary
    // file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Run only in a child process: it caps the size of files this process may write.
TEST (PresetSaving, DISABLED_WriteThatRunsOutOfSpace)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    const auto file = folder.getChildFile ("Keep.xml");
    VorlaneAudioProcessor processor;
    // This save must come before the limit is set, since it provides the earlier preset that the
    // failing save has to preserve.
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (processor.apvts, file, "Ann", "Keep"));
    const auto before = file.loadFileAsString();

    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write returns an error instead, which is the path under test.
    std::signal (SIGXFSZ, SIG_IGN);
    // 64 bytes is less than the XML header and the root tag together, so no preset fits. The hard
    // limit is lowered too, and an ordinary process cannot raise it again, which is why this must
    // not share a process with other tests.
    const rlimit limit { 64, 64 };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);
    // The new release value and the author "Bo" make the second document differ from the first, so
    // unchanged text proves that the old file was kept.
    setPlainValue (processor, "release", 9.0f);

    EXPECT_FALSE (PresetManagerOstrel::savePresetAsXML (processor.apvts, file, "Bo", "Keep"));
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false), juce::Array<juce::File> { file });
}

TEST (PresetSaving, AWriteThatFailsKeepsThePreviousPresetAndSaysSo)
{
    // Google Test skips names starting with DISABLED_ in a normal run, so the test has to be
    // started by its full name here.
    const auto run = runTestInChildProcess ("PresetSaving.DISABLED_WriteThatRunsOutOfSpace");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // A zero exit code alone is not enough, because a run whose filter matches nothing can also
    // end with zero. The text confirms that one test really ran.
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
}

TEST (PresetLoading, ExcludedParametersAndTheThemeKeepTheirValuesAndTheFileBringsTheRest)
{
    PresetTestEnvironment environment;
    // The extension is in upper case and the name attribute, "Hand", differs from the file name,
    // so the checks below can tell which of the two the state takes. The file leaves out weight
    // and offers values for threshold and output that must be ignored.
    const auto file = writeText (environment.makeUserFolder().getChildFile ("Hand Made.XML"),
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<ostrelAPVTS Author=\"Bo\" presetName=\"Hand\" earlyBetaVersion=\"1\" custom=\"x\">\n"
                                 "  <PARAM id=\"threshold\" value=\"12.0\"/>\n"
                                 "  <PARAM id=\"output\" value=\"-10.0\"/>\n"
                                 "  <PARAM id=\"release\" value=\"4.0\"/>\n"
                                 "  <PARAM id=\"modeChoice\" value=\"5.0\"/>\n"
                                 "</ostrelAPVTS>\n");
    VorlaneAudioProcessor processor;
    setPlainValue (processor, "threshold", 6.0f);
    setPlainValue (processor, "output", -3.0f);
    setPlainValue (processor, "matchGainButton", 1.0f);
    setPlainValue (processor, "oneToOneButton", 1.0f);
    setPlainValue (processor, "weight", 5.0f);
    // Two properties that the file lacks, with opposite fates: the theme flag survives the load,
    // while "leftover" disappears.
    processor.apvts.state.setProperty ("unitBaseAltActive", true, nullptr);
    processor.apvts.state.setProperty ("leftover", "y", nullptr);

    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));

    EXPECT_EQ (plainValueOf (processor, "threshold"), 6.0f);
    EXPECT_EQ (plainValueOf (processor, "output"), -3.0f);
    EXPECT_EQ (plainValueOf (processor, "matchGainButton"), 1.0f);
    EXPECT_EQ (plainValueOf (processor, "oneToOneButton"), 1.0f);
    EXPECT_EQ (plainValueOf (processor, "release"), 4.0f);
    EXPECT_EQ (plainValueOf (processor, "modeChoice"), 5.0f);
    EXPECT_EQ (plainValueOf (processor, "weight"), 0.0f) << "absent from the file: default";
    const auto& state = processor.apvts.state;
    EXPECT_EQ (state.getType().toString(), "ostrelAPVTS");
    // The flag must still be a real bool, not text or a number that merely converts to true.
    EXPECT_TRUE (state.getProperty ("unitBaseAltActive").isBool());
    EXPECT_TRUE ((bool) state.getProperty ("unitBaseAltActive"));
    EXPECT_EQ (state.getProperty ("Author").toString(), "Bo");
    EXPECT_EQ (state.getProperty ("presetName").toString(), "Hand");
    EXPECT_FALSE (state.hasProperty ("custom")) << "nothing the state does not know comes from the file";
    EXPECT_EQ (state.getProperty ("presetFullPath").toString(), file.getFullPathName());
    EXPECT_FALSE (state.hasProperty ("earlyBetaVersion"));
    EXPECT_FALSE (state.hasProperty ("leftover"));
    EXPECT_EQ (PresetManagerOstrel::getPresetAuthor (file), "Bo");
}

TEST (PresetLoading, EveryParameterTheLoadMovesReachesTheHostInAGestureOfItsOwn)
{
    PresetTestEnvironment environment;
    const auto file = writeText (environment.makeUserFolder().getChildFile ("Moves.xml"),
                                 "<ostrelAPVTS presetName=\"Moves\">\n"
                                 "  <PARAM id=\"threshold\" value=\"12.0\"/>\n"
                                 "  <PARAM id=\"release\" value=\"4.0\"/>\n"
                                 "  <PARAM id=\"modeChoice\" value=\"0.0\"/>\n"
                                 "</ostrelAPVTS>\n");
    VorlaneAudioProcessor processor;
    setPlainValue (processor, "threshold", 6.0f);
    setPlainValue (processor, "weight", 5.0f);
    setPlainValue (processor, "modeChoice", 0.0f);
    // Created after the values are set, so that only gestures caused by the load are recorded.
    GestureRecorder gestures (processor);

    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));

    // Release goes from its default 2 to 4, and weight from 5 back to 0. Each is one complete
    // gesture with a single value inside it.
    EXPECT_EQ (gestures.kindsFor ("release"), "begin value end");
    EXPECT_EQ (gestures.kindsFor ("weight"), "begin value end") << "absent from the file: back to its default";
    EXPECT_EQ (gestures.kindsFor ("threshold"), "") << "left alone: the file's value never reaches it";
    EXPECT_EQ (plainValueOf (processor, "threshold"), 6.0f);
    EXPECT_EQ (gestures.kindsFor ("modeChoice"), "") << "a value the load leaves alone sends nothing";
    EXPECT_EQ (gestures.kindsFor ("width"), "");
    gestures.expectNoOpenGesture();
}

TEST (PresetLoading, AFileWithoutAuthorOrThemeGivesEmptyAuthorAndTheDefaultTheme)
{
    PresetTestEnvironment environment;
    const auto file = writeText (environment.makeUserFolder().getChildFile ("Bare.xml"), "<ostrelAPVTS/>");
    VorlaneAudioProcessor processor;
    // An author from an earlier preset must not stay attached to one that names none.
    processor.apvts.state.setProperty ("Author", "Someone", nullptr);
    setPlainValue (processor, "release", 8.0f);

    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));

    EXPECT_EQ (processor.apvts.state.getProperty ("Author").toString(), "");
    // A missing property would give a void var, which is not equal to false, so the load must
    // actually store the flag.
    EXPECT_EQ (processor.apvts.state.getProperty ("unitBaseAltActive"), juce::var (false));
    EXPECT_EQ (plainValueOf (processor, "release"), 2.0f);
    EXPECT_EQ (PresetManagerOstrel::getPresetAuthor (file), "");
}

TEST (PresetLoading, EveryAttemptResetsTheReadoutsAndAFailedOneSaysSoAndChangesNothing)
{
    PresetTestEnvironment environment;
    const auto good = writeText (environment.makeUserFolder().getChildFile ("Good.xml"), "<ostrelAPVTS/>");
    const auto missing = environment.userFolder().getChildFile ("Missing.xml");
    VorlaneAudioProcessor processor;

    // The missing file comes first, then the good one. Each round sets everything again, so the
    // second does not depend on what the first left behind.
    for (const auto& [file, loads] : { std::pair { missing, false }, std::pair { good, true } })
    {
        setPlainValue (processor, "weight", 5.0f);
        processor.apvts.state.setProperty ("presetFullPath", "/before.xml", nullptr);
        // The readouts get values unlike their reset ones, so the -100, 0 and -300 expected below
        // can only come from the load attempt, including the one that fails.
        processor.truePeakMaxDb = -3.0f;
        processor.driveLevel = 50.0f;
        processor.outputIntegratedLoudness = -12.0f;
        processor.outputLoudnessMeter.resetRequested = false;

        EXPECT_EQ (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor), loads);

        EXPECT_EQ (processor.truePeakMaxDb.load(), -100.0f);
        EXPECT_EQ (processor.driveLevel.load(), 0.0f);
        EXPECT_EQ (processor.outputIntegratedLoudness.load(), -300.0f);
        EXPECT_TRUE (processor.outputLoudnessMeter.resetRequested.load());
        // On success the empty preset sends weight to its default 0. On failure the 5 set above
        // stays, and so does the old path.
        EXPECT_EQ (plainValueOf (processor, "weight"), loads ? 0.0f : 5.0f);
        EXPECT_EQ (processor.apvts.state.getProperty ("presetFullPath").toString(),
                   loads ? good.getFullPathName() : "/before.xml");
    }
    EXPECT_EQ (PresetManagerOstrel::getPresetAuthor (missing), "");
}

TEST (PresetLoading, AnotherRootTagBringsItsValuesButTheStateKeepsItsTypeForTheHostsSession)
{
    PresetTestEnvironment environment;
    const auto file = writeText (environment.makeUserFolder().getChildFile ("Other.xml"),
                                 "<somethingElse Author=\"Cy\"><PARAM id=\"release\" value=\"4.5\"/></somethingElse>");
    VorlaneAudioProcessor processor;

    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));
    EXPECT_EQ (processor.apvts.state.getType().toString(), "ostrelAPVTS");
    EXPECT_EQ (plainValueOf (processor, "release"), 4.5f);

    // Passes the loaded state through a host session into a second instance. 4.5 is not the
    // default release, so it shows that the session was read and not dropped.
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    VorlaneAudioProcessor restored;
    restored.setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (plainValueOf (restored, "release"), 4.5f);
    EXPECT_EQ (restored.apvts.state.getProperty ("Author").toString(), "Cy");
}

namespace
{
// Input and output gain, match gain and 1:1 away from their defaults, as a user has them set.
void setTheFourAwayFromDefaults (VorlaneAudioProcessor& processor)
{
    setPlainValue (processor, "threshold", 6.47f);
    setPlainValue (processor, "output", -4.54f);
    setPlainValue (processor, "matchGainButton", 1.0f);
    setPlainValue (processor, "oneToOneButton", 1.0f);
}

// Takes the values as text so that forms such as "1e300" or "nan" reach the file as they are.
// Release is fixed at 4 to give every load a visible change.
juce::String presetHoldingTheFour (const juce::String& threshold, const juce::String& output,
                                   const juce::String& matchGain, const juce::String& oneToOne)
{
    return "<ostrelAPVTS presetName=\"Four\">\n"
           "  <PARAM id=\"threshold\" value=\"" + threshold + "\"/>\n"
           "  <PARAM id=\"output\" value=\"" + output + "\"/>\n"
           "  <PARAM id=\"matchGainButton\" value=\"" + matchGain + "\"/>\n"
           "  <PARAM id=\"oneToOneButton\" value=\"" + oneToOne + "\"/>\n"
           "  <PARAM id=\"release\" value=\"4.0\"/>\n"
           "</ostrelAPVTS>\n";
}

struct PresetBody
{
    // Serves as the trace label and also as the file name in the rendering test, so each name must
    // be unique and usable as a file name.
    const char* name;
    juce::String text;
};

// Each body must set release to 4 and leave out weight, because the test below expects 4 and 0
// after loading any of them. The last body lists release twice, 4 and then 9, so the first entry
// has to win.
std::vector<PresetBody> presetsForTheFour()
{
    return {
        { "without the four", "<ostrelAPVTS presetName=\"Plain\"><PARAM id=\"release\" value=\"4.0\"/></ostrelAPVTS>" },
        { "holding the four", presetHoldingTheFour ("12.0", "-3.0", "1.0", "1.0") },
        { "holding them at their defaults", presetHoldingTheFour ("0.0", "0.0", "0.0", "0.0") },
        { "holding them out of range", presetHoldingTheFour ("1e300", "50", "7", "-3") },
        { "holding them not finite", presetHoldingTheFour ("nan", "inf", "-inf", "NaN") },
        { "holding them under other tags and twice",
          "<ostrelAPVTS><param id=\"threshold\" value=\"12\"/><OTHER id=\"output\" value=\"-3\"/>"
          "<PARAM id=\"release\" value=\"4.0\"/><PARAM id=\"release\" value=\"9.0\"/></ostrelAPVTS>" },
    };
}
} // namespace

TEST (PresetLoading, TheParametersALoadLeavesAloneHearNothingAndEveryMovedOneHasOneGesture)
{
    for (const auto& preset : presetsForTheFour())
    {
        SCOPED_TRACE (preset.name);
        PresetTestEnvironment environment;
        const auto file = writeText (environment.makeUserFolder().getChildFile ("Four.xml"), preset.text);
        VorlaneAudioProcessor processor;
        setTheFourAwayFromDefaults (processor);
        setPlainValue (processor, "weight", 5.0f);
        // The snapshot is taken after the setup and before the load. It decides below which
        // parameters count as moved.
        const auto before = normalisedValuesOf (processor);
        GestureRecorder gestures (processor);

        ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));

        for (const auto& id : excludedIds)
        {
            EXPECT_EQ (gestures.kindsFor (id), "") << id;
            EXPECT_EQ (parameterOf (processor, id).getValue(), before.at (id)) << id;
        }
        // The expected gesture follows from the outcome: one full gesture if the value differs
        // from the snapshot, nothing if it is the same. New parameters are covered without
        // changing the test.
        for (const auto& id : parameterIdsOf (processor))
            if (! excludedIds.contains (id))
                EXPECT_EQ (gestures.kindsFor (id), parameterOf (processor, id).getValue() != before.at (id) ? "begin value end" : "")
                    << id;
        EXPECT_EQ (plainValueOf (processor, "release"), 4.0f);
        EXPECT_EQ (plainValueOf (processor, "weight"), 0.0f) << "absent from the file: its default";
        gestures.expectNoOpenGesture();
    }
}

// The audio thread reads the gains of every block while the message thread loads presets.
TEST (PresetLoading, NoBlockRenderedAcrossLoadsRunsAtAnotherGain)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    std::vector<juce::File> files;
    for (const auto& preset : presetsForTheFour())
        files.push_back (writeText (folder.getChildFile (juce::String (preset.name) + ".xml"), preset.text));

    VorlaneAudioProcessor processor;
    setTheFourAwayFromDefaults (processor);
    // Match gain follows the loudness readouts, which every load resets: off, the level shows the gains alone.
    setPlainValue (processor, "matchGainButton", 0.0f);
    SimulatedHost host (processor);
    ASSERT_TRUE (host.prepare (48000.0, 480, 2));
    // These point at the live atomic values inside the processor, so the audio thread can read
    // them without going through the state that the loads replace.
    auto* inputGain = processor.apvts.getRawParameterValue ("threshold");
    auto* outputGain = processor.apvts.getRawParameterValue ("output");
    // Taken back from the parameters rather than written as constants, so the exact comparisons
    // below are not upset by rounding when the values were set.
    const auto input = inputGain->load(), output = outputGain->load();

    std::atomic<bool> finished { false };
    int blocks = 0, blocksAtAnotherGain = 0, levelSteps = 0;
    // No ASSERT may stand between here and the join. It would return from the test, and destroying
    // a std::thread that is still joinable terminates the process.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 480);
                           float lastLevel = 0.0f;
                           while (! finished)
                           {
                               // Ten whole periods of 1 kHz, so a steady gain gives a steady level.
                               for (int i = 0; i < 480; ++i)
                                   for (int channel = 0; channel < 2; ++channel)
                                       buffer.setSample (channel, i, 0.1f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 48.0f));
                               // A block the host did not process says nothing about the gain, so
                               // it is neither counted nor used as the last level.
                               if (! host.processBlock (buffer).processed)
                                   continue;
                               if (inputGain->load() != input || outputGain->load() != output)
                                   ++blocksAtAnotherGain;
                               // The RMS of the first channel stands for the block. Both channels
                               // get the same input.
                               const auto level = juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, 0, 480));
                               // The first 200 blocks, 2 seconds at 480 samples and 48 kHz, only
                               // update the last level and leave time to settle. From block 201
                               // on, a change of more than 0.5 dB from one block to the next
                               // counts as a step.
                               if (++blocks > 200 && std::abs (level - lastLevel) > 0.5f)
                                   ++levelSteps;
                               lastLevel = level;
                           }
                       });
    // 20 rounds over 6 files make 120 loads. Running the message loop for 2 ms after each lets
    // work that was posted asynchronously happen while audio is still rendering.
    for (int round = 0; round < 20; ++round)
        for (const auto& file : files)
        {
            PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
    while (blocks < 400)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    finished = true;
    // The thread uses the counters, host and processor by reference, so it must end before the
    // results are judged and those locals are destroyed.
    audio.join();

    EXPECT_EQ (blocksAtAnotherGain, 0);
    EXPECT_EQ (levelSteps, 0);
    EXPECT_EQ (inputGain->load(), input);
    EXPECT_EQ (outputGain->load(), output);
}

// Only the author, the name and the parameter entries of a file reach the state.
TEST (PresetLoading, AFileWithManyRootAttributesLeavesAStateAsSmallAsAnOrdinaryOne)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeUserFolder();
    const juce::String entries = "<PARAM id=\"release\" value=\"4.0\"/><PARAM id=\"weight\" value=\"2.0\"/>";
    juce::String attributes;
    // Each attribute takes 6 characters plus its digits. 60000 of them come to 648,890 bytes,
    // which leaves the file below the 1 MiB asserted further down.
    for (int i = 0; i < 60000; ++i)
        attributes << " a" << i << "=\"1\"";
    // Both files share author, name and entries, and their file names have the same length. The
    // path that a load stores therefore takes equally many characters, and the two state sizes can
    // be compared exactly.
    const auto plain = writeText (folder.getChildFile ("Plain.xml"),
                                  "<ostrelAPVTS Author=\"Bo\" presetName=\"P\">" + entries + "</ostrelAPVTS>");
    // The EXTRA element repeats the id "weight" with the value 9. Weight must still come out as 2,
    // and the element must not add to the state.
    const auto heavy = writeText (folder.getChildFile ("Heavy.xml"),
                                  "<ostrelAPVTS Author=\"Bo\" presetName=\"P\"" + attributes + ">" + entries
                                      + "<EXTRA id=\"weight\" value=\"9\" note=\"x\"/></ostrelAPVTS>");
    ASSERT_LT (heavy.getSize(), 1024 * 1024);

    // Uses a new processor for each file so that nothing carries over. The checks inside are
    // EXPECT because ASSERT returns without a value, which a lambda returning a size does not
    // allow.
    auto stateSizeAfterLoading = [] (const juce::File& file)
    {
        VorlaneAudioProcessor processor;
        EXPECT_TRUE (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor));
        EXPECT_EQ (plainValueOf (processor, "weight"), 2.0f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state.getSize();
    };
    EXPECT_EQ (stateSizeAfterLoading (heavy), stateSizeAfterLoading (plain));
}
