// The Metadata panel against the real engine: its row layout and scroll bar, the eight values of
// the current file, tags typed with real keys (the document turns modified, the close asks the save
// question, the saved file carries the title), typing while the file is busy, and snapshots of both
// panels in English and Chinese at display scale 1 and 2 (written to $KLANGORN_SHOT_DIR).
#include "AudioFixtures.h"
#include "ShellTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "document/formats/VAudioFormatManager.h"
#include "ui/controls/VTabbedView.h"
#include "ui/panels/VHistoryView.h"
#include "ui/panels/VMetadataView.h"

using namespace klangorn::test;

namespace
{
using Holder = VMetadataView::ComponentHolder;

// Gives the text of a value whatever kind of component shows it. The location editor's line breaks
// are taken out, so the result compares equal to the plain path however the panel wrapped it.
juce::String textOf (juce::Component& c)
{
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        return editor->getText().removeCharacters ("\n");   // the location's breaks after separators
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->getText();
    // A component of neither kind yields a visible mark, so a comparison with an expected empty
    // value fails instead of passing unnoticed.
    return "?";
}

// The texts in row order: index 0 is Name, 1 Location, 4 Sample Rate and 5 to 7 the tags. A single
// comparison with a list of eight strings therefore checks both the values and their rows.
juce::StringArray valuesOf (VMetadataView& view)
{
    juce::StringArray values;
    for (int row = 0; row < Holder::numRows; ++row)
        values.add (textOf (view.getHolder().getValue (row)));
    return values;
}

/** Answers the save question of a closing document, and counts it. */
struct SaveQuestion : VAudioEngineObserver
{
    // The engine holds this object's address from here until the destructor removes it, so the
    // object has to stay where it was constructed.
    explicit SaveQuestion (CloseAnswer a) : answer (a) { VAudioEngine::getInstance()->addObserver (this); }
    ~SaveQuestion() override { VAudioEngine::getInstance()->removeObserver (this); }
    // Records the name as it reads when the question is put. The modified mark is part of it, so
    // "song.wav*" shows that the document already counted as modified at that moment.
    CloseAnswer audioEngineFileModifiedAlert (VAudioFile* file) override
    {
        asked.add (file->getFileName (true));
        return answer;
    }
    // Takes the name at the time of the callback. An entry ending in "*" thus proves that a status
    // change was announced after the document turned modified, not before.
    void audioEngineFileStatusChanged (VAudioFile* file) override { statusNames.add (file->getFileName (true)); }

    CloseAnswer answer;
    juce::StringArray asked, statusNames;
};

/** The panel on screen over the engine, with a temporary folder for the files it shows, answering
    the save question of a close with "Yes". */
struct PanelSavingOnClose
{
    // Members are destroyed in reverse order: the question leaves the engine first, then the
    // window input and the view go, and the folder goes last, after everything that may still
    // refer to its files.
    TempFolder folder;
    ClosesDocuments closes;
    VMetadataView view { programUiContext().engine };
    PeerInput input { view, { 30, 30, 320, 420 } };
    SaveQuestion question { VAudioEngineObserver::saveAndClose };
    VAudioEngine* engine = VAudioEngine::getInstance();
};

// Opens a file through the engine, makes it current and lets the panel catch up before returning.
// Null comes back when the engine opens nothing. EXPECT is used because ASSERT cannot return from
// a function with a result; after a failed wait the file is still returned.
VAudioFile* openAndWait (const juce::File& path)
{
    auto* engine = VAudioEngine::getInstance();
    auto* file = engine->openFile (path.getFullPathName());
    if (file != nullptr)
    {
        engine->setCurrentFile (file);
        EXPECT_TRUE (waitForActions (*file));
        pumpMessages (50);
    }
    return file;
}

// Writes 0.2 seconds of a 440 Hz sine in 16-bit stereo. Sox takes the container from the path's
// extension, so the same call makes the FLAC and the AIFF files.
bool makeSoxFile (const juce::File& path, int rate)
{
    return runTool ({ "sox", "-n", "-r", juce::String (rate), "-c", "2", "-b", "16", path.getFullPathName(), "synth", "0.2", "sine", "440" });
}
} // namespace

TEST (VMetadataView, RowsSitAtTheirPlacesAndScrollBelowTheirHeight)
{
    ClosesDocuments closes;
    VMetadataView view { programUiContext().engine };
    PeerInput input (view, { 30, 30, 320, 500 });
    auto& holder = view.getHolder();

    EXPECT_EQ (Holder::contentHeight, 366);
    // The rows end at 326 + 30 = 356, and a margin of 10 gives 366.
    EXPECT_EQ (holder.getHeight(), 366);
    // The scroll bar's thickness is kept free even while the bar is hidden, as it is at this
    // height, so its appearance does not change the width of the rows.
    EXPECT_EQ (holder.getWidth(), 320 - view.getViewport().getScrollBarThickness());
    // Name, Location, Codec, Format and Sample Rate, then the tags Title, Artist and Album.
    const int tops[] = { 10, 70, 144, 178, 212, 246, 286, 326 };
    // Each top is the previous top plus the previous height plus a gap of 10: 10 + 50 + 10 = 70,
    // then 70 + 64 + 10 = 144. A change to one height moves all rows below it and the content
    // height.
    const int heights[] = { 50, 64, 24, 24, 24, 30, 30, 30 };
    const char* captions[] = { "Name", "Location", "Codec", "Format", "Sample Rate", "Title", "Artist", "Album" };
    for (int row = 0; row < Holder::numRows; ++row)
    {
        SCOPED_TRACE (row);
        EXPECT_EQ (holder.getCaption (row).getBounds(), juce::Rectangle<int> (0, tops[row], 86, 24));
        EXPECT_EQ (holder.getCaption (row).getText(), captions[row]);
        // Values start 16 pixels right of the 86 pixel captions, at 102; taking 112 from the width
        // leaves 10 pixels free at the right.
        EXPECT_EQ (holder.getValue (row).getBounds(), juce::Rectangle<int> (102, tops[row], holder.getWidth() - 112, heights[row]));
    }
    EXPECT_TRUE (holder.nameEditor.isReadOnly() && holder.locationEditor.isReadOnly());
    EXPECT_FALSE (holder.titleEditor.isReadOnly() || holder.titleEditor.isMultiLine());
    EXPECT_EQ (holder.albumEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff25282a));
    EXPECT_FALSE (view.getViewport().getVerticalScrollBar().isVisible());

    // Shorter than the rows: a scroll bar, rows unchanged, and the wheel scrolls them.
    view.setSize (320, 200);
    pumpMessages (20);
    EXPECT_TRUE (view.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_EQ (holder.getHeight(), 366);
    // Album, the last row, now lies below the 200 visible pixels but keeps its place: the rows are
    // scrolled, not squeezed.
    EXPECT_EQ (holder.getValue (7).getBounds().getY(), 326);
    sendWheel (view.getViewport(), { 100, 100 }, 0.0f, -1.0f);
    pumpMessages (50);
    EXPECT_GT (view.getViewport().getViewPositionY(), 0);
}

TEST (VMetadataView, ValuesFollowTheCurrentFile)
{
    TempFolder folder;
    ClosesDocuments closes;
    VMetadataView view { programUiContext().engine };
    PeerInput input (view, { 30, 30, 320, 420 });
    EXPECT_EQ (valuesOf (view), juce::StringArray ({ "", "", "", "", "", "", "", "" }));

    ASSERT_TRUE (writeWav (folder["take one.wav"], 2, 44100.0, 16, 4410, [] (int, int) { return 0.1f; }));
    auto* wav = openAndWait (folder["take one.wav"]);
    ASSERT_NE (wav, nullptr);
    // The tags go in through setTags, which is expected to leave the document unmodified;
    // otherwise the check below that switching files stores nothing could not hold.
    wav->setTags ({ "wav title", "wav artist", "wav album" });
    ASSERT_TRUE (makeSoxFile (folder["other.flac"], 48000));
    auto* flac = openAndWait (folder["other.flac"]);
    ASSERT_NE (flac, nullptr);
    flac->setTags ({ "flac title", "flac artist", "flac album" });

    auto* engine = VAudioEngine::getInstance();
    // The FLAC became current when it was opened, so going to the WAV first makes both this switch
    // and the one back real changes of the current file.
    engine->setCurrentFile (wav);
    pumpMessages (50);
    const juce::StringArray wavValues (juce::Array<juce::String> { "take one.wav", folder["take one.wav"].getFullPathName(), "Pulse Code Modulation",
                                         ".wav", "44100 Hz", "wav title", "wav artist", "wav album" });
    EXPECT_EQ (valuesOf (view), wavValues);

    engine->setCurrentFile (flac);
    pumpMessages (50);
    EXPECT_EQ (valuesOf (view), juce::StringArray (juce::Array<juce::String> { "other.flac", folder["other.flac"].getFullPathName(), "Free Lossless Audio Codec",
                                                     ".flac", "48000 Hz", "flac title", "flac artist", "flac album" }));
    // Switching files stores nothing into either.
    EXPECT_FALSE (wav->isModified() || flac->isModified());

    ASSERT_TRUE (makeSoxFile (folder["c.aiff"], 22050));
    ASSERT_NE (openAndWait (folder["c.aiff"]), nullptr);
    EXPECT_EQ (textOf (view.getHolder().formatValue), ".aiff");
    EXPECT_EQ (textOf (view.getHolder().sampleRateValue), "22050 Hz");

    // MPEG audio is named by its layer: layer II is MP2 under either name.
    ASSERT_TRUE (makeWithFfmpeg (folder["d.mp2"], 0.2, 32000, 2, { "-c:a", "mp2" }));
    // The option -f mp2 forces an MP2 stream into a file named .mp3. The format row is expected to
    // read ".mp2" all the same, so it has to come from the content and not from the name.
    ASSERT_TRUE (makeWithFfmpeg (folder["e.mp3"], 0.2, 32000, 2, { "-c:a", "mp2", "-f", "mp2" }));
    for (auto* name : { "d.mp2", "e.mp3" })
    {
        ASSERT_NE (openAndWait (folder[name]), nullptr) << name;
        EXPECT_EQ (textOf (view.getHolder().codecValue), "MPEG Audio Layer 2") << name;
        EXPECT_EQ (textOf (view.getHolder().formatValue), ".mp2") << name;
        EXPECT_EQ (textOf (view.getHolder().sampleRateValue), "32000 Hz") << name;
    }

    // A new file: its untitled name, no location.
    auto* untitled = engine->newFile ("Untitled 1", 44100.0, 2);
    ASSERT_NE (untitled, nullptr);
    engine->setCurrentFile (untitled);
    ASSERT_TRUE (waitForActions (*untitled));
    pumpMessages (50);
    EXPECT_EQ (textOf (view.getHolder().nameEditor), "Untitled 1");
    EXPECT_EQ (textOf (view.getHolder().locationEditor), "");
    EXPECT_EQ (textOf (view.getHolder().sampleRateValue), "44100 Hz");
}

// A long location is broken after its separators, never inside a folder's or file's name, unless
// that name alone is wider than the row.
TEST (VMetadataView, LocationBreaksOnlyAfterSeparators)
{
    // The same font goes into wrapPath and into the measurements below; with another one the line
    // widths would not be comparable.
    const juce::Font font (14.0f);
    const juce::String path ("/home/someone/Recordings/Interviews 2026/second session/take one.wav");
    struct Case { float width; bool namesWiderThanRows; };
    // 1000 holds the whole path in one line, 200 and 150 force breaks between names, and 40 is
    // narrower than some single names, the one case in which a line may be too wide.
    for (const auto& c : { Case { 1000.0f, false }, Case { 200.0f, false }, Case { 150.0f, false }, Case { 40.0f, true } })
    {
        const auto lines = juce::StringArray::fromLines (Holder::wrapPath (path, font, c.width));
        // Joining the lines gives the path back, so wrapping adds line breaks and neither drops
        // nor repeats a character.
        EXPECT_EQ (lines.joinIntoString (""), path) << c.width;
        for (int i = 0; i < lines.size(); ++i)
        {
            if (i + 1 < lines.size())
                EXPECT_TRUE (lines[i].endsWithChar ('/')) << c.width << ": " << lines[i];
            // The last character is dropped first so that a closing separator does not count.
            // "Recordings/" becomes "Recordings" and is one piece, while "/home/" becomes "/home",
            // still holds a separator and must fit the width.
            const bool onePiece = lines[i].dropLastCharacters (1).containsChar ('/') == false;
            if (! onePiece)
                EXPECT_LE (font.getStringWidthFloat (lines[i]), c.width) << lines[i];
            else if (font.getStringWidthFloat (lines[i]) > c.width)
                EXPECT_TRUE (c.namesWiderThanRows) << lines[i];
        }
        // Checks both directions: one line at 1000, and at least one break at each narrower width.
        EXPECT_EQ (lines.size() == 1, c.width >= 1000.0f) << c.width;
    }

    // On the panel: the editor shows the path in lines that end at separators.
    TempFolder folder;
    ClosesDocuments closes;
    VMetadataView view { programUiContext().engine };
    PeerInput input (view, { 30, 30, 320, 420 });
    // The value column is at most 320 - 112 = 208 pixels wide, less the scroll bar, and these long
    // folder names make sure that the path does not fit into it.
    const auto deep = folder["Recordings of the second session/Interviews in the morning/take.wav"];
    ASSERT_TRUE (deep.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeWav (deep, 1, 44100.0, 16, 441, [] (int, int) { return 0.1f; }));
    ASSERT_NE (openAndWait (deep), nullptr);
    pumpMessages (50);
    // Read from the editor itself, because textOf would remove the very breaks under test.
    const auto shown = juce::StringArray::fromLines (view.getHolder().locationEditor.getText());
    // With a single line the loop below would check nothing and the test would pass empty.
    ASSERT_GT (shown.size(), 1);
    for (int i = 0; i + 1 < shown.size(); ++i)
        EXPECT_TRUE (shown[i].endsWithChar ('/')) << shown[i];
}

// The title typed with real keys goes into the document, which turns modified; closing it asks the
// save question, and "Yes" writes a file whose tags read back, in every writable format.
TEST (VMetadataView, TypedTitleMarksTheFileModifiedAndIsSavedOnYes)
{
    PanelSavingOnClose panel;

    // Half a second of a sawtooth from 0 to 0.49, the second channel one frame ahead: frame 75 of
    // channel 0 gives 75 % 50 = 25, so 0.25.
    ASSERT_TRUE (writeWav (panel.folder["source.wav"], 2, 44100.0, 16, 22050, [] (int c, int f) { return (float) ((f + c) % 50) / 100.0f; }));
    // Constructed here and not opened through the engine, so it never becomes the panel's file and
    // is not counted when the loop waits for the engine to hold no files.
    VAudioFile source (panel.folder["source.wav"].getFullPathName());
    source.load();
    ASSERT_TRUE (waitForActions (source));

    struct Case { const char* name; VAudioFileInfo format; };
    const Case cases[] = {
        { "song.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16) },
        { "song.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16) },
        { "song.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16) },
        { "song.ogg", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 32, 128000) },
        { "song.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 32, 192000) },
    };
    // Each round saves an untagged copy in one format, opens it, types into it, closes it with a
    // save and reads it back. It ends with a close, so that the next format starts from an empty
    // engine.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = panel.folder[c.name];
        source.saveAs (path.getFullPathName(), c.format, conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (source));
        auto* file = openAndWait (path);
        ASSERT_NE (file, nullptr);
        // Typing adds to what an editor already holds, so the exact texts expected below need a
        // file that starts without tags.
        ASSERT_EQ (file->getTags(), VAudioFileTags {});
        // The observer lives through all formats; without clearing, the exact comparison of asked
        // would still see the names from earlier rounds.
        panel.question.asked.clear();
        panel.question.statusNames.clear();

        auto& title = panel.view.getHolder().titleEditor;
        ASSERT_TRUE (focusByClick (title));
        typeText (title, "T1");
        pumpMessages (50);
        EXPECT_EQ (title.getText(), "T1");
        EXPECT_EQ (file->getTags().title, "T1");
        EXPECT_TRUE (file->isModified());
        EXPECT_TRUE (panel.question.statusNames.contains (juce::String (c.name) + "*"));

        // The artist's whole text, not trimmed.
        auto& artist = panel.view.getHolder().artistEditor;
        ASSERT_TRUE (focusByClick (artist));
        typeText (artist, "A ");
        pumpMessages (50);
        EXPECT_EQ (file->getTags(), (VAudioFileTags { "T1", "A ", "" }));

        // Passing noAnswer leaves the decision to the observers, and the returned value is the
        // answer that SaveQuestion gave.
        EXPECT_EQ (panel.engine->closeFile (file, VAudioEngineObserver::noAnswer), VAudioEngineObserver::saveAndClose);
        EXPECT_EQ (panel.question.asked, juce::StringArray (juce::String (c.name) + "*"));
        // The path is reopened only after the document has left the engine; an earlier read could
        // meet a file that is still being saved.
        ASSERT_TRUE (pumpMessagesUntil ([&panel] { return panel.engine->getNumFiles() == 0; }));

        auto* reopened = openAndWait (path);
        ASSERT_NE (reopened, nullptr);
        EXPECT_EQ (reopened->getTags(), (VAudioFileTags { "T1", "A ", "" }));
        EXPECT_EQ (textOf (panel.view.getHolder().titleEditor), "T1");
        // Tags that arrive by loading and are shown in the editors must not count as an edit.
        EXPECT_FALSE (reopened->isModified());
        panel.engine->closeFile (reopened, VAudioEngineObserver::closeWithoutSaving);
    }
}

// Keys and the close behind them arrive in one batch of input, as when the program is busy for a
// moment: the title is in the document with the last keystroke, so the close asks and saves it,
// and nothing announced afterwards puts the older title back into the editor.
TEST (VMetadataView, TitleIsInTheDocumentWithTheKeystrokeBeforeACloseQueuedBehindIt)
{
    PanelSavingOnClose panel;
    auto* file = openCurrentDocument (panel.folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    pumpMessages (50);

    auto& title = panel.view.getHolder().titleEditor;
    ASSERT_TRUE (focusByClick (title));
    auto* peer = panel.view.getPeer();
    ASSERT_NE (peer, nullptr);
    // The keys go straight to the window's peer, and no messages are pumped between here and
    // closeFile. The tag has to be stored within the key press itself; a store posted for later
    // would be missed by the two checks and by the close.
    for (auto c : juce::String ("T1"))
        ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress (c, juce::ModifierKeys(), c)));
    EXPECT_EQ (file->getTags().title, "T1");
    EXPECT_TRUE (file->isModified());

    EXPECT_EQ (panel.engine->closeFile (file, VAudioEngineObserver::noAnswer), VAudioEngineObserver::saveAndClose);
    EXPECT_EQ (panel.question.asked, juce::StringArray ("a.wav*"));
    ASSERT_TRUE (pumpMessagesUntil ([&panel] { return panel.engine->getNumFiles() == 0; }));
    auto* reopened = openAndWait (panel.folder["a.wav"]);
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getTags().title, "T1");

    // Typed on the reopened file, then the announcements its change sends are delivered.
    ASSERT_TRUE (focusByClick (title));
    // The editor already shows "T1" and the caret stands behind it, so the keys lead to "T12" and
    // "T123". An announcement that wrote an older title back would lose one or both of them.
    for (auto c : juce::String ("23"))
        ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress (c, juce::ModifierKeys(), c)));
    pumpMessages (100);
    EXPECT_EQ (title.getText(), "T123");
    EXPECT_EQ (reopened->getTags().title, "T123");
}

// A busy file's fields are emptied, and what is typed into them stays in the editor without
// reaching the document. Once the file is ready, the document's own value replaces it.
TEST (VMetadataView, TextTypedWhileTheFileIsBusyRevertsWhenItIsReady)
{
    TempFolder folder;
    ClosesDocuments closes;
    VMetadataView view { programUiContext().engine };
    PeerInput input (view, { 30, 30, 320, 420 });
    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    file->changeTags ({ "kept", "", "" });
    pumpMessages (50);
    auto& title = view.getHolder().titleEditor;
    ASSERT_EQ (title.getText(), "kept");
    ASSERT_TRUE (focusByClick (title));

    {
        // The edit is held for as long as this object lives, which is why waitForActions comes
        // after the block and not inside it.
        GatedEdit busy (*file);
        // Typing has to wait until the panel has emptied the field, or the emptying could arrive
        // later and wipe the typed text.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return title.getText().isEmpty(); }));   // emptied while busy
        pumpMessages (100);
        typeText (title, "XY");
        pumpMessages (50);
        EXPECT_EQ (title.getText(), "XY");
        EXPECT_EQ (file->getTags().title, "kept");
    }
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return title.getText() == "kept"; }));
    // One more round of messages, so that a late store of "XY" or of the empty text would show up
    // in the two checks that follow.
    pumpMessages (50);
    EXPECT_EQ (file->getTags().title, "kept");
    EXPECT_EQ (title.getText(), "kept");
}

// Both panels in their tabs with three files open, English and Chinese, at scale 1 and 2.
TEST (VMetadataView, SnapshotsOfBothPanels)
{
    TempFolder folder;
    ClosesDocuments closes;
    for (auto* name : { "drums.wav", "bass.wav" })
        ASSERT_NE (openCurrentDocument (folder[name]), nullptr);
    ASSERT_TRUE (makeSoxFile (folder["vocal take.flac"], 48000));
    auto* file = openAndWait (folder["vocal take.flac"]);
    ASSERT_NE (file, nullptr);
    file->changeTags ({ "Evening Song", "Quellmoor Ensemble", "Field Recordings" });
    // Two edits and one undo give the History snapshots both kinds of row: Normalize as the
    // current position and Remove as an undone entry with a line through it. Each action is waited
    // for before the next one starts.
    file->normalize (false, false, 0.9f);
    ASSERT_TRUE (waitForActions (*file));
    file->removeRange ({ 0, 100 });
    ASSERT_TRUE (waitForActions (*file));
    ASSERT_TRUE (file->undo());
    ASSERT_TRUE (waitForActions (*file));
    // Shown alone, at the end: an MP2, named by its layer.
    ASSERT_TRUE (makeWithFfmpeg (folder["broadcast.mp2"], 0.5, 48000, 2, { "-c:a", "mp2" }));
    auto* mp2 = VAudioEngine::getInstance()->openFile (folder["broadcast.mp2"].getFullPathName());
    ASSERT_NE (mp2, nullptr);
    ASSERT_TRUE (waitForActions (*mp2));
    // The MP2 is opened ahead of time but kept out of view; the snapshots of both tabs show the
    // FLAC with its tags and history.
    VAudioEngine::getInstance()->setCurrentFile (file);

    for (auto* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
    {
        const bool chinese = juce::String (lang).startsWith ("zh");
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        ScopedLanguage language (lang);
        // Lives for one language only, so the default has to be reset before the end of the loop
        // body destroys it.
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // The mappings must be in place before the tabs are made, since TRANS looks a caption up
        // at the moment it is called. JUCE takes ownership of the object passed in.
        if (chinese)
            juce::LocalisedStrings::setCurrentMappings (
                new juce::LocalisedStrings (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false));
        {
            // The inner block destroys the tabs and their window while the look and feel and the
            // mappings are still installed.
            VTabbedView tabs;
            tabs.addTab (TRANS ("Metadata"), juce::Colour (0xff2d2f33), new VMetadataView (programUiContext().engine), true);
            tabs.addTab (TRANS ("History"), juce::Colour (0xff2d2f33), new VHistoryView (programUiContext().engine), true);
            PeerInput input (tabs, { 20, 20, 300, 430 });
            pumpMessages (100);
            // Row 5 is Title. A translated caption shows that the mappings reached the panel;
            // without this check, English pictures could be written under the names ending in -zh.
            if (chinese)
                EXPECT_EQ (dynamic_cast<VMetadataView*> (tabs.getTabContentComponent (0))->getHolder().getCaption (5).getText(),
                           juce::String::fromUTF8 ("\xe6\xa0\x87\xe9\xa2\x98"));
            for (int tab = 0; tab < 2; ++tab)
            {
                tabs.setCurrentTabIndex (tab);
                for (const float scale : { 1.0f, 2.0f })
                {
                    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
                    // The new scale has to be taken up by the window before it is drawn.
                    pumpMessages (100);
                    const auto shot = renderComponentAt (tabs, scale);
                    // The picture is in physical pixels: 300 wide at scale 1 and 600 at scale 2.
                    EXPECT_EQ (shot.getWidth(), (int) (300 * scale));
                    writeShot (shot, juce::String (tab == 0 ? "metadata" : "history") + (chinese ? "-zh" : "-en")
                                               + "-scale" + juce::String ((int) scale));
                }
            }

            tabs.setCurrentTabIndex (0);
            VAudioEngine::getInstance()->setCurrentFile (mp2);
            pumpMessages (100);
            auto& holder = dynamic_cast<VMetadataView*> (tabs.getTabContentComponent (0))->getHolder();
            // The codec's name is translated, while the format below reads ".mp2" in both
            // languages.
            EXPECT_EQ (holder.codecValue.getText(), chinese ? juce::String::fromUTF8 ("MPEG \xe9\x9f\xb3\xe9\xa2\x91\xe7\xac\xac\xe4\xba\x8c\xe5\xb1\x82")
                                                            : juce::String ("MPEG Audio Layer 2"));
            EXPECT_EQ (holder.formatValue.getText(), ".mp2");
            for (const float scale : { 1.0f, 2.0f })
            {
                juce::Desktop::getInstance().setGlobalScaleFactor (scale);
                pumpMessages (100);
                writeShot (renderComponentAt (tabs, scale),
                                 juce::String ("metadata-mp2") + (chinese ? "-zh" : "-en") + "-scale" + juce::String ((int) scale));
            }
            // The next language starts its snapshots with whatever file is current, so the FLAC is
            // put back.
            VAudioEngine::getInstance()->setCurrentFile (file);
            pumpMessages (50);
        }
        // Scale, mappings and look and feel belong to the whole process and would carry over into
        // later tests.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
