// The raw import's offset from the dialog's results to the bytes read, and the import through the
// commands: 64 bits all the way, an offset at or past the file's end refused with a message. These
// tests run without an X server (ctest runs them with DISPLAY unset).
#include "ShellTestSupport.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "ui/commands/VMainDialogs.h"
#include "ui/commands/VProgramCommands.h"

using namespace klangorn::test;

namespace
{
constexpr juce::int64 gib = juce::int64 (1) << 30;
constexpr int rawFrames = 64;

/** The sample of frame i: a ramp no hole of zeros can imitate. */
juce::int16 rawSample (int i) { return (juce::int16) (1000 + 37 * i); }

/** A sparse raw file: a hole of offset bytes, then rawFrames 16-bit mono samples. */
bool writeSparseRaw (const juce::File& file, juce::int64 offset)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (offset))
        return false;
    for (int i = 0; i < rawFrames; ++i)
        if (! out.writeShort (rawSample (i)))
            return false;
    out.flush();
    return ! out.getStatus().failed();
}

/** What the import dialog writes for a 44.1 kHz mono 16-bit file read from offset. */
struct RawImportResults
{
    RawImportResults (const juce::File& file, juce::int64 offset)
    {
        values.set (VDialogKeys::filePath, file.getFullPathName());
        values.set (VDialogKeys::sampleRate, 44100);
        values.set (VDialogKeys::channels, 1);
        values.set (VDialogKeys::bitDepth, 16);
        values.set (VDialogKeys::offset, offset);
    }
    VDialogResults values;
};

/** Collects the engine's error messages instead of showing them while it lives. */
struct EngineErrors
{
    explicit EngineErrors (VAudioEngine& e) : engine (e)
    {
        engine.setErrorHandler ([this] (const juce::String&, const juce::String& message) { messages.add (message); });
    }
    ~EngineErrors() { engine.setErrorHandler (nullptr); }
    VAudioEngine& engine;
    juce::StringArray messages;
};
} // namespace

// The offset the dialog hands back, read by the conversion, reaches the reader intact: from 2 GiB
// on a 32-bit offset turns negative (the import fails), from 4 GiB on it wraps (wrong bytes).
TEST (VMainDialogs, RawImportOffsetsPastTwoAndFourGiBReadTheBytesThere)
{
    TempFolder folder;
    for (const auto offset : { 3 * gib, 5 * gib })
    {
        SCOPED_TRACE (offset);
        const auto file = folder["sparse.pcm"];
        ASSERT_TRUE (writeSparseRaw (file, offset));
        RawImportResults results (file, offset);

        const auto request = VMainDialogs::ImportRawData::from (results.values);
        EXPECT_EQ (request.path, file.getFullPathName());
        EXPECT_EQ (request.info.rawDataOffset, offset);

        auto info = request.info;
        VAudioFileTags tags;
        const auto reader = VAudioFormatManager().createReaderFor (request.path, info, tags);
        if (reader == nullptr)
        {
            ADD_FAILURE() << "the import fails";
            continue;
        }
        EXPECT_EQ (reader->lengthInSamples, rawFrames);
        juce::AudioBuffer<float> read (1, rawFrames);
        read.clear();
        reader->read (&read, 0, rawFrames, 0, true, false);
        int wrongFrames = 0;
        for (int i = 0; i < rawFrames; ++i)
            wrongFrames += read.getSample (0, i) != rawSample (i) / 32768.0f ? 1 : 0;
        EXPECT_EQ (wrongFrames, 0) << "frames read from another place than the offset";
    }
}

// Through the commands: an import from 3 GiB opens the document, makes it current and loads the
// samples there; an offset at or past the end of the file opens nothing and says why.
TEST (VMainDialogs, RawImportThroughTheCommandsKeepsTheOffsetAndRefusesOneThatLeavesNoWholeFrame)
{
    TempFolder folder;
    ClosesDocuments closes;
    auto* engine = VAudioEngine::getInstance();
    EngineErrors errors (*engine);
    VProgramCommands::NoWindows host;
    VProgramCommands commands (programUiContext(), host);

    const auto file = folder["take.pcm"];
    ASSERT_TRUE (writeSparseRaw (file, 3 * gib));
    RawImportResults far (file, 3 * gib);
    commands.dialogResultReturned (VDialogIds::importRawData, far.values);
    auto* imported = engine->getCurrentFile();
    ASSERT_NE (imported, nullptr);
    ASSERT_TRUE (waitForActions (*imported));
    EXPECT_EQ (imported->getStatus(), statusReady) << errors.messages.joinIntoString ("\n");
    ASSERT_EQ (imported->getLength(), rawFrames);
    const auto samples = readAll (*imported);
    for (int i = 0; i < rawFrames; ++i)
        ASSERT_EQ (samples.getSample (0, i), rawSample (i) / 32768.0f) << "frame " << i;

    const auto size = file.getSize();
    // One byte left of a two-byte frame is refused as firmly as an offset past the end.
    for (const auto offset : { size - 1, size, size + 1, size + 4 * gib })
    {
        SCOPED_TRACE (offset);
        errors.messages.clear();
        RawImportResults pastTheEnd (file, offset);
        commands.dialogResultReturned (VDialogIds::importRawData, pastTheEnd.values);
        EXPECT_EQ (engine->getNumFiles(), 1) << "nothing opened";
        EXPECT_EQ (engine->getCurrentFile(), imported);
        ASSERT_EQ (errors.messages.size(), 1);
        EXPECT_TRUE (errors.messages[0].contains ("take.pcm")) << errors.messages[0];
        EXPECT_TRUE (errors.messages[0].contains (juce::String (offset) + " bytes")) << errors.messages[0];
        EXPECT_TRUE (errors.messages[0].contains (juce::String (size) + " bytes")) << errors.messages[0];
    }
}
