// Reading a file that must be a regular file: whatever else stands at the
// path is named and not read, a named pipe without a writer included (it
// must not wait for one), and no more than the limit is read, counted in
// bytes that arrive, not in the size the file claims.

#include "RegularFileContents.h"
#include "TemporaryFolderTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using velthorn::files::RegularFileContents;
    using Outcome = RegularFileContents::Outcome;

    // Each test gets its own fresh folder, removed afterwards, so short names like "a" can repeat
    // from test to test.
    class RegularFileContentsTest : public TemporaryFolderTest
    {
    protected:
        RegularFileContentsTest()
            : TemporaryFolderTest ("regular-file-contents")
        {
        }

        // The POSIX calls below (symlink, mkfifo, bind) need a plain path string rather than a
        // juce::File.
        std::string pathOf (const std::string& name) const
        {
            return folder.getChildFile (name).getFullPathName().toStdString();
        }
    };

    TEST_F (RegularFileContentsTest, AFileIsReadWhole)
    {
        // The 14 bytes come back unchanged, trailing newline included, well under the limit of
        // 100.
        const auto contents = RegularFileContents::read (write ("a", "<PROPERTIES/>\n"), 100);
        ASSERT_EQ (contents.outcome, Outcome::read);
        EXPECT_EQ (contents.bytes.toString(), "<PROPERTIES/>\n");
    }

    TEST_F (RegularFileContentsTest, AnEmptyFileIsReadAsNothing)
    {
        // An empty file is a successful read of zero bytes, not missing.
        const auto contents = RegularFileContents::read (write ("a", ""), 100);
        ASSERT_EQ (contents.outcome, Outcome::read);
        EXPECT_EQ (contents.bytes.getSize(), 0u);
    }

    TEST_F (RegularFileContentsTest, TheLimitIsTheMostThatIsRead)
    {
        // The limit is inclusive: 100 bytes with a limit of 100 reads, while 101 gives tooLarge.
        EXPECT_EQ (RegularFileContents::read (write ("a", std::string (100, 'x')), 100).outcome, Outcome::read);
        EXPECT_EQ (RegularFileContents::read (write ("b", std::string (101, 'x')), 100).outcome, Outcome::tooLarge);

        // Past the first buffer's worth.
        const auto big = RegularFileContents::read (write ("c", std::string (300000, 'y')), 300000);
        ASSERT_EQ (big.outcome, Outcome::read);
        EXPECT_EQ (big.bytes.getSize(), 300000u);
    }

    TEST_F (RegularFileContentsTest, NothingThereIsMissing)
    {
        // "none" is never created in the folder.
        EXPECT_EQ (RegularFileContents::read (folder.getChildFile ("none"), 100).outcome, Outcome::missing);
    }

    TEST_F (RegularFileContentsTest, ALinkToADeviceThatNeverEndsIsRefusedUnread)
    {
        // /dev/zero claims a size of 0 and gives zeros for ever.
        ASSERT_EQ (::symlink ("/dev/zero", pathOf ("zero").c_str()), 0);
        // The link is followed, and kind names the device it points at, not the link. The 1 MiB
        // limit does not let it be read.
        const auto contents = RegularFileContents::read (folder.getChildFile ("zero"), 1 << 20);
        EXPECT_EQ (contents.outcome, Outcome::notRegular);
        EXPECT_EQ (contents.kind, "a character device");
    }

    TEST_F (RegularFileContentsTest, ANamedPipeIsRefusedWithoutWaitingForAWriter)
    {
        ASSERT_EQ (::mkfifo (pathOf ("pipe").c_str(), 0644), 0);
        // No writer ever opens this pipe, so this call returns only if the pipe is refused without
        // waiting on it.
        const auto contents = RegularFileContents::read (folder.getChildFile ("pipe"), 100);
        EXPECT_EQ (contents.outcome, Outcome::notRegular);
        EXPECT_EQ (contents.kind, "a pipe");
    }

    TEST_F (RegularFileContentsTest, ASocketIsRefusedByName)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = pathOf ("socket");
        // sun_path is a fixed array, so the path plus its terminator must fit before strcpy.
        ASSERT_LT (path.size(), sizeof (address.sun_path));
        std::strcpy (address.sun_path, path.c_str());

        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE (fd, 0);
        // bind creates the socket file at the path, and closing the descriptor leaves that file
        // for read to find.
        ASSERT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);

        const auto contents = RegularFileContents::read (folder.getChildFile ("socket"), 100);
        EXPECT_EQ (contents.outcome, Outcome::notRegular);
        EXPECT_EQ (contents.kind, "a socket");
    }

    TEST_F (RegularFileContentsTest, ADirectoryIsRefusedByName)
    {
        ASSERT_TRUE (folder.getChildFile ("dir").createDirectory());
        // A directory is reported by its kind rather than as missing.
        const auto contents = RegularFileContents::read (folder.getChildFile ("dir"), 100);
        EXPECT_EQ (contents.outcome, Outcome::notRegular);
        EXPECT_EQ (contents.kind, "a directory");
    }
}
