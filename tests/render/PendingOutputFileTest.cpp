/*
 * Tests PendingOutputFile, which has output written to a hidden temporary file in the target's
 * folder and puts it in place only on commit. Each test makes one with create, which returns an
 * empty string on success, or a message with the pointer left null on refusal. It then writes
 * through createStream and commits, abandons or simply destroys the object. Afterwards the folder
 * listing and the target's bytes and mode are checked. Parameterised tables cover targets that
 * must be refused and names from 240 to 255 bytes long.
 */
#include "PendingOutputFile.h"

#include "RenderTestSupport.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using velthorn::files::PendingOutputFile;

namespace
{
    using testsupport::TempDirectory;

    // The target's content before each run; tests compare against it to show an uncommitted or
    // refused write never reached the target.
    const std::vector<uint8_t> previousTake { 'o', 'l', 'd', ' ', 't', 'a', 'k', 'e' };

    // Collects folder entries ending in .part, the mark of a temporary file here. The length check
    // above 5 skips a name that is only the suffix.
    std::vector<std::string> partFiles (const TempDirectory& dir)
    {
        std::vector<std::string> parts;

        for (const auto& name : dir.entries())
            if (name.size() > 5 && name.compare (name.size() - 5, 5, ".part") == 0)
                parts.push_back (name);

        return parts;
    }

    // The stream is destroyed when this helper returns, before any commit. An ASSERT inside a
    // helper returns only from the helper, so the calling test carries on after a failed write.
    void writeThrough (PendingOutputFile& pending, const std::string& text)
    {
        auto stream = pending.createStream();
        ASSERT_TRUE (stream->write (text.data(), text.size()));
    }

    // Keeps the permission, set-id and sticky bits (mask 07777). A failed stat leaves info zeroed,
    // so the mode then reads 0.
    mode_t modeOf (const std::string& path)
    {
        struct stat info {};
        ::stat (path.c_str(), &info);
        return info.st_mode & 07777;
    }

    TEST (PendingOutputFile, WritesBesideTheTargetAndMovesIntoPlaceOnCommit)
    {
        TempDirectory dir;
        const auto target = dir.path ("take.wav");
        rendertest::writeBytes (target, previousTake);

        std::unique_ptr<PendingOutputFile> pending;
        ASSERT_EQ (PendingOutputFile::create (target, pending), "");

        const auto temporary = pending->temporaryPath();
        // rfind with position 0 is a starts-with test. The temporary file sits in the target's own
        // folder, hidden by a leading dot and followed by a further dot before its other parts.
        EXPECT_EQ (temporary.rfind (dir.root() + "/.take.wav.", 0), 0u) << temporary;
        EXPECT_EQ (partFiles (dir).size(), 1u);

        writeThrough (*pending, "new take");
        EXPECT_EQ (rendertest::readBytes (target), previousTake) << "untouched until the commit";

        ASSERT_EQ (pending->commit(), "");
        EXPECT_EQ (rendertest::readBytes (target), (std::vector<uint8_t> { 'n', 'e', 'w', ' ', 't', 'a', 'k', 'e' }));
        // After commit no .part file is left, so the temporary file was moved rather than copied.
        EXPECT_TRUE (partFiles (dir).empty());

        // Destroying a committed object must not remove the file it moved into place.
        pending.reset();
        EXPECT_TRUE (rendertest::exists (target)) << "a committed file stays";
    }

    TEST (PendingOutputFile, LeavesNothingAndKeepsTheOldFileWhenNotCommitted)
    {
        TempDirectory dir;
        const auto target = dir.path ("take.wav");
        rendertest::writeBytes (target, previousTake);

        {
            // Leaving this block destroys pending without a commit. The folder must then hold only
            // the target, still with its old bytes.
            std::unique_ptr<PendingOutputFile> pending;
            ASSERT_EQ (PendingOutputFile::create (target, pending), "");
            writeThrough (*pending, "half a take");
        }

        EXPECT_EQ (rendertest::readBytes (target), previousTake);
        EXPECT_EQ (dir.entries(), (std::vector<std::string> { "take.wav" }));
    }

    TEST (PendingOutputFile, AbandonNamesTheReasonAndCleansUp)
    {
        TempDirectory dir;
        std::unique_ptr<PendingOutputFile> pending;
        ASSERT_EQ (PendingOutputFile::create (dir.path ("new.wav"), pending), "");

        // abandon returns a message naming both the target and the given reason, and removes the
        // temporary file. The later commit must fail rather than create anything.
        const auto reason = pending->abandon ("the encoder failed");

        EXPECT_NE (reason.find ("new.wav"), std::string::npos) << reason;
        EXPECT_NE (reason.find ("the encoder failed"), std::string::npos) << reason;
        EXPECT_TRUE (dir.entries().empty());
        EXPECT_NE (pending->commit(), "") << "nothing left to commit";
        EXPECT_TRUE (dir.entries().empty());
    }

    TEST (PendingOutputFile, KeepsTheModeOfAReplacedFileAndTheUmaskForANewOne)
    {
        TempDirectory dir;
        const auto replaced = dir.path ("replaced.wav");
        rendertest::writeBytes (replaced, previousTake);
        ::chmod (replaced.c_str(), 0640);

        // umask returns the previous mask, which is put back after the loop. 022 makes a new file
        // 0644 (0666 with 022 cleared), while the replaced file must keep the 0640 set above.
        const auto mask = ::umask (022);

        for (const auto& target : { replaced, dir.path ("fresh.wav") })
        {
            std::unique_ptr<PendingOutputFile> pending;
            ASSERT_EQ (PendingOutputFile::create (target, pending), "");
            writeThrough (*pending, "x");
            ASSERT_EQ (pending->commit(), "");
        }

        ::umask (mask);

        EXPECT_EQ (modeOf (replaced), 0640u);
        EXPECT_EQ (modeOf (dir.path ("fresh.wav")), 0644u);
    }

    TEST (PendingOutputFile, ReplacesTheFileASymbolicLinkPointsToAndKeepsTheLink)
    {
        TempDirectory dir;
        ASSERT_EQ (::mkdir (dir.path ("takes").c_str(), 0755), 0);
        const auto real = dir.path ("takes/real.wav");
        rendertest::writeBytes (real, previousTake);
        ASSERT_EQ (::symlink ("takes/real.wav", dir.path ("latest.wav").c_str()), 0);

        std::unique_ptr<PendingOutputFile> pending;
        ASSERT_EQ (PendingOutputFile::create (dir.path ("latest.wav"), pending), "");
        // Through the link, the temporary file is made beside the file the link points to, in
        // takes/, not beside the link. Commit then replaces real.wav's content and leaves
        // latest.wav a symbolic link.
        EXPECT_EQ (pending->temporaryPath().rfind (dir.path ("takes/.real.wav."), 0), 0u) << pending->temporaryPath();
        writeThrough (*pending, "new");
        ASSERT_EQ (pending->commit(), "");

        struct stat info {};
        ASSERT_EQ (::lstat (dir.path ("latest.wav").c_str(), &info), 0);
        EXPECT_TRUE (S_ISLNK (info.st_mode));
        EXPECT_EQ (rendertest::readBytes (real), (std::vector<uint8_t> { 'n', 'e', 'w' }));
    }

    // description selects the target in the test body; expectedText must appear in create's
    // message.
    struct UnwritableTarget
    {
        std::string description;
        std::string expectedText;
    };

    void PrintTo (const UnwritableTarget& c, std::ostream* os)
    {
        *os << c.description;
    }

    class PendingOutputFileRefuses : public ::testing::TestWithParam<UnwritableTarget>
    {
    };

    TEST_P (PendingOutputFileRefuses, WithAReasonAndWithoutLeavingAnything)
    {
        TempDirectory dir;
        rendertest::writeBytes (dir.path ("plain.wav"), previousTake);
        ASSERT_EQ (::mkdir (dir.path ("folder.wav").c_str(), 0755), 0);
        ASSERT_EQ (::symlink ("nowhere/x.wav", dir.path ("dangling.wav").c_str()), 0);

        const auto& c = GetParam();
        std::string target;

        // The description strings double as keys for choosing the target path among the prepared
        // entries.
        if (c.description == "a directory")            target = dir.path ("folder.wav");
        else if (c.description == "under a file")      target = dir.path ("plain.wav/out.wav");
        else if (c.description == "missing folder")    target = dir.path ("nope/out.wav");
        else if (c.description == "a device")          target = "/dev/null";
        else if (c.description == "a broken link")     target = dir.path ("dangling.wav");
        else if (c.description == "a system folder")   target = "/proc/velthorn-render-test.wav";

        std::unique_ptr<PendingOutputFile> pending;
        const auto error = PendingOutputFile::create (target, pending);

        // Besides the reason, the message must quote the target as output '...'. create must leave
        // pending null, and the folder must keep its three prepared entries unchanged.
        EXPECT_NE (error.find (c.expectedText), std::string::npos) << "got: " << error;
        EXPECT_NE (error.find ("output '" + target + "'"), std::string::npos) << "names the output: " << error;
        EXPECT_EQ (pending, nullptr);
        EXPECT_EQ (dir.entries(), (std::vector<std::string> { "dangling.wav", "folder.wav", "plain.wav" }));
        EXPECT_EQ (rendertest::readBytes (dir.path ("plain.wav")), previousTake);
    }

    // Each kind of unwritable target paired with the text its refusal must contain. Two of the
    // texts are the system's standard messages for ENOTDIR and ENOENT.
    INSTANTIATE_TEST_SUITE_P (
        Table, PendingOutputFileRefuses,
        ::testing::Values (UnwritableTarget { "a directory", "is a directory" },
                           UnwritableTarget { "under a file", "Not a directory" },
                           UnwritableTarget { "missing folder", "No such file or directory" },
                           UnwritableTarget { "a device", "not a regular file" },
                           UnwritableTarget { "a broken link", "symbolic link to nowhere" },
                           UnwritableTarget { "a system folder", "cannot write" }));

    TEST (PendingOutputFile, ReportsAWriteFailureAtCommit)
    {
        TempDirectory dir;
        std::unique_ptr<PendingOutputFile> pending;
        ASSERT_EQ (PendingOutputFile::create (dir.path ("out.wav"), pending), "");

        {
            auto stream = pending->createStream();
            ASSERT_TRUE (stream->write ("abc", 3));
            // A seek a file cannot take stands in for a failing disk.
            EXPECT_FALSE (stream->setPosition (-10));
            // The write after the refused seek also fails. Commit then reports the EINVAL text and
            // leaves no temporary file behind.
            EXPECT_FALSE (stream->write ("def", 3));
        }

        EXPECT_NE (pending->commit().find ("Invalid argument"), std::string::npos);
        EXPECT_TRUE (dir.entries().empty());
    }
}

namespace
{
    class PendingOutputFileLongName : public ::testing::TestWithParam<int>
    {
    };

    TEST_P (PendingOutputFileLongName, WorksUpToTheLongestLegalName)
    {
        // Every name the file system takes must work, however little room
        // it leaves for the temporary name's additions.
        TempDirectory dir;
        // GetParam() is the length of the whole name. For 255 that is 251 'n' characters plus
        // .wav. The range 240 to 255 reaches the usual 255-byte limit on a single name.
        const auto name = std::string (static_cast<size_t> (GetParam()) - 4, 'n') + ".wav";
        const auto target = dir.path (name);

        std::unique_ptr<PendingOutputFile> pending;
        ASSERT_EQ (PendingOutputFile::create (target, pending), "") << name.size() << " bytes";
        EXPECT_EQ (partFiles (dir).size(), 1u);

        writeThrough (*pending, "take");
        ASSERT_EQ (pending->commit(), "");
        EXPECT_EQ (dir.entries(), std::vector<std::string> { name });
        EXPECT_EQ (rendertest::readBytes (target), (std::vector<uint8_t> { 't', 'a', 'k', 'e' }));
    }

    // Range excludes its end, so the instances run bytes240 through bytes255.
    INSTANTIATE_TEST_SUITE_P (Lengths, PendingOutputFileLongName, ::testing::Range (240, 256),
                              [] (const ::testing::TestParamInfo<int>& info)
                              { return "bytes" + std::to_string (info.param); });

    TEST (PendingOutputFile, TemporaryNamesOfTwoLongNamesSharingABeginningDiffer)
    {
        // Shortened to fit, the two temporary names share everything but the
        // random part, which still keeps them apart.
        TempDirectory dir;
        // Both targets are 255 bytes long and differ only in the 251st character.
        const auto stem = std::string (250, 'n');

        std::unique_ptr<PendingOutputFile> first, second;
        ASSERT_EQ (PendingOutputFile::create (dir.path (stem + "1.wav"), first), "");
        ASSERT_EQ (PendingOutputFile::create (dir.path (stem + "2.wav"), second), "");
        EXPECT_NE (first->temporaryPath(), second->temporaryPath());
        // Two live objects give two .part files, neither one replacing the other.
        EXPECT_EQ (partFiles (dir).size(), 2u);
    }
}
