// File services: sorted listings, case-insensitive look-up, atomic writes,
// whole-file reads. The save's failures are tested with the world file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "support/temp_directory.h"

// The three names sort the same whether case is ignored or not, so the order checked is A.txt,
// b.txt, then the folder c.dir marked as a directory.
TEST(PlatformFiles, ListingIsSortedAndMarksFolders)
{
    TempDirectory folder;
    folder.Write("b.txt", "b");
    folder.Write("A.txt", "a");
    folder.MakeFolder("c.dir");
    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(folder.Path(), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "A.txt");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_TRUE(entries[2].isDirectory);
    // A folder that does not exist makes the listing return false.
    EXPECT_FALSE(platform::ListDirectory(folder.File("missing"), entries));
}

TEST(PlatformFiles, ResolvesNamesIgnoringCase)
{
    TempDirectory folder;
    folder.Write("Stone.DDS", "x");
    EXPECT_EQ(platform::ResolveFileName(folder.Path(), "stone.dds"), folder.File("Stone.DDS"));
    // A name with no match on disk comes back as the folder path joined with the name exactly as
    // asked.
    EXPECT_EQ(platform::ResolveFileName(folder.Path(), "none.dds"), folder.File("none.dds"));
}

TEST(PlatformFiles, AtomicWriterNeverDestroysTheOldFile)
{
    TempDirectory folder;
    folder.Write("world.vsk", "good");
    // Large enough that the disk has been asked to start on part of it.
    std::string large(9u << 20, '\0');
    // The bytes are 9 MiB (9 << 20). The pattern changes from byte to byte and also every 4096
    // bytes, so a dropped or misplaced block would change the compared content.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
    {
        platform::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(folder.File("world.vsk")));
        // This writes nine 1 MiB chunks, then the writer goes out of scope without Commit.
        for (size_t at = 0; at < large.size(); at += 1u << 20) ASSERT_TRUE(writer.Write(large.data() + at, 1u << 20));
        // abandoned without Commit, as when a save fails midway
    }
    EXPECT_EQ(folder.Read("world.vsk"), "good");
    EXPECT_FALSE(platform::FileExists(folder.File("world.vsk.tmp")));

    platform::AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("world.vsk")));
    ASSERT_TRUE(writer.Write("better", 6));
    ASSERT_TRUE(writer.Write(large.data(), large.size()));
    ASSERT_TRUE(writer.Commit());
    // The committed file holds both writes in order: the 6 bytes of "better" followed by the 9 MiB
    // block.
    EXPECT_TRUE(folder.Read("world.vsk") == "better" + large);

    platform::AtomicFileWriter nowhere;
    // Open fails when the parent folders are missing.
    EXPECT_FALSE(nowhere.Open(folder.File("no/such/folder/file")));

    // A rename that fails (a folder holds the name) leaves no temporary file.
    folder.Write("taken/inside", "x");
    // Writing "taken/inside" made "taken" a folder, so the final rename onto it fails with EISDIR.
    platform::AtomicFileWriter blocked;
    ASSERT_TRUE(blocked.Open(folder.File("taken")));
    ASSERT_TRUE(blocked.Write(large.data(), large.size()));
    EXPECT_FALSE(blocked.Commit());
    EXPECT_EQ(blocked.FailureText(), std::strerror(EISDIR));
    EXPECT_FALSE(blocked.FileInPlace());
    EXPECT_FALSE(platform::FileExists(folder.File("taken.tmp")));
}

TEST(PlatformFiles, ReadWholeFileRefusesWhatIsTooLargeAndReadsTheSystemFailed)
{
    TempDirectory folder;
    const std::string bytes(100, 'b');
    folder.Write("settings", bytes);
    std::vector<uint8_t> read;
    ASSERT_TRUE(platform::ReadWholeFile(folder.File("settings"), read, 100));
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    // The size limit is inclusive: the 100-byte file is read with a limit of 100 and refused with
    // 99.
    EXPECT_FALSE(platform::ReadWholeFile(folder.File("settings"), read, 99));
    platform::FailNextCalls(platform::FaultedCall::Read, 1, EIO);
    EXPECT_FALSE(platform::ReadWholeFile(folder.File("settings"), read, 100));
    platform::FailNextCalls(platform::FaultedCall::Read, 0, 0);
}

TEST(PlatformFiles, ScopedDirectoryIsRestored)
{
    TempDirectory folder;
    std::string before;
    ASSERT_TRUE(platform::GetCurrentDirectory(before));
    {
        // Leaving this scope restores the directory that was current when keep was made.
        platform::ScopedCurrentDirectory keep;
        ASSERT_TRUE(platform::SetCurrentDirectory(folder.Path()));
    }
    std::string after;
    ASSERT_TRUE(platform::GetCurrentDirectory(after));
    EXPECT_EQ(before, after);
}
