// Actions that fill the disk holding the cache folder (a small tmpfs in a private mount
// namespace): the action fails with one message and the document keeps what it had.

#include "EditTestHelpers.h"
#include "PrivateTmpfs.h"

using namespace klangorn::test;

TEST (DiskFullActions, LoadAndNormaliseThatFillTheDiskFailAndChangeNothing)
{
    if (! isInPrivateMountNamespace())
        return runCurrentTestWithPrivateMounts();
    ASSERT_TRUE (mountSmallCacheFolder (8 << 20)) << "mount: " << strerror (errno);
    const auto caches = VSettings::getCacheFolder();
    MessageRecorder boxes;
    TempFolder temp;   // outside the small file system

    // A load whose cache does not fit: the document never gets audio.
    {
        const auto wav = temp["long.wav"];
        ASSERT_TRUE (writeWav (wav, 2, 44100.0, 32, 200000, testSignal));   // 1.6 MB in the cache
        ASSERT_TRUE (fillLeaving (caches, 512 * 1024));
        VAudioFile doc (wav.getFullPathName());
        doc.load();
        ASSERT_TRUE (waitForActions (doc));
        pumpMessages (20);
        EXPECT_EQ (doc.getStatus(), statusLoadFailed);
        EXPECT_EQ (doc.getNumHistoryEntries(), 0);
        EXPECT_EQ (doc.getLength(), 0);
        EXPECT_EQ (boxes.count(), 1);
        caches.getChildFile ("filler").deleteFile();
    }

    // A normalise whose output does not fit: the document keeps its audio and history.
    {
        LoadedDocument doc (2, 44100.0, 50000, testSignal);   // 400 KB in the cache
        ASSERT_EQ (doc->getStatus(), statusReady);
        const auto original = readAll (*doc);
        ASSERT_TRUE (fillLeaving (caches, 300 * 1024));
        const int boxesBefore = boxes.count();
        doc->normalize (false, false, 0.9f);
        ASSERT_TRUE (waitForActions (*doc));
        pumpMessages (20);
        EXPECT_EQ (boxes.count(), boxesBefore + 1);
        EXPECT_TRUE (boxes.texts[boxesBefore].contains ("disk is not full")) << boxes.texts[boxesBefore];
        EXPECT_EQ (doc->getNumHistoryEntries(), 1);
        EXPECT_FALSE (doc->isModified());
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), original.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < original.getNumSamples(); ++i)
                ASSERT_EQ (after.getSample (c, i), original.getSample (c, i)) << c << " " << i;
        EXPECT_EQ (boxes.count(), boxesBefore + 1);   // reading it back found nothing missing
    }
}
