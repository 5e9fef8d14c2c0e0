#include "EditTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/actions/VCopyAction.h"

using namespace klangorn::test;

namespace
{
/** A document opened through the engine, closed without saving at the end. */
struct EngineDocument
{
    EngineDocument (int numFrames, const std::function<float (int, int)>& value)
    {
        const auto wav = temp["doc.wav"];
        writeWav (wav, 1, 44100.0, 32, numFrames, value);
        file = VAudioEngine::getInstance()->openFile (wav.getFullPathName());
        if (file != nullptr)
            waitForActions (*file);
    }
    ~EngineDocument()
    {
        if (file != nullptr)
        {
            waitForActions (*file);
            VAudioEngine::getInstance()->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
        }
    }
    TempFolder temp;
    VAudioFile* file = nullptr;
};
} // namespace

TEST (VAudioEngineClipboard, CopyPasteAndCutFollowTheSelection)
{
    auto* engine = VAudioEngine::getInstance();
    EngineDocument doc (10000, [] (int, int i) { return 0.0001f * (float) i; });
    ASSERT_NE (doc.file, nullptr);
    engine->setCurrentFile (doc.file);
    auto& file = *doc.file;
    const auto original = readAll (file);

    file.setSelection ({ 100, 1100 });
    ASSERT_TRUE (engine->copy());
    auto clipboard = engine->getClipboard();
    ASSERT_NE (clipboard, nullptr);
    ASSERT_TRUE (clipboard->waitUntilDone (20000));
    waitForActions (file);
    EXPECT_EQ (clipboard->getOutputCache().getNumFrames(), 1000);

    // Empty selection: inserted at the play head.
    file.setSelection ({ 0, 0 });
    file.setPlayHead (5000, false);
    ASSERT_TRUE (engine->paste());
    waitForActions (file);
    EXPECT_EQ (file.getLength(), 11000);
    EXPECT_EQ (file.getCurrentAction()->getRange(), juce::Range<juce::int64> (5000, 6000));
    EXPECT_EQ (readAll (file).getSample (0, 5500), original.getSample (0, 600));

    // A selection is replaced.
    file.setSelection ({ 200, 700 });
    ASSERT_TRUE (engine->paste());
    waitForActions (file);
    EXPECT_EQ (file.getLength(), 11500);
    EXPECT_EQ (readAll (file).getSample (0, 700), original.getSample (0, 600));

    // Copy with nothing selected takes (and selects) the whole file; cut then removes it all.
    file.setSelection ({ 0, 0 });
    ASSERT_TRUE (engine->cut());
    waitForActions (file);
    EXPECT_EQ (engine->getClipboard()->getRange().getLength(), 11500);
    EXPECT_EQ (file.getLength(), 0);
    EXPECT_EQ (clipboard.use_count(), 1); // the replaced clipboard lives on only where still used

    engine->clearClipboard();
    EXPECT_EQ (engine->getClipboard(), nullptr);
    EXPECT_FALSE (engine->paste());
}
