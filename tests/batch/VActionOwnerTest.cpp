/*
 * Checks that actions queued under an owner tag can be counted and cancelled apart from the rest
 * of a document's queue, and that an export leaves an existing target untouched. The owner tests
 * queue work while a ScopedActionOwner lives and cancel it through the owner's address. They then
 * wait for the queue to drain before reading history, audio or the state of a pending close.
 */
#include "DocumentTestHelpers.h"

#include "document/VAudioFile.h"

using namespace klangorn::test;

// An owner counts and stops only the actions it queued; the user's own go on.
TEST (VActionOwnerTest, CancellingAnOwnerLeavesOtherActionsRunning)
{
    // Sixty seconds, 2,646,000 frames per channel, keep the first normalise busy: the count of 2
    // below needs both tagged actions still pending.
    LoadedDocument document (2, 44100.0, 44100 * 60, [] (int c, int i) { return 0.25f * (float) std::sin (0.01 * i * (c + 1)); });
    // Only the address matters, as the tag that tells this owner's actions apart.
    int owner = 0;
    {
        const VAudioFile::ScopedActionOwner tag (*document, &owner);
        document->normalize (false, false, 1.0f);
        document->normalize (false, false, 0.5f);
    }
    document->normalize (false, false, 0.75f);   // the user's
    EXPECT_EQ (document->getNumPendingActionsOf (&owner), 2);
    // The user's action is pending without an owner, yet asking for null gives 0 and not 1.
    EXPECT_EQ (document->getNumPendingActionsOf (nullptr), 0);

    document->cancelActionsOf (&owner);
    ASSERT_TRUE (waitForActions (*document, 60000));
    EXPECT_EQ (document->getNumPendingActionsOf (&owner), 0);
    // The loaded state plus the user's normalise. The peak checked below could not show this
    // alone, since 0.75 is the last target even if the tagged actions had run.
    ASSERT_EQ (document->getNumHistoryEntries(), 2);
    EXPECT_EQ (document->getHistoryEntry (1)->getOwnerTag(), nullptr);
    EXPECT_NEAR (readAll (*document).getMagnitude (0, (int) document->getLength()), 0.75f, 2.0e-3f);
}

TEST (VActionOwnerTest, ExportNeverReplacesAnExistingFile)
{
    LoadedDocument document (2, 44100.0, 1000, [] (int, int i) { return (float) (i % 50) / 100.0f; }, 16);
    const auto target = document.temp["exists.wav"];
    ASSERT_TRUE (target.replaceWithText ("keep me"));
    juce::StringArray errors;
    document->setErrorHandler ([&errors] (const juce::String&, const juce::String& message) { errors.add (message); });
    document->exportTo (target.getFullPathName(), VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16),
                        conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (*document));
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_EQ (errors.size(), 1);
    EXPECT_FALSE (document->isModified());
    EXPECT_EQ (document->getFilePath(), document.wavFile.getFullPathName());
}

// An owner's waiting save taken off the queue never runs: a close waiting on it hears so and the
// document stays open, as when every action is cancelled.
TEST (VActionOwnerTest, CancellingAnOwnersWaitingSaveEndsTheCloseWaitingOnIt)
{
    for (const bool everyAction : { false, true })
    {
        SCOPED_TRACE (everyAction ? "every action" : "the owner's");
        LoadedDocument document (2, 44100.0, 44100 * 60, [] (int c, int i) { return 0.25f * (float) std::sin (0.01 * i * (c + 1)); });
        int owner = 0;
        {
            const VAudioFile::ScopedActionOwner tag (*document, &owner);
            document->normalize (false, false, 0.5f);   // runs while the save waits behind it
            ASSERT_TRUE (document->save (true));
        }
        // The close must still be waiting here, or the check after the cancel would pass without
        // proving anything.
        ASSERT_TRUE (document->isCloseAfterSavePending());
        if (everyAction)
            document->cancelAllActions();
        else
            document->cancelActionsOf (&owner);
        ASSERT_TRUE (waitForActions (*document, 60000));
        EXPECT_FALSE (document->isCloseAfterSavePending());
        EXPECT_EQ (document->getNumPendingActionsOf (&owner), 0);
    }
}
