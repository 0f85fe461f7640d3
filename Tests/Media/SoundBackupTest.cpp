// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFixture.h"

#include "Engine/Media/SoundInterface.h"

#include <sys/stat.h>

namespace {

// Checks how the sound manager backs up files and puts them back, by writing files in the user's
// folder, changing them after the backup and reading what a restore leaves. Counting the regular
// files in the folder shows whether temporary copies remain. The tests cover direct file paths,
// recorded sounds reached through a reference, and a copy that cannot be created.
size_t FilesIn(const std::filesystem::path& folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST_F(SoundTest, BackupsRestoreContentsAndAbsence)
{
    const std::filesystem::path user = mHost.userFolder;
    const std::string kept = (user / "kept.snd").string();
    const std::string fresh = (user / "fresh.snd").string();
    const std::string big(5000, 'x');
    WriteText(kept, big + "original");
    Start();

    mManager->BackupFile(kept);
    mManager->BackupFile(fresh);
    ASSERT_EQ(mManager->Backups().size(), 2u);
    const std::string temp = mManager->Backups().front().tempPath;
    // The file did not exist, so its entry has no copy. Restoring it means removing whatever was
    // written since.
    EXPECT_TRUE(mManager->Backups().back().tempPath.empty()) << "nothing to copy";
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), user) << "beside the file, in the user's folder";
    struct stat info;
    ASSERT_EQ(stat(temp.c_str(), &info), 0);
    // Only the owner may read or write the copy.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    WriteText(kept, "recorded over");
    WriteText(fresh, "new recording");
    mManager->RestoreAllBackups();
    EXPECT_EQ(ReadText(kept), big + "original");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(mManager->Backups().empty());
    EXPECT_EQ(FilesIn(user), 1u);

    // Deleting the backups keeps what the files hold now.
    mManager->BackupFile(kept);
    WriteText(kept, "keep this");
    mManager->DeleteBackupFiles();
    EXPECT_EQ(ReadText(kept), "keep this");
    EXPECT_EQ(FilesIn(user), 1u);
}

TEST_F(SoundTest, RecordedSoundBackupsGoThroughTheReference)
{
    Add(1004, MakeRecordedSoundPayload("voice.snd"));
    Add(1005, RawSound(10, 1));
    Start();
    const std::filesystem::path file = std::filesystem::path(mHost.userFolder) / "voice.snd";
    WriteText(file, "first take");
    EXPECT_EQ(BackupRecordedSound(4), 1);
    EXPECT_EQ(BackupRecordedSound(5), 0) << "not a reference";
    WriteText(file, "second take");
    EXPECT_EQ(RestoreRecordedSound(4), 1);
    EXPECT_EQ(ReadText(file), "first take");

    // The reference is still there, but without a user's folder it leads to no file, so both calls
    // answer 0.
    mHost.userFolder.clear();
    EXPECT_EQ(RecordedSoundExists(4), 0) << "no current user";
    EXPECT_EQ(BackupRecordedSound(4), 0);
}

TEST_F(SoundTest, ABackupThatCouldNotBeMadeNeverDeletesTheFile)
{
    // A folder so deep that the file fits in a path but its backup copy's
    // longer name does not: the copy cannot be created.
    std::filesystem::path folder = mFolder.Path();
    // Each round adds a slash and 200 letters. The loop ends between 3837 and 4037 characters,
    // which leaves 50 to 250 for the last name, within the usual limit of 255 for one component.
    while (folder.string().size() + 201 < 4038)
        folder /= std::string(200, 'd');
    folder /= std::string(4087 - folder.string().size(), 'e');   // 4088 in all
    ASSERT_EQ(folder.string().size(), 4088u);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "a").string();
    WriteText(file, "the only take");
    Start();
    mManager->BackupFile(file);
    ASSERT_EQ(mManager->Backups().size(), 1u);
    // The path is empty as for a file that never existed, but here the file was present. The
    // restore has to tell the two apart and leave the newer take alone.
    EXPECT_TRUE(mManager->Backups().front().tempPath.empty());
    WriteText(file, "a newer take");
    mManager->RestoreBackupFile(file);
    EXPECT_EQ(ReadText(file), "a newer take");
    EXPECT_TRUE(mManager->Backups().empty());
}

} // namespace
