// A user's tag change marks the document modified until a save completes; the saved title reads
// back after reopening in every writable format; a tag write that fails is reported and leaves the
// file on disk as it was.
#include "DocumentTestHelpers.h"
#include "FileSizeLimit.h"

#include "document/VPropertyNames.h"
#include "document/formats/VAudioFormatManager.h"

using namespace klangorn::test;

namespace
{
// Collects the names of changed properties in the order they arrive. It is registered for as long
// as it lives and keeps a reference to the document, so it must be destroyed first; declaring it
// after the document gives that order.
struct PropertyRecorder : VChangeListener
{
    explicit PropertyRecorder (VAudioFile& f) : file (f) { file.addChangeListener (this); }
    ~PropertyRecorder() override { file.removeChangeListener (this); }
    void changeMessageCallback (VChangeBroadcaster*, const juce::String& property) override { properties.add (property); }

    VAudioFile& file;
    juce::StringArray properties;
};

// Loading goes on after load() returns, hence the wait. The checks are EXPECT because ASSERT needs
// a function returning void, so a document that failed to load is still returned to the caller.
std::unique_ptr<VAudioFile> loadDocument (const juce::File& path)
{
    auto file = std::make_unique<VAudioFile> (path.getFullPathName());
    file->load();
    EXPECT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getStatus(), statusReady);
    return file;
}

// Repeats every 40 frames and stays between -100/256 and 99/256, in steps that 16 bits hold
// exactly. Channel 1, frame 40 gives (200 + 31) % 200 - 100 = -69, so about -0.27. The offset of
// 31 is no multiple of 5, so the first two channels never share a value.
float ramp (int channel, int frame)
{
    return (float) ((frame * 5 + channel * 31) % 200 - 100) / 256.0f;
}
} // namespace

TEST (VAudioFileTags, ChangeMarksTheDocumentModifiedUntilASaveCompletes)
{
    TempFolder temp;
    ASSERT_TRUE (writeWav (temp["a.wav"], 2, 44100.0, 16, 4410, ramp));
    auto file = loadDocument (temp["a.wav"]);
    ASSERT_FALSE (file->isModified());
    PropertyRecorder recorder (*file);

    // Tags read from the file change nothing; the same tags again are no change.
    file->setTags ({ "read", "", "" });
    file->changeTags ({ "read", "", "" });
    // Notices arrive through the message loop, so a wrongly sent one needs this chance to arrive
    // before its absence is checked.
    pumpMessages (20);
    EXPECT_FALSE (file->isModified());
    EXPECT_FALSE (recorder.properties.contains (VPropertyNames::status));

    file->changeTags ({ "T1", "", "" });
    EXPECT_TRUE (file->isModified());
    EXPECT_EQ (file->getFileName (true), "a.wav*");
    pumpMessages (20);
    // The whole record is compared, so this also proves that the status was announced once and no
    // other property was.
    EXPECT_EQ (recorder.properties.joinIntoString (","), VPropertyNames::status);

    ASSERT_TRUE (file->save (false));
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_FALSE (file->isModified());
    // A second document loads the file from disk, so the title cannot come from the first one's
    // memory.
    EXPECT_EQ (loadDocument (temp["a.wav"])->getTags().title, "T1");
}

TEST (VAudioFileTags, SavedTitleReadsBackAfterReopeningInEveryWritableFormat)
{
    TempFolder temp;
    ASSERT_TRUE (writeWav (temp["source.wav"], 2, 44100.0, 16, 44100, ramp));
    const auto source = loadDocument (temp["source.wav"]);

    struct Case { const char* name; VAudioFileInfo format; };
    const Case cases[] = {
        { "t.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16) },
        { "t.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16) },
        { "t.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16) },
        { "t.ogg", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 32, 128000) },
        { "t.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 32, 192000) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = temp[c.name];
        source->saveAs (path.getFullPathName(), c.format, conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (*source));
        ASSERT_TRUE (path.existsAsFile());

        // Opened without tags, given a title, saved to its own path, opened again.
        auto file = loadDocument (path);
        EXPECT_EQ (file->getTags(), (VAudioFileTags { "", "", "" }));
        // Measured on the encoded file rather than on the source, so the later comparison sees
        // only what the second save changed.
        const auto lengthBefore = file->getLength();
        file->changeTags ({ "T1", "Artist A", "Album B" });
        ASSERT_TRUE (file->isModified());
        ASSERT_TRUE (file->save (false));
        ASSERT_TRUE (waitForActions (*file));
        EXPECT_FALSE (file->isModified());
        // Dropped before the file is opened again, so the tags checked below can only come from
        // disk.
        file.reset();

        auto reopened = loadDocument (path);
        EXPECT_EQ (reopened->getTags(), (VAudioFileTags { "T1", "Artist A", "Album B" }));
        EXPECT_EQ (reopened->getInfo().format, c.format.format);
        // An MP3 encoded again gains the encoder's delay and padding (a frame or two).
        if (c.format.codec == codecMP3)
            EXPECT_NEAR ((double) reopened->getLength(), (double) lengthBefore, 2400.0);
        else
            EXPECT_EQ (reopened->getLength(), lengthBefore);
    }
}

TEST (VAudioFileTags, FailedTagWriteIsReportedAndLeavesTheFileAsItWas)
{
    TempFolder temp;
    ASSERT_TRUE (writeWav (temp["source.wav"], 2, 44100.0, 16, 44100, ramp));
    auto file = loadDocument (temp["source.wav"]);
    const auto target = temp["t.aiff"];
    // Makes t.aiff the document's own path, so the plain save() calls below write to it.
    file->saveAs (target.getFullPathName(), VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16),
                  conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (*file));
    ASSERT_TRUE (target.existsAsFile());
    juce::MemoryBlock before;
    // Taken while the file has no tags: its size sets the limit below and its bytes show whether
    // the failed save touched it.
    ASSERT_TRUE (target.loadFileAsData (before));

    juce::StringArray errors;
    file->setErrorHandler ([&errors] (const juce::String& title, const juce::String& message)
                           { errors.add (title + "|" + message); });
    file->changeTags ({ "A title long enough to need more room than the file had", "", "" });

    // The audio fits exactly; the tag chunk that follows it does not.
    {
        const FileSizeLimit diskFull ((rlim_t) before.getSize());
        ASSERT_TRUE (diskFull.isActive());
        // True means only that the save was started; the failure comes later through the error
        // handler.
        ASSERT_TRUE (file->save (false));
        // The wait belongs inside the block, because the limit is lifted at its end and a save
        // still running would then find room.
        ASSERT_TRUE (waitForActions (*file));
    }

    ASSERT_EQ (errors.size(), 1);
    EXPECT_EQ (errors[0], "Error|The tags of \"t.aiff\" could not be written.");
    // The document must stay modified, as its new title has not reached the disk.
    EXPECT_TRUE (file->isModified());
    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_TRUE (after == before);
    EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);   // no temporary file left

    // With room again the same save succeeds.
    ASSERT_TRUE (file->save (false));
    ASSERT_TRUE (waitForActions (*file));
    // Still the one error from the first attempt; the retry must add none.
    EXPECT_EQ (errors.size(), 1);
    EXPECT_FALSE (file->isModified());
    // Reads the tags straight from the file, past the document that still holds the title in
    // memory.
    EXPECT_EQ (VAudioFormatManager().readTags (target.getFullPathName()).title,
               "A title long enough to need more room than the file had");
}
