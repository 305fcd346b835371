/*
 * Checks how PresetManagerOstrel finds preset folders, lists the XML files in one and orders them
 * for display. A PresetTestEnvironment built at the start of a test supplies the factory root, the
 * user folder and the home folder; the test fills them and then calls the static functions, which
 * take no environment and so must look at the same places. Nothing exists on disk until a helper
 * creates it, so the order of creation and listing matters. Results come back as juce::File
 * arrays, which the helpers reduce to names or full paths for comparison.
 */
#include <gtest/gtest.h>

#include "presets/PresetTestEnvironment.h"

namespace
{
juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    return names;
}

juce::StringArray pathsOf (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getFullPathName());
    return paths;
}

// Missing parent folders are created first, so a path such as Nested/inner.xml makes Nested as
// well. A failed ASSERT_TRUE leaves this function only; the calling test carries on with the
// failure recorded.
void touch (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<ostrelAPVTS/>"));
}

// The folder is passed to both calls because the order depends on its name as well as on the
// files: see the Curated cases below.
juce::Array<juce::File> presetsInDisplayOrder (const juce::File& folder)
{
    auto files = PresetManagerOstrel::getPresetFiles (folder);
    PresetManagerOstrel::sortPresetFilesForDisplay (files, folder);
    return files;
}
} // namespace

TEST (PresetFolders, ProductFolderContributesItsChildrenAndTheUserFolderSortsAmongThem)
{
    PresetTestEnvironment environment;
    const auto mastering = environment.makeFactoryCategory ("Mastering");
    environment.makeFactoryCategory ("Curated");
    environment.makeFactoryCategory ("brisolt/Drums");
    const auto nestedMastering = environment.makeFactoryCategory ("brisolt/Mastering");
    environment.makeUserFolder();

    const auto folders = PresetManagerOstrel::getPresetSubfolders();

    // Five folders from four factory categories and the user folder: brisolt is replaced by its
    // children Drums and Mastering, so its own name is absent. Both Mastering folders stay, since
    // their paths differ.
    EXPECT_EQ (namesOf (folders), juce::StringArray ({ "Curated", "Drums", "Mastering", "Mastering", "User" }));
    const auto paths = pathsOf (folders);
    // Equal names do not tell which Mastering is which, so the full paths are looked up, without
    // fixing the order of the two.
    EXPECT_TRUE (paths.contains (mastering.getFullPathName()));
    EXPECT_TRUE (paths.contains (nestedMastering.getFullPathName()));
    EXPECT_EQ (folders.getLast(), environment.userFolder());
}

TEST (PresetFolders, UserFolderIsSortedRatherThanAppended)
{
    PresetTestEnvironment environment;
    environment.makeFactoryCategory ("Vocals");
    environment.makeUserFolder();

    // Appending the user folder after the factory categories would give Vocals, User; sorting puts
    // User first.
    EXPECT_EQ (namesOf (PresetManagerOstrel::getPresetSubfolders()), juce::StringArray ({ "User", "Vocals" }));
}

TEST (PresetFolders, HiddenCategoriesAreListedAndPathsDifferingOnlyInCaseAppearOnce)
{
    PresetTestEnvironment environment;
    environment.makeFactoryCategory (".Hidden");
    environment.makeFactoryCategory ("Bass");
    // On a file system that ignores case this is the Bass folder again; elsewhere it is a second
    // one. The expected count of 2, with .Hidden, holds in both situations.
    environment.makeFactoryCategory ("bass");

    const auto names = namesOf (PresetManagerOstrel::getPresetSubfolders());

    EXPECT_EQ (names.size(), 2) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains (".Hidden"));
    // The second argument ignores case, so either spelling may be the one that is kept.
    EXPECT_TRUE (names.contains ("bass", true));
}

TEST (PresetFolders, MissingRootsGiveNoFoldersAndAFileAsRootGivesNoCategories)
{
    PresetTestEnvironment environment;
    EXPECT_TRUE (PresetManagerOstrel::getPresetSubfolders().isEmpty());

    // Puts a plain file where the factory root directory belongs. The path then exists but has no
    // categories to offer.
    touch (environment.factoryRoot());
    EXPECT_TRUE (PresetManagerOstrel::getPresetSubfolders().isEmpty());

    environment.makeUserFolder();
    // An unusable factory root does not stop the search: the user folder is still returned, as the
    // sole entry.
    EXPECT_EQ (PresetManagerOstrel::getPresetSubfolders(), juce::Array<juce::File> { environment.userFolder() });
}

TEST (PresetFolders, FolderListingWritesItsDiagnosticLines)
{
    PresetTestEnvironment environment;
    const auto curated = environment.makeFactoryCategory ("Curated");
    const auto root = environment.factoryRoot().getFullPathName();
    // Asking for the user folder's path does not create it, so the first listing below reports it
    // as missing.
    const auto user = environment.userFolder().getFullPathName();

    CapturedLog log;
    PresetManagerOstrel::getPresetSubfolders();

    EXPECT_EQ (log.lines, (juce::StringArray { "Checking factory presets directory: " + root,
                                               "Factory presets directory exists: true",
                                               "Found 1 factory preset categories",
                                               "Factory category: " + curated.getFullPathName(),
                                               "Checking user presets directory: " + user,
                                               "User presets directory exists: false",
                                               "User presets directory does not exist",
                                               "Total subfolders found: 1" }));

    environment.factoryRoot().deleteRecursively();
    environment.makeUserFolder();
    // The captured lines pile up across calls. Clearing them leaves just the second listing's
    // output, now with the factory root gone and the user folder present.
    log.lines.clear();
    PresetManagerOstrel::getPresetSubfolders();

    EXPECT_EQ (log.lines, (juce::StringArray { "Checking factory presets directory: " + root,
                                               "Factory presets directory exists: false",
                                               "Factory presets directory does not exist or is not a directory",
                                               "Checking user presets directory: " + user,
                                               "User presets directory exists: true",
                                               "Adding user presets folder: " + user,
                                               "Total subfolders found: 1" }));
}

TEST (PresetFolders, UserFolderLivesUnderTheDocumentsFolderOfHome)
{
    PresetTestEnvironment environment;
    EXPECT_EQ (environment.userFolder(),
               environment.homeFolder().getChildFile ("Documents/[Halcyra]/Presets/Brisolt/User"));
}

TEST (PresetFiles, OnlyXmlFilesOfAnyCaseAreListedUnderTheirOwnNames)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeFactoryCategory ("Mastering");
    touch (folder.getChildFile ("b.xml"));
    touch (folder.getChildFile ("A.XML"));
    touch (folder.getChildFile (".hidden.xml"));
    touch (folder.getChildFile ("notes.txt"));
    // Lies one level down and must stay out of the result, because the listing does not descend
    // into subfolders.
    touch (folder.getChildFile ("Nested/inner.xml"));
    // A directory whose name ends in .xml: matching the extension is not enough, the entry must
    // also be a file.
    folder.getChildFile ("folder.xml").createDirectory();

    const auto files = presetsInDisplayOrder (folder);

    // The dot sorts ahead of letters, and A.XML precedes b.xml with case ignored. Names keep the
    // case they have on disk.
    EXPECT_EQ (namesOf (files), juce::StringArray ({ ".hidden.xml", "A.XML", "b.xml" }));
    for (const auto& file : files)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_TRUE (PresetManagerOstrel::getPresetFiles (folder.getChildFile ("Missing")).isEmpty());
}

TEST (PresetFiles, DisplayOrderIgnoresCaseUsesNoNumericOrderAndPutsFreshStartFirstOnlyInCurated)
{
    struct Case
    {
        const char* folder;
        juce::StringArray files;
        juce::StringArray expected;
    };
    // Without numeric order "preset 10" precedes "Preset 2", because the character 1 is less than
    // 2. Fresh Start leads in Curated, whatever the case of either name, but in Mastering it takes
    // its alphabetical place between Air and Warm.
    const Case cases[] = {
        { "Mastering", { "Preset 2.xml", "preset 10.xml", "Bright.xml" }, { "Bright.xml", "preset 10.xml", "Preset 2.xml" } },
        { "CURATED", { "Warm.xml", "Air.xml", "fresh START.xml" }, { "fresh START.xml", "Air.xml", "Warm.xml" } },
        { "Curated", { "Fresh Start.xml" }, { "Fresh Start.xml" } },
        { "Mastering", { "Warm.xml", "Fresh Start.xml", "Air.xml" }, { "Air.xml", "Fresh Start.xml", "Warm.xml" } },
    };

    for (const auto& c : cases)
    {
        // A new environment per case keeps files apart: Mastering occurs twice, and leftovers from
        // the first case would show up in the last.
        PresetTestEnvironment environment;
        const auto folder = environment.makeFactoryCategory (c.folder);
        for (const auto& name : c.files)
            touch (folder.getChildFile (name));

        EXPECT_EQ (namesOf (presetsInDisplayOrder (folder)), c.expected) << c.folder;
    }
}

TEST (PresetFiles, EqualNamesKeepTheirListingOrder)
{
    PresetTestEnvironment environment;
    const auto folder = environment.makeFactoryCategory ("Mastering");
    touch (folder.getChildFile ("Same.xml"));
    touch (folder.getChildFile ("same.XML"));
    touch (folder.getChildFile ("SAME.xml"));

    const auto listed = PresetManagerOstrel::getPresetFiles (folder);
    auto sorted = listed;
    PresetManagerOstrel::sortPresetFilesForDisplay (sorted, folder);

    // The three names are equal when case is ignored, so the sort must be stable. The listing
    // itself is the reference because the order in which a file system returns entries is not
    // fixed.
    EXPECT_EQ (sorted, listed);
}
