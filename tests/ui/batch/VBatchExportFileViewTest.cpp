// The batch export settings as the dialog factory builds them, driven through the peer.
#include "DialogTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "ui/batch/VBatchExportFileView.h"

using namespace klangorn::test;

namespace
{
// Opens the batch export dialog through the dialog factory, with a temporary folder stored as the
// save-as path, and gives the tests its panel. They click and type into the panel or restore saved
// values, then compare what the listener received with the panel, the settings store and the
// message boxes. The path has to be stored before the dialog is created, because the folder field
// takes its first text from it. A test checks the panel for null before using it.
struct ExportSettingsFixture
{
    ExportSettingsFixture()
    {
        VSettings::getInstance()->setValue (VSettingKeys::saveAsPath, folder.getFile().getFullPathName());
        VBatchExportFileView::registerWithDialogFactory();
        window = VDialogFactory::getInstance()->createDialogWindow (programUiContext(), VDialogIds::batchExportFile, &listener);
        // Null when the factory made no window or its content is of another type. The window owns
        // the panel, so this pointer is good only as long as the window is.
        panel = window != nullptr ? dynamic_cast<VBatchExportFileView*> (window->getContentComponent()) : nullptr;
        pumpMessages (30);
    }

    /** Clicks Choose with the chooser answering that file; the texts of the boxes it showed. */
    juce::StringArray chooseAndCollectBoxes (const juce::File& answer)
    {
        juce::StringArray boxes;
        // The hook holds a reference to the local list, so it is taken out again before this
        // method returns.
        VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String& text) { boxes.add (text); return true; });
        {
            // The answer applies only within this block, so the messages are pumped inside it,
            // while the chooser can still be answered.
            ScopedFileChoiceAnswers answers { answer };
            click (panel->getChooseButton());
            pumpMessages (20);
        }
        VMessageBox::setHook (nullptr);
        return boxes;
    }

    // Finds a box by the text it shows at the moment and gives null when none shows it, so the
    // tests also use it to check that a value is selected. With equal texts the first box found
    // wins.
    juce::ComboBox* boxShowing (const juce::String& text)
    {
        for (auto* box : childrenOfType<juce::ComboBox> (*panel))
            if (box->getText() == text)
                return box;
        return nullptr;
    }

    // Members are built in this order, so the variable is set before the others exist and before
    // the constructor opens the dialog.
    ScopedEnv testDevice { "KLANGORN_TEST_AUDIO_DEVICE", "1" };
    ScopedDialogCleanup cleanup;
    TempFolder folder;
    RecordingResultListener listener;
    // Becomes null by itself when the window is deleted, unlike the plain panel pointer below.
    juce::Component::SafePointer<VDialogWindow> window;
    VBatchExportFileView* panel = nullptr;
};
} // namespace

TEST (VBatchExportFileViewTest, NewDialogStartsAtTheSaveAsFolderWithoutSuffixAtBestQuality)
{
    ExportSettingsFixture f;
    ASSERT_NE (f.panel, nullptr);
    EXPECT_EQ (f.window->getName(), "Batch Export Settings");
    EXPECT_EQ (f.panel->getWidth(), 360);
    EXPECT_EQ (f.panel->getHeight(), 415);
    EXPECT_EQ (f.panel->getFolderField().getText(), f.folder.getFile().getFullPathName());
    EXPECT_TRUE (f.panel->getFolderField().isReadOnly());
    EXPECT_TRUE (f.panel->getSuffixEditor().getText().isEmpty());
    // The quality box is found by its full item text, so this checks the preselected item as well
    // as the box's presence.
    auto* quality = f.boxShowing ("3: Best");
    ASSERT_NE (quality, nullptr);
    EXPECT_TRUE (quality->isEnabled());
    // The rows below the folder keep their step, with the suffix as the second row.
    EXPECT_EQ (f.panel->getSuffixEditor().getY(), 50);
    EXPECT_EQ (quality->getY(), 235);
    // The Choose button ends 12 pixels short of the panel's width of 360, at 348.
    EXPECT_EQ (f.panel->getChooseButton().getRight(), 360 - 12);
}

// Only the spaces around the suffix go: "  _b  " is returned as "_b". The quality is never touched
// here, so the 3 is the dialog's own starting value.
TEST (VBatchExportFileViewTest, OkStoresTheTrimmedSuffixAndTheFolder)
{
    ExportSettingsFixture f;
    ASSERT_NE (f.panel, nullptr);
    typeText (f.panel->getSuffixEditor(), "  _b  ");
    click (f.panel->getOkButton());
    ASSERT_EQ (f.listener.calls(), 1);
    EXPECT_EQ (f.listener[VDialogKeys::fileSuffix].toString(), "_b");
    EXPECT_EQ (f.listener[VDialogKeys::outputPathName].toString(), f.folder.getFile().getFullPathName());
    EXPECT_EQ ((int) f.listener[VDialogKeys::quality], 3);
}

// A refused folder must leave the field, the stored save-as path and the panel's results all on
// the old folder. Were only one of them to change, the dialog would show one place and export to
// another.
TEST (VBatchExportFileViewTest, UnwritableFolderIsRefusedAndChangesNothing)
{
    ExportSettingsFixture f;
    ASSERT_NE (f.panel, nullptr);
    const auto locked = f.folder["locked"];
    ASSERT_TRUE (locked.createDirectory());
    juce::ChildProcess chattr;
    // The immutable flag stops writing even for root, which plain permission bits do not. Setting
    // it needs privileges and a file system that knows it, so the test is skipped when the command
    // cannot start, does not end within 5 seconds or reports an error.
    if (! chattr.start (juce::StringArray { "chattr", "+i", locked.getFullPathName() }) || ! chattr.waitForProcessToFinish (5000)
        || chattr.getExitCode() != 0)
        GTEST_SKIP() << "chattr +i is not available on this file system";

    const auto boxes = f.chooseAndCollectBoxes (locked);
    // An immutable folder cannot be deleted, so the flag is removed, and the command waited for,
    // before the temporary folder is cleaned up.
    juce::ChildProcess unlock;
    unlock.start (juce::StringArray { "chattr", "-i", locked.getFullPathName() });
    unlock.waitForProcessToFinish (5000);

    // Comparing whole lists also requires that exactly one box was shown. The text has to match
    // the program's own spelling letter for letter.
    EXPECT_EQ (boxes, juce::StringArray { "Lack of writing priviledge to target place." });
    EXPECT_EQ (f.panel->getFolderField().getText(), f.folder.getFile().getFullPathName());
    EXPECT_EQ (VSettings::getInstance()->getValue (VSettingKeys::saveAsPath), f.folder.getFile().getFullPathName());
    EXPECT_EQ (f.panel->getResults()[VDialogKeys::outputPathName].toString(), f.folder.getFile().getFullPathName());
}

// The choice here is an ordinary file, so the box must name it by its quoted full path instead of
// speaking of write access. As with a locked folder, nothing may change.
TEST (VBatchExportFileViewTest, FileGivenForTheFolderIsRefusedWithWordsAboutAFolder)
{
    ExportSettingsFixture f;
    ASSERT_NE (f.panel, nullptr);
    const auto file = f.folder["take.wav"];
    ASSERT_TRUE (file.replaceWithText ("a file"));

    EXPECT_EQ (f.chooseAndCollectBoxes (file), juce::StringArray { file.getFullPathName().quoted() + " is not a folder. Please choose a folder." });
    EXPECT_EQ (f.panel->getFolderField().getText(), f.folder.getFile().getFullPathName());
    EXPECT_EQ (VSettings::getInstance()->getValue (VSettingKeys::saveAsPath), f.folder.getFile().getFullPathName());
    EXPECT_EQ (f.panel->getResults()[VDialogKeys::outputPathName].toString(), f.folder.getFile().getFullPathName());
}

// Restores FLAC settings over those the dialog opened with, then confirms them untouched. Quality
// 2 differs from the starting value of 3, so a dialog that ignored the saved value would be
// caught.
TEST (VBatchExportFileViewTest, SavedFlacSettingsReopenAndSurviveOk)
{
    ExportSettingsFixture f;
    ASSERT_NE (f.panel, nullptr);
    juce::HashMap<juce::String, juce::var> saved;
    saved.set (VDialogKeys::codec, (int) codecFLAC);
    saved.set (VDialogKeys::format, (int) formatFLAC);
    saved.set (VDialogKeys::sampleRate, 48000);
    saved.set (VDialogKeys::channels, 2);
    saved.set (VDialogKeys::bitDepth, 24);
    saved.set (VDialogKeys::quality, 2);
    saved.set (VDialogKeys::fileSuffix, "_f");
    f.panel->restoreFromValues (saved);

    EXPECT_NE (f.boxShowing ("48000 Hz"), nullptr);
    EXPECT_EQ (f.panel->getSuffixEditor().getText(), "_f");
    click (f.panel->getOkButton());
    // One click on OK must give one result, which the checks below then read by key.
    ASSERT_EQ (f.listener.calls(), 1);
    EXPECT_EQ ((int) f.listener[VDialogKeys::codec], (int) codecFLAC);
    EXPECT_EQ ((int) f.listener[VDialogKeys::format], (int) formatFLAC);
    EXPECT_EQ ((int) f.listener[VDialogKeys::sampleRate], 48000);
    EXPECT_EQ ((int) f.listener[VDialogKeys::bitDepth], 24);
    EXPECT_EQ ((int) f.listener[VDialogKeys::quality], 2);
    EXPECT_EQ (f.listener[VDialogKeys::fileSuffix].toString(), "_f");
}

// A job's bit rate reopens on the item that names it ("192 kbps" for 192000), in either bit-rate
// mode, from the list of the job's own sample rate, and OK keeps it.
TEST (VBatchExportFileViewTest, SavedBitRatesReopenOnTheirItemsAndSurviveOk)
{
    // The bit rate is in bits per second while its item counts in thousands, so 192000 belongs to
    // "192 kbps". Mode 0 is constant and 1 is variable.
    struct Saved { int codec, format, sampleRate, mode, bitRate; const char *rateItem, *modeItem; };
    const Saved cases[] = {
        { codecMP3, formatMP3, 44100, 0, 192000, "192 kbps", "Constant Bitrate" },
        { codecMP3, formatMP3, 48000, 1, 32000, "32 kbps", "Variable Bitrate" },     // not "320 kbps"
        { codecMP3, formatMP3, 22050, 1, 144000, "144 kbps", "Variable Bitrate" },   // only offered at the MPEG-2 rates
        { codecMP3, formatMP3, 8000, 0, 8000, "8 kbps", "Constant Bitrate" },
        { codecVorbis, formatOgg, 44100, 1, 500000, "500 kbps", "Variable Bitrate" },
        { codecVorbis, formatOgg, 48000, 0, 64000, "64 kbps", "Constant Bitrate" },
    };
    for (const auto& saved : cases)
    {
        SCOPED_TRACE (juce::String (saved.codec) + " " + juce::String (saved.sampleRate) + " Hz " + saved.rateItem);
        // A new dialog for each case keeps the lists of the previous codec and sample rate out of
        // this one and starts the listener's call count at zero.
        ExportSettingsFixture f;
        ASSERT_NE (f.panel, nullptr);
        juce::HashMap<juce::String, juce::var> values;
        values.set (VDialogKeys::codec, saved.codec);
        values.set (VDialogKeys::format, saved.format);
        values.set (VDialogKeys::sampleRate, saved.sampleRate);
        values.set (VDialogKeys::channels, 2);
        values.set (VDialogKeys::quality, 3);
        values.set (VDialogKeys::vbr, saved.mode);
        values.set (VDialogKeys::bitRate, saved.bitRate);
        values.set (VDialogKeys::fileSuffix, "_c");
        // All values go in together, since the bit rates on offer depend on the codec and sample
        // rate: 144000 can be selected only once the list is that of 22050 Hz.
        f.panel->restoreFromValues (values);

        juce::ComboBox *rateRow = nullptr, *modeRow = nullptr;
        for (auto* box : childrenOfType<juce::ComboBox> (*f.panel))
        {
            // These rows are found by component name, not by text, so a wrong selection fails the
            // text comparison below instead of looking like a missing row.
            if (box->getName() == VExportFileView::bitRateRowName)
                rateRow = box;
            if (box->getName() == VExportFileView::vbrRowName)
                modeRow = box;
        }
        ASSERT_NE (rateRow, nullptr);
        ASSERT_NE (modeRow, nullptr);
        EXPECT_EQ (rateRow->getText(), saved.rateItem);
        EXPECT_EQ (modeRow->getText(), saved.modeItem);
        EXPECT_NE (f.boxShowing (juce::String (saved.sampleRate) + " Hz"), nullptr);

        click (f.panel->getOkButton());
        ASSERT_EQ (f.listener.calls(), 1);
        EXPECT_EQ ((int) f.listener[VDialogKeys::codec], saved.codec);
        EXPECT_EQ ((int) f.listener[VDialogKeys::format], saved.format);
        EXPECT_EQ ((int) f.listener[VDialogKeys::sampleRate], saved.sampleRate);
        EXPECT_EQ ((int) f.listener[VDialogKeys::vbr], saved.mode);
        // Completes the round trip, from number to item and back to the same number: 32000 shows
        // as "32 kbps" and must return as 32000.
        EXPECT_EQ ((int) f.listener[VDialogKeys::bitRate], saved.bitRate);
        EXPECT_EQ (f.listener[VDialogKeys::fileSuffix].toString(), "_c");
    }
}
