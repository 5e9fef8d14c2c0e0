// The new-file, raw-import, normalise and sample-type conversion panels: their layout, what OK
// hands on, and the keys typed into their fields.
#include "DialogTestSupport.h"

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatManager.h"
#include "ui/commands/VMainDialogs.h"
#include "ui/dialogs/VImportRawDataView.h"
#include "ui/dialogs/VNewFileView.h"
#include "ui/dialogs/VNormalizedView.h"
#include "ui/dialogs/VSampleTypeConversionView.h"

using namespace klangorn::test;

namespace
{
/** Opens a dialog through the factory and lets its window come up. */
template <typename Panel>
Panel* openDialog (const char* id, RecordingResultListener& listener)
{
    // The factory builds the window and panelOf picks the panel out of it. The panel belongs to
    // the window, so the returned pointer is good only until the dialog closes.
    auto* panel = panelOf<Panel> (VDialogFactory::getInstance()->createDialogWindow (programUiContext(), id, &listener));
    pumpMessages (50);
    return panel;
}

// Comparing the whole list at once checks the number of components and their order along with
// their positions.
juce::Array<int> yPositions (const juce::Array<juce::Component*>& components)
{
    juce::Array<int> ys;
    for (auto* c : components)
        ys.add (c->getY());
    return ys;
}

// An Array of a derived pointer type does not convert to an Array of Component pointers, though
// each single pointer does, so the elements are copied one by one.
template <typename Type>
juce::Array<juce::Component*> asComponents (const juce::Array<Type*>& typed)
{
    juce::Array<juce::Component*> components;
    for (auto* t : typed)
        components.add (t);
    return components;
}

/** A raw import panel in its window for a chosen file. */
VImportRawDataView* openRawImport (RecordingResultListener& listener, const juce::File& raw,
                                   std::unique_ptr<ScopedFileChoiceAnswers>& answers)
{
    // The answer must be in place before the dialog is opened, because the factory asks for the
    // file while it creates the window. The object is handed to the caller so that it outlives
    // this helper. The list type is spelled out since make_unique cannot deduce it from bare
    // braces.
    answers = std::make_unique<ScopedFileChoiceAnswers> (std::initializer_list<juce::File> { raw });
    return openDialog<VImportRawDataView> (VDialogIds::importRawData, listener);
}
} // namespace

TEST (VNewFileView, OkAtOnceGivesUntitledCdQualityStereo)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    auto* panel = openDialog<VNewFileView> (VDialogIds::newFile, listener);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 322);
    EXPECT_EQ (panel->getHeight(), 204);
    const auto boxes = childrenOfType<juce::ComboBox> (*panel);
    ASSERT_EQ (boxes.size(), 3);
    // The rows are 37 pixels apart: a box height of 29 and a gap of 8, so 50, 87, 124.
    EXPECT_EQ (yPositions (asComponents (boxes)), (juce::Array<int> { 50, 87, 124 }));
    EXPECT_EQ (boxes[0]->getBounds(), juce::Rectangle<int> (85, 50, 214, 29));

    click (panel->getOkButton());
    // The count is asserted first, as the values below mean something only if the listener was
    // called exactly once.
    ASSERT_EQ (listener.calls(), 1);
    EXPECT_EQ (listener["FileName"].toString(), "Untitled");
    EXPECT_EQ ((int) listener["Samplerate"], 44100);
    EXPECT_EQ ((int) listener["Channels"], 2);
    EXPECT_EQ ((int) listener["BitDepth"], 16);
}

TEST (VNewFileView, ChoicesReachTheListenerAsNumbers)
{
    ScopedDialogCleanup cleanup;
    struct Case { int rateIndex, channelsIndex, depthIndex; int rate, channels, depth; };
    // The channel count is the item index plus one: 0 gives 1, 5 gives 6 and 8 gives 9. Rates and
    // depths come from their lists instead: rate index 0 is 8000 and 13 is 384000, while depth
    // index 0 is 8, 2 is 24 and 3 is 32.
    for (auto c : { Case { 3, 0, 3, 16000, 1, 32 }, Case { 13, 8, 0, 384000, 9, 8 }, Case { 0, 5, 2, 8000, 6, 24 } })
    {
        RecordingResultListener listener;
        auto* panel = openDialog<VNewFileView> (VDialogIds::newFile, listener);
        ASSERT_NE (panel, nullptr);
        const auto boxes = childrenOfType<juce::ComboBox> (*panel);
        // The boxes come in the order rate, channels, depth, from top to bottom, and the indices
        // here depend on it.
        boxes[0]->setSelectedItemIndex (c.rateIndex);
        boxes[1]->setSelectedItemIndex (c.channelsIndex);
        boxes[2]->setSelectedItemIndex (c.depthIndex);
        click (panel->getOkButton());
        EXPECT_EQ ((int) listener["Samplerate"], c.rate);
        EXPECT_EQ ((int) listener["Channels"], c.channels);
        EXPECT_EQ ((int) listener["BitDepth"], c.depth) << "the float item gives 32, unmarked";
    }
}

TEST (VNewFileView, ReturnInTheNameFieldConfirmsWithTheTypedName)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    auto* panel = openDialog<VNewFileView> (VDialogIds::newFile, listener);
    ASSERT_NE (panel, nullptr);
    auto* field = childrenOfType<juce::TextEditor> (*panel)[0];
    ASSERT_NE (field, nullptr);
    // The field needs the keyboard focus before text is typed into it.
    ASSERT_TRUE (focusByClick (*field));
    typeText (*field, "Take 2");   // replaces the selected "Untitled"
    // Fetched while the panel still exists; after Return the window and the panel in it go.
    juce::Component::SafePointer<juce::Component> window (panel->getParentComponent());

    pressKey (*field, juce::KeyPress (juce::KeyPress::returnKey));
    // The call is waited for here, where the tests that click OK check it at once.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.calls() == 1; }));
    EXPECT_EQ (listener["FileName"].toString(), "Take 2");
    EXPECT_TRUE (waitUntilDeleted (window));
}

TEST (VImportRawDataView, OkAtOnceGivesTheDefaultsZeroOffsetAndTheFullPath)
{
    ScopedDialogCleanup cleanup;
    TempFolder folder;
    const auto raw = folder["voice.pcm"];
    ASSERT_TRUE (raw.replaceWithText ("abcd"));
    RecordingResultListener listener;
    std::unique_ptr<ScopedFileChoiceAnswers> answers;
    auto* panel = openRawImport (listener, raw, answers);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 322);
    EXPECT_EQ (panel->getHeight(), 242);

    const auto fields = childrenOfType<juce::TextEditor> (*panel);
    // The first field shows the file name and the second takes the offset; the other raw import
    // tests reach the offset by index 1.
    ASSERT_EQ (fields.size(), 2);
    EXPECT_EQ (fields[0]->getText(), "voice.pcm");
    EXPECT_EQ (fields[1]->getY(), 161);
    // Only the click is sent and the focus is checked straight after it. The argument true would
    // also count a focused child of the field.
    click (*fields[0]);
    EXPECT_FALSE (fields[0]->hasKeyboardFocus (true)) << "the file field takes no focus";

    click (panel->getOkButton());
    ASSERT_EQ (listener.calls(), 1);
    EXPECT_EQ ((int) listener["Samplerate"], 44100);
    EXPECT_EQ ((int) listener["Channels"], 2);
    EXPECT_EQ ((int) listener["BitDepth"], 16);
    // The type is checked although 0 would fit an int: the offset is handed on as a 64-bit value
    // whatever its size, so large ones take the same route.
    EXPECT_TRUE (listener["Offset"].isInt64());
    EXPECT_EQ ((juce::int64) listener["Offset"], 0);
    EXPECT_EQ (listener["FilePath"].toString(), raw.getFullPathName());
}

TEST (VImportRawDataView, OffsetFieldTakesOnlyUpToEighteenDigits)
{
    ScopedDialogCleanup cleanup;
    TempFolder folder;
    const auto raw = folder["voice.pcm"];
    ASSERT_TRUE (raw.replaceWithText ("abcd"));
    struct Case { const char* typed; juce::int64 offset; };
    // Letters, signs and spaces are dropped one by one, so "12a-+ 3" leaves 123. Of the nineteen
    // digits the last is refused, which leaves 123456789012345678. Eighteen digits reach at most
    // 999999999999999999, below the int64 limit of about 9.2e18, so no input can overflow. An
    // empty field counts as 0.
    for (auto c : { Case { "12a-+ 3", 123 }, Case { "1234567890123456789", 123456789012345678 },
                    Case { "", 0 } })
    {
        // Each case opens its own dialog, since OK closes it.
        RecordingResultListener listener;
        std::unique_ptr<ScopedFileChoiceAnswers> answers;
        auto* panel = openRawImport (listener, raw, answers);
        ASSERT_NE (panel, nullptr);
        auto* offset = childrenOfType<juce::TextEditor> (*panel)[1];
        ASSERT_TRUE (focusByClick (*offset));
        pressKey (*offset, juce::KeyPress (juce::KeyPress::backspaceKey));   // the initial "0"
        typeText (*offset, c.typed);
        click (panel->getOkButton());
        ASSERT_EQ (listener.calls(), 1) << c.typed;
        EXPECT_EQ ((juce::int64) listener["Offset"], c.offset) << c.typed;
    }
}

TEST (VImportRawDataView, AnOffsetPastFourGibibytesOfASparseFileReachesTheReader)
{
    ScopedDialogCleanup cleanup;
    TempFolder folder;
    const auto raw = folder["sparse.pcm"];
    // 3 GiB is 3221225472, more than the 2147483647 a signed 32-bit int can hold, so a narrowing
    // anywhere between the field and the reader would show.
    const juce::int64 offset = 3LL * 1024 * 1024 * 1024;
    const juce::int16 frames[] = { 1000, -1000, 2000, -2000, 3000, -3000 };   // 3 stereo frames
    {
        // The stream lives in its own block, so it is flushed and closed before the size is read
        // and the file is opened again.
        juce::FileOutputStream out (raw);
        ASSERT_TRUE (out.openedOk());
        // Moving past the end and writing only there leaves a hole, so on a file system with
        // sparse files the 3 GiB take almost no space.
        ASSERT_TRUE (out.setPosition (offset));
        ASSERT_TRUE (out.write (frames, sizeof (frames)));
    }
    // The expected length is 3221225472 + 12 = 3221225484 bytes. With any other length the frames
    // would not lie where the offset points, and the checks below would say nothing about the
    // reader.
    if (raw.getSize() != offset + (juce::int64) sizeof (frames))
        GTEST_SKIP() << "the file system does not keep a sparse file of 3 GiB";

    RecordingResultListener listener;
    std::unique_ptr<ScopedFileChoiceAnswers> answers;
    auto* panel = openRawImport (listener, raw, answers);
    ASSERT_NE (panel, nullptr);
    auto* field = childrenOfType<juce::TextEditor> (*panel)[1];
    ASSERT_TRUE (focusByClick (*field));
    pressKey (*field, juce::KeyPress (juce::KeyPress::backspaceKey));
    // Typed as decimal digits, ten of them, well within the field's limit.
    typeText (*field, juce::String (offset));
    click (panel->getOkButton());
    ASSERT_EQ ((juce::int64) listener["Offset"], offset);

    // The record the commands read from the results, as they hand it to the file opener.
    VDialogResults results;
    // The listener's recorded entries are copied back into a VDialogResults, the type from which
    // the request is read.
    for (auto& [key, value] : listener.last)
        results.set (key, value);
    const auto request = VMainDialogs::ImportRawData::from (results);
    // A modifiable copy, since the request itself is const.
    auto info = request.info;
    VAudioFileTags tags;
    auto reader = VAudioFormatManager().createReaderFor (request.path, info, tags);
    ASSERT_NE (reader, nullptr);
    // The length counts from the offset, not from the start of the file: 12 bytes at 4 bytes per
    // 16-bit stereo frame make 3. Rate, channels and depth are the panel's defaults, left
    // untouched above.
    EXPECT_EQ (reader->lengthInSamples, 3);
    juce::AudioBuffer<float> buffer (2, 3);
    ASSERT_TRUE (reader->read (&buffer, 0, 3, 0, true, true));
    // The last frame is checked, because an offset wrong by even a few bytes would change it. 3000
    // / 32768 is about 0.0916, and the opposite signs of left and right would reveal swapped
    // channels.
    EXPECT_NEAR (buffer.getSample (0, 2), 3000.0f / 32768.0f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 2), -3000.0f / 32768.0f, 1.0e-6f);
    raw.deleteFile();
}

TEST (VNormalizedView, OkAtOnceGivesIndependentChannelsNoDcRemovalAndFullScale)
{
    ScopedDialogCleanup cleanup;
    RecordingResultListener listener;
    auto* panel = openDialog<VNormalizedView> (VDialogIds::normalize, listener);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 270);
    EXPECT_EQ (panel->getHeight(), 200);
    const auto toggles = childrenOfType<juce::ToggleButton> (*panel);
    ASSERT_EQ (toggles.size(), 2);
    // Both switches end at the right edge of the panel: 234 + 36 = 270.
    EXPECT_EQ (toggles[0]->getBounds(), juce::Rectangle<int> (234, 13, 36, 36));
    EXPECT_EQ (toggles[1]->getBounds(), juce::Rectangle<int> (234, 57, 36, 36));

    click (panel->getOkButton());
    ASSERT_EQ (listener.calls(), 1);
    // The type is checked too, since a var holding the number 1 would also convert to true.
    EXPECT_TRUE (listener["ChannelIndependent"].isBool());
    EXPECT_TRUE ((bool) listener["ChannelIndependent"]);
    EXPECT_FALSE ((bool) listener["RemoveDC"]);
    EXPECT_DOUBLE_EQ ((double) listener["TargetMaximum"], 1.0);
}

TEST (VNormalizedView, ClickedSwitchesAndATargetDraggedOrTypedToZeroArePassedOn)
{
    ScopedDialogCleanup cleanup;
    // Two ways to bring the slider to zero, by dragging and by typing, each followed by the same
    // checks.
    const std::function<void (VNumberSlider&)> ways[] = {
        [] (VNumberSlider& slider)
        {
            const auto centre = slider.getLocalBounds().getCentre();
            // Downwards lowers the value. 150 pixels are one and a half times the whole range, so
            // the drag passes the bottom from any starting value, and the slider must stop at 0
            // and not go negative.
            dragFrom (slider, centre, centre + juce::Point<int> (0, 150));   // 100 pixels cover the range
        },
        [] (VNumberSlider& slider)
        {
            // A click without movement opens the entry. A late X focus event for the new dialog
            // window can take the focus from it at once, which closes it again: click once more then.
            ASSERT_TRUE (settle ([&slider] { if (! slider.isEntryOpen()) click (slider); },
                                 [&slider] { return slider.isEntryOpen() && slider.getTextEntry().hasKeyboardFocus (false); }));
            ASSERT_TRUE (focusByClick (slider.getTextEntry()));
            // Selects the old text so that the typed "0" replaces it and is not added to it.
            pressKey (slider.getTextEntry(), juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
            typeText (slider.getTextEntry(), "0");
            // This Return closes the number entry and must not confirm the dialog; the call count
            // is checked for that before OK is clicked.
            pressKey (slider.getTextEntry(), juce::KeyPress (juce::KeyPress::returnKey));
        },
    };
    for (auto& setToZero : ways)
    {
        RecordingResultListener listener;
        // Declared after the listener and therefore destroyed before it. If an ASSERT leaves the
        // loop body early, the open dialog is cleaned up while the listener it points to still
        // exists.
        ScopedDialogCleanup closedBeforeTheListenerGoes;
        auto* panel = openDialog<VNormalizedView> (VDialogIds::normalize, listener);
        ASSERT_NE (panel, nullptr);
        const auto toggles = childrenOfType<juce::ToggleButton> (*panel);
        // One click turns each switch from its initial state: independent channels from on to off,
        // DC removal from off to on.
        click (*toggles[0]);
        click (*toggles[1]);
        auto* slider = childrenOfType<VNumberSlider> (*panel)[0];
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (228, 105, 36, 28));
        setToZero (*slider);
        EXPECT_EQ (slider->getValue(), 0.0);
        EXPECT_EQ (listener.calls(), 0) << "nothing is handed on before OK";

        click (panel->getOkButton());
        ASSERT_EQ (listener.calls(), 1);
        EXPECT_FALSE ((bool) listener["ChannelIndependent"]);
        EXPECT_TRUE ((bool) listener["RemoveDC"]);
        EXPECT_EQ ((double) listener["TargetMaximum"], 0.0);
    }
}

TEST (VSampleTypeConversionView, StartsFromTheFileAndOkGivesFloatBestNoDither)
{
    ScopedDialogCleanup cleanup;
    struct Case { int fileRate, fileChannels; int rate, channels; };
    // A listed rate such as 44100 is kept. 50000 goes up to 88200 and 7000 up to 8000, while
    // 500000 lies above the list and gets its top entry, 384000. Channel counts stop at 9, so 12
    // becomes 9.
    for (auto c : { Case { 44100, 2, 44100, 2 }, Case { 50000, 1, 88200, 1 }, Case { 500000, 12, 384000, 9 },
                    Case { 7000, 9, 8000, 9 } })
    {
        // The panel gets a pointer to this file, so the file is declared before it and outlives
        // the dialog. Its format is set directly, without reading any audio.
        VAudioFile file ("");
        file.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, c.fileRate, c.fileChannels, 16));
        RecordingResultListener listener;
        // This panel needs the file as well as the listener, so it is built here and shown with
        // showDialogWindow, where the other panels come from createDialogWindow.
        auto owned = std::make_unique<VSampleTypeConversionView> (&listener, &file);
        auto* panel = owned.get();
        // The size is already right before the panel is in a window, so the constructor sets it.
        EXPECT_EQ (panel->getWidth(), 322);
        EXPECT_EQ (panel->getHeight(), 260);
        VDialogFactory::showDialogWindow (VDialogIds::sampleTypeConvert, "Convert", std::move (owned));
        pumpMessages (30);
        const auto boxes = childrenOfType<juce::ComboBox> (*panel);
        ASSERT_EQ (boxes.size(), 5);
        EXPECT_EQ (yPositions (asComponents (boxes)), (juce::Array<int> { 13, 50, 87, 124, 161 }));

        click (panel->getOkButton());
        ASSERT_EQ (listener.calls(), 1);
        EXPECT_EQ ((int) listener["Samplerate"], c.rate) << c.fileRate;
        EXPECT_EQ ((int) listener["Channels"], c.channels) << c.fileChannels;
        // The depth does not follow the file: it is 32 although the source has 16 bits.
        EXPECT_EQ ((int) listener["BitDepth"], 32);
        EXPECT_EQ ((int) listener["Quality"], 3);
        EXPECT_EQ ((int) listener["Dither"], 0);
    }
}

TEST (VSampleTypeConversionView, DitherCountsFromZeroWhileQualityIsTheItemId)
{
    ScopedDialogCleanup cleanup;
    VAudioFile file ("");
    file.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
    RecordingResultListener listener;
    auto owned = std::make_unique<VSampleTypeConversionView> (&listener, &file);
    auto* panel = owned.get();
    VDialogFactory::showDialogWindow (VDialogIds::sampleTypeConvert, "Convert", std::move (owned));
    pumpMessages (30);
    const auto boxes = childrenOfType<juce::ComboBox> (*panel);
    // The two lists are numbered differently in the results. Quality is one more than the index,
    // so index 0 gives 1, and the default 3 is the third item. Dither is the index itself, so
    // index 3 gives 3 and the default 0 is the first item.
    boxes[3]->setSelectedItemIndex (0);
    boxes[4]->setSelectedItemIndex (3);
    click (panel->getOkButton());
    EXPECT_EQ ((int) listener["Quality"], 1);
    EXPECT_EQ ((int) listener["Dither"], 3);
}
