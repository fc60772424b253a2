// File-layer cases shared by the native tests and the Wine tests, so that the
// POSIX layer is held to what the Win32 layer really does. The including file
// provides, before including this:
//   std::string makeScratchFolder();            fresh empty folder, ending in a backslash
//   void removeScratchFolder(const std::string&);
//   bool holdFile(const std::string&);         holds an existing file open without
//       sharing, as another program may; false when that fails
//   void releaseHeldFiles();
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"

// Each test gets its own fresh folder in root, which ends in a backslash, so every path in the
// cases is simply root plus a name written with backslashes, even where the POSIX layer runs
// underneath.
class FileSemantics : public ::testing::Test {
protected:
    void SetUp() override { root = makeScratchFolder(); }
    void TearDown() override
    {
        // Holds are let go before the folder is removed, so no file in it is still held open while
        // removal runs.
        releaseHeldFiles();
        removeScratchFolder(root);
    }

    void put(const std::string& name, const std::string& bytes)
    {
        // ASSERT_TRUE inside a void helper ends only this helper, not the calling test, so a
        // failed put is reported and the test goes on with its next step.
        ASSERT_TRUE(writeWholeFile(root + name, bytes)) << name;
    }
    // A file that cannot be read becomes "<missing>", so an existing empty file, which reads as
    // "", never compares equal to an absent one.
    std::string contentOf(const std::string& name) { return readWholeFile(root + name).value_or("<missing>"); }

    std::string root;
};

TEST_F(FileSemantics, WritingReplacesTheWholeContentByteForByte)
{
    // The length 9 is given explicitly because byte 6 of the literal is a zero byte; built from
    // the literal alone the string would stop at the 6 bytes "line\r\n".
    const std::string bytes("line\r\n\0\xE4\xFF", 9);
    put("a.bin", bytes);
    EXPECT_EQ(contentOf("a.bin"), bytes);
    // Writing 2 bytes over the 9 must leave exactly those 2: the old tail may not survive past the
    // new end.
    put("a.bin", "xy");
    EXPECT_EQ(contentOf("a.bin"), "xy");
    put("a.bin", "");
    // An empty write still leaves a file behind, which has_value tells apart from no file at all.
    ASSERT_TRUE(readWholeFile(root + "a.bin").has_value());
    EXPECT_EQ(contentOf("a.bin"), "");
}

TEST_F(FileSemantics, ReadingAndWritingFailWhereThereIsNoFile)
{
    ASSERT_TRUE(createDirectory(root + "sub"));
    // The paths are, in order: a file that was never made, a folder, the same folder spelled with
    // a trailing backslash, and a file inside a folder that does not exist.
    const std::vector<std::string> paths = {"missing.txt", "sub", "sub\\", "nowhere\\a.txt"};
    for (const std::string& name : paths) {
        EXPECT_FALSE(readWholeFile(root + name).has_value()) << name;
        // Writing missing.txt would succeed and create it, since its folder exists; only the read
        // is expected to fail for it.
        if (name == "missing.txt")
            continue;
        EXPECT_FALSE(writeWholeFile(root + name, "x")) << name;
    }
    // The failed write into nowhere must not have created the folder on its way.
    EXPECT_FALSE(findEntry(root + "nowhere").found);
}

TEST_F(FileSemantics, RenameNeverReplacesAnExistingTarget)
{
    struct Case {
        const char* from;
        const char* to;
        bool renamed;
    };
    // The cases run in order and build on each other: "free" exists only after the third case has
    // moved "a" there, and "dir2" only after the fourth, so the fifth finds a folder in its way.
    const Case cases[] = {
        {"a", "b", false},        // target exists: both stay as they were
        {"missing", "c", false},  // no source
        {"a", "free", true},      // free target
        {"dir", "dir2", true},    // folders move too
        {"free", "dir2", false},  // a folder in the way
    };
    put("a", "A");
    put("b", "B");
    ASSERT_TRUE(createDirectory(root + "dir"));
    for (const Case& c : cases)
        EXPECT_EQ(renameFile(root + c.from, root + c.to), c.renamed) << c.from << " -> " << c.to;
    // After the loop, b still holds its own bytes, a's bytes have moved to free, and the failed
    // rename from missing created no c.
    EXPECT_EQ(contentOf("b"), "B");
    EXPECT_EQ(contentOf("free"), "A");
    EXPECT_FALSE(findEntry(root + "a").found);
    EXPECT_FALSE(findEntry(root + "c").found);
    EXPECT_TRUE(findEntry(root + "dir2").isDirectory);
}

TEST_F(FileSemantics, CreateDirectoryMakesExactlyOneNewFolder)
{
    put("file", "x");
    ASSERT_TRUE(createDirectory(root + "existing"));
    struct Case {
        const char* name;
        bool created;
    };
    // An existing folder or an existing file both block creation; a missing parent fails rather
    // than creating two levels; a trailing backslash still creates the folder.
    const Case cases[] = {
        {"new", true},
        {"existing", false},
        {"file", false},
        {"missing\\child", false},
        {"withslash\\", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(createDirectory(root + c.name), c.created) << c.name;
    EXPECT_TRUE(findEntry(root + "new").isDirectory);
    // The failed "missing\\child" case must not have left its parent folder behind.
    EXPECT_FALSE(findEntry(root + "missing").found);
}

TEST_F(FileSemantics, DeleteRemovesFilesOnly)
{
    put("file", "x");
    ASSERT_TRUE(createDirectory(root + "dir"));
    EXPECT_TRUE(deleteFile(root + "file"));
    EXPECT_FALSE(findEntry(root + "file").found);
    // Deleting a file that is already gone counts as a failure, not as success.
    EXPECT_FALSE(deleteFile(root + "file"));
    // A folder is refused even when it is empty, and it stays in place.
    EXPECT_FALSE(deleteFile(root + "dir"));
    EXPECT_TRUE(findEntry(root + "dir").isDirectory);
}

TEST_F(FileSemantics, ListingTellsEmptyFromMissingFromAFile)
{
    ASSERT_TRUE(createDirectory(root + "empty"));
    ASSERT_TRUE(createDirectory(root + "full"));
    put("full\\a", "1");
    put("full\\b.txt", "2");
    ASSERT_TRUE(createDirectory(root + "full\\sub"));
    put("plain", "x");
    struct Case {
        const char* pattern;
        ListResult result;
        std::vector<std::string> names; // sorted
    };
    // Every successful listing includes "." and ".." as the Win32 find functions report them; a
    // pattern under a missing folder or under a plain file fails and adds no names.
    const Case cases[] = {
        {"empty\\*.*", ListResult::Listed, {".", ".."}},
        {"full\\*.*", ListResult::Listed, {".", "..", "a", "b.txt", "sub"}},
        {"missing\\*.*", ListResult::Failed, {}},
        {"plain\\*.*", ListResult::Failed, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(listFolder(root + c.pattern, &names), c.result) << c.pattern;
        // Sorting first means the test does not depend on the order in which the layer returns
        // names; the expected lists are already written sorted.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST_F(FileSemantics, FindEntryTellsFilesFromFolders)
{
    put("file", "");
    ASSERT_TRUE(createDirectory(root + "dir"));
    struct Case {
        const char* name;
        bool found;
        bool isDirectory;
    };
    // A missing entry reports isDirectory as false as well, not just found as false.
    const Case cases[] = {{"file", true, false}, {"dir", true, true}, {"missing", false, false}};
    for (const Case& c : cases) {
        const FoundEntry entry = findEntry(root + c.name);
        EXPECT_EQ(entry.found, c.found) << c.name;
        EXPECT_EQ(entry.isDirectory, c.isDirectory) << c.name;
    }
}

// The program composes "<home>\" + "\velquor_ZV\...", so paths carry a doubled backslash.
TEST_F(FileSemantics, DoubledBackslashesActAsOneSeparator)
{
    // root already ends in a backslash, so data holds two backslashes in a row before velquor_ZV.
    const std::string data = root + "\\velquor_ZV\\";
    ASSERT_TRUE(createDirectory(data));
    EXPECT_TRUE(writeWholeFile(data + "data.ini", "[General]\r\n"));
    // The same file is read back through a single backslash, so both spellings name one file.
    EXPECT_EQ(contentOf("velquor_ZV\\data.ini"), "[General]\r\n");
    EXPECT_TRUE(renameFile(data + "data.ini", data + "icon_0.png"));
    std::vector<std::string> names;
    EXPECT_EQ(listFolder(data + "*.*", &names), ListResult::Listed);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "icon_0.png"}));
    EXPECT_TRUE(findEntry(root + "\\velquor_ZV").isDirectory);
    EXPECT_TRUE(deleteFile(data + "icon_0.png"));
    // The doubled spelling names the folder that already exists, so creating it a second time
    // fails.
    EXPECT_FALSE(createDirectory(root + "\\velquor_ZV"));
}

// Names in the folder that begin like a temporary of the write side.
inline std::vector<std::string> temporariesIn(const std::string& folder)
{
    // rfind with start position 0 can match only at the beginning of the name, which makes it a
    // prefix test. If the listing fails, found stays empty and no temporaries are reported.
    std::vector<std::string> names;
    std::vector<std::string> found;
    listFolder(folder + "*.*", &found);
    for (const std::string& name : found)
        if (name.rfind(TEMPORARY_PREFIX, 0) == 0)
            names.push_back(name);
    return names;
}

// Another program holding a file open without sharing, as a picture viewer or
// a virus scanner may: the file can be neither read, nor replaced, nor renamed,
// nor deleted, by any spelling of its path, and a write leaves no temporary
// behind; it is still listed, and the files beside it are free.
TEST_F(FileSemantics, AFileHeldWithoutSharingStaysAsItWas)
{
    put("icon_1.png", "face");
    put("icon_2.png", "other");
    ASSERT_TRUE(holdFile(root + "icon_1.png"));
    // Each operation is tried through both the plain path and the doubled-backslash spelling, so a
    // different spelling does not get past the hold.
    for (const std::string& path : {root + "icon_1.png", root + "\\icon_1.png"}) {
        EXPECT_FALSE(readWholeFile(path).has_value()) << path;
        EXPECT_FALSE(writeWholeFile(path, "new")) << path;
        EXPECT_FALSE(renameFile(path, root + "icon_0.png")) << path;
        EXPECT_FALSE(deleteFile(path)) << path;
        EXPECT_TRUE(findEntry(path).found) << path;
    }
    // The refused writes above must also have removed whatever temporary they made.
    EXPECT_TRUE(temporariesIn(root).empty());
    // The refused renames must not have created their target.
    EXPECT_FALSE(findEntry(root + "icon_0.png").found);
    std::vector<std::string> names;
    EXPECT_EQ(listFolder(root + "*.*", &names), ListResult::Listed);
    EXPECT_NE(std::find(names.begin(), names.end(), "icon_1.png"), names.end());
    // The neighbouring file can still be written, renamed and deleted while icon_1.png is held.
    EXPECT_TRUE(writeWholeFile(root + "icon_2.png", "new"));
    EXPECT_TRUE(renameFile(root + "icon_2.png", root + "icon_3.png"));
    EXPECT_TRUE(deleteFile(root + "icon_3.png"));

    releaseHeldFiles();
    // Once the hold ends, the file still has its first content, and every operation refused before
    // now succeeds.
    EXPECT_EQ(contentOf("icon_1.png"), "face");
    EXPECT_TRUE(writeWholeFile(root + "icon_1.png", "new"));
    EXPECT_TRUE(renameFile(root + "icon_1.png", root + "icon_0.png"));
    EXPECT_TRUE(deleteFile(root + "icon_0.png"));
}

// Tests that install the failFileStep hook. TearDown clears the hook first, so a hook left in
// place, for instance when an assertion ends a test early, does not act during cleanup or in a
// later test.
class FileFaults : public FileSemantics {
protected:
    void TearDown() override
    {
        failFileStep = nullptr;
        FileSemantics::TearDown();
    }
};

TEST_F(FileFaults, AWriteFailingAtAnyStepLeavesTheOldFileAndNoTemporary)
{
    // These are the steps a whole-file write reports to the hook; each one in turn is made to
    // fail.
    const FileStep steps[] = {FileStep::CreateTemporary, FileStep::WriteTemporary, FileStep::FlushTemporary,
                              FileStep::Replace};
    for (bool existed : {true, false}) {
        for (FileStep step : steps) {
            const std::string name = "data.ini";
            // The result is ignored because there may be no file yet, either in the first round or
            // in a round where existed is false.
            deleteFile(root + name);
            if (existed)
                put(name, "old settings");
            std::vector<FileStep> seen;
            // The hook records every step it sees, checks that it is given the target path and not
            // a temporary's, and fails only the chosen step.
            failFileStep = [&](FileStep s, const std::string& path) {
                seen.push_back(s);
                EXPECT_EQ(path, root + name);
                return s == step;
            };
            EXPECT_FALSE(writeWholeFile(root + name, "new settings"));
            failFileStep = nullptr;
            // A failed write leaves either the old settings or no file at all, never new or
            // partial bytes.
            EXPECT_EQ(contentOf(name), existed ? "old settings" : "<missing>") << static_cast<int>(step);
            EXPECT_TRUE(temporariesIn(root).empty()) << static_cast<int>(step);
            // The failing step is the last one the hook saw, so the write calls no further step
            // after a failure.
            EXPECT_EQ(seen.back(), step);
        }
    }
}

TEST_F(FileFaults, DeleteAndRenameFailAsTheSystemWouldRefuse)
{
    put("a", "A");
    failFileStep = [](FileStep s, const std::string& path) {
        // root ends in a backslash, so root + "a" contains "\\a" and matches; root + "b" does not.
        return (s == FileStep::Delete || s == FileStep::Rename) && path.find("\\a") != std::string::npos;
    };
    EXPECT_FALSE(deleteFile(root + "a"));
    EXPECT_FALSE(renameFile(root + "a", root + "b"));
    EXPECT_EQ(contentOf("a"), "A");
    EXPECT_FALSE(findEntry(root + "b").found);
    failFileStep = nullptr;
    // With the hook cleared, the same calls succeed, which shows the earlier refusals came only
    // from the hook.
    EXPECT_TRUE(renameFile(root + "a", root + "b"));
    EXPECT_TRUE(deleteFile(root + "b"));
}

TEST_F(FileFaults, TemporariesAreNamedLikeNoSlotOrSkinFile)
{
    std::vector<std::string> temporaries;
    // The hook takes a listing at the Replace step, while the temporary still exists, and returns
    // false so that the write goes on to complete.
    failFileStep = [&](FileStep s, const std::string&) {
        if (s == FileStep::Replace)
            temporaries = temporariesIn(root);
        return false;
    };
    put("skin3_l1", "layer");
    // Exactly one temporary existed at that moment.
    ASSERT_EQ(temporaries.size(), 1u);
    const std::string& name = temporaries[0];
    EXPECT_EQ(name.find("icon_"), std::string::npos) << name;
    // Leaving out its last three characters, the temporary's name must not contain "skin".
    EXPECT_EQ(name.substr(0, name.size() - 3).find("skin"), std::string::npos) << name;
    // After the replace, the temporary is gone and the target holds the new bytes.
    EXPECT_TRUE(temporariesIn(root).empty());
    EXPECT_EQ(contentOf("skin3_l1"), "layer");
}
