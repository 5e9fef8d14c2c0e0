// A document whose cache files were deleted or cut short under it (a cleaner, an earlier full
// disk, a user emptying the cache folder): playback goes on with silence and says so once, while
// anything that would copy the lost audio fails and changes nothing.

#include "AudioFixtures.h"
#include "EditTestHelpers.h"

#include "document/actions/VSampleTypeConvertAction.h"
#include "document/actions/VSaveAction.h"

#include <unistd.h>

using namespace klangorn::test;

namespace
{
} // namespace

// Each kind of damage gets a freshly loaded document, and the six operations then run on it in
// turn. As each must fail without a trace, the checks after one also confirm the starting state of
// the next.
TEST (MissingCacheAudio, SavesExportsAndEditsFailWhileTargetsAndTheDocumentStayAsTheyWere)
{
    const VAudioFileInfo wav = VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16);
    const VAudioFileInfo flac = VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16);

    struct Damage
    {
        const char* name;
        std::function<void (VAudioCache&)> apply;
    };
    const Damage damages[] = {
        { "deleted", [] (VAudioCache& cache) { cache.getSampleFile().deleteFile(); cache.getPeakFile().deleteFile(); } },
        { "cut to a third", [] (VAudioCache& cache) {
              const auto path = cache.getSampleFile().getFullPathName();
              // Unlike a deleted file, this one can still be found but ends early, and the peak
              // file stays whole. The assertion returns from the lambda alone, which must
              // therefore return void.
              ASSERT_EQ (::truncate (path.toRawUTF8(), cache.getSampleFile().getSize() / 3), 0);
          } },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        LoadedDocument doc (2, 44100.0, 30000, testSignal);
        ASSERT_EQ (doc->getLength(), 30000);
        // The 1000 extra frames bring the length to 31000 and leave the document modified, so
        // saving has something to write.
        doc->addAction (std::make_unique<TestInsertAction> (doc.file.get(), 0, 1000, 0.25f));   // has a cache of its own
        ASSERT_TRUE (waitForActions (*doc));
        ASSERT_TRUE (doc->isModified());
        // Entry 0 holds the loaded audio. The damage waits until the insert has finished, so the
        // edit itself cannot trip over it.
        damage.apply (doc->getHistoryEntry (0)->getOutputCache());

        MessageRecorder boxes;
        const auto source = juce::File (doc->getFilePath());
        const auto existingWav = doc.temp["existing.wav"], existingFlac = doc.temp["existing.flac"];
        ASSERT_TRUE (writeSineWav (existingWav, 22050, 1, 16, 777));
        // Plain text will do, because this target is only ever compared byte for byte.
        ASSERT_TRUE (existingFlac.replaceWithText ("an older export"));
        const juce::File targets[] = { source, existingWav, existingFlac };
        std::vector<juce::MemoryBlock> before;
        for (auto& target : targets)
            before.push_back (contentsOf (target));

        // Playback reads silence where the audio went, and the user hears why once.
        readAll (*doc);
        // The second read meets the same gap again, yet the count below must still be 1.
        readAll (*doc);
        pumpMessages (20);
        ASSERT_EQ (boxes.count(), 1);
        EXPECT_TRUE (boxes.texts[0].contains ("no longer available")) << boxes.texts[0];

        const int entries = doc->getNumHistoryEntries();
        struct Operation
        {
            const char* name;
            std::function<void()> run;
        };
        // A true result from save only shows that it was started; its failure appears once the
        // actions have been waited for.
        const Operation operations[] = {
            { "save", [&] { EXPECT_TRUE (doc->save (false)); } },
            { "save as over an existing file", [&] { doc->saveAs (existingWav.getFullPathName(), wav, conversionQualityHigh, ditherOff); } },
            { "export to FLAC", [&] { doc->saveAs (existingFlac.getFullPathName(), flac, conversionQualityHigh, ditherOff); } },
            { "normalise", [&] { doc->normalize (false, false, 0.9f); } },
            { "sample rate conversion", [&] { doc->addAction (std::make_unique<VSampleTypeConvertAction> (doc.file.get(), 22050.0, 2, 16, 1, 0)); } },
            { "remove with a crossfade", [&] { doc->removeRange ({ 2000, 25000 }); } },
        };
        for (const auto& operation : operations)
        {
            SCOPED_TRACE (operation.name);
            // Boxes add up over the whole pass, so each operation is measured against the count
            // just before it.
            const int boxesBefore = boxes.count();
            operation.run();
            ASSERT_TRUE (waitForActions (*doc));
            pumpMessages (20);
            EXPECT_EQ (boxes.count(), boxesBefore + 1);
            // All three files are compared after every operation, not just the one it writes to.
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ (contentsOf (targets[i]), before[i]) << targets[i].getFileName();
            EXPECT_EQ (doc->getFilePath(), source.getFullPathName());
            EXPECT_TRUE (doc->isModified());
            EXPECT_EQ (doc->getNumHistoryEntries(), entries);
            // A removal that went through would take out 25000 - 2000 = 23000 frames and leave
            // 8000.
            EXPECT_EQ (doc->getLength(), 31000);
        }
    }
}
