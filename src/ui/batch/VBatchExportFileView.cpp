#include "ui/batch/VBatchExportFileView.h"

#include "document/VSettingKeys.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogOptions.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

namespace
{
constexpr int fieldX = 92;
constexpr int fieldRightMargin = 12;
constexpr int chooseGap = 60;   // the folder field leaves room for "Choose"
constexpr juce::uint32 buttonTextColour = VPalette::buttonText, buttonColour = VPalette::button;

/** Selects the entry of the box (filled from values, in their order) that stands for value, and
    tells the panel; whether the box offers it. */
bool selectValue (juce::ComboBox& box, const juce::Array<int>& values, int value)
{
    const int index = values.indexOf (value);
    if (index < 0 || index >= box.getNumItems())
        return false;
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
    return true;
}

/** Whether a file can be created in the folder. File::hasWriteAccess answers yes for every folder
    when the program runs as root, also for a read-only mount or an immutable folder. */
bool canWriteInto (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    const auto probe = folder.getNonexistentChildFile (".klangorn-write-test", {}, false);
    if (! probe.create())
        return false;
    probe.deleteFile();
    return true;
}
} // namespace

VBatchExportFileView::VBatchExportFileView (VDialogResultListener* listener, VUiContext& context)
    : VExportFileView (listener, context)
{
    chooseButton.setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
    chooseButton.setColour (juce::TextButton::textColourOffId, juce::Colour (buttonTextColour));
    chooseButton.setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
    chooseButton.addListener (this);
    addAndMakeVisible (chooseButton);

    VDialogLayout::makeSingleLineField (suffixEditor);
    addAndMakeVisible (suffixEditor);
    styleLabel (suffixLabel, TRANS ("File Suffix"));
    addAndMakeVisible (suffixLabel);

    // The first row names the folder the files go to.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == TRANS ("File Name"))
            label->setText (TRANS ("Export Folder"), juce::dontSendNotification);

    const auto folder = settings.getValue (VSettingKeys::saveAsPath);
    fileNameField.setReadOnly (true);
    fileNameField.setText (folder, juce::dontSendNotification);
    results.set (VDialogKeys::outputPathName, folder);
    results.set (VDialogKeys::fileSuffix, juce::String());

    qualityBox.setEnabled (true);
    qualityBox.setSelectedId (VDialogOptions::bestQuality, juce::sendNotificationSync);
    results.set (VDialogKeys::quality, VDialogOptions::bestQuality);

    setSize (panelWidth, panelHeight);
}

VBatchExportFileView::~VBatchExportFileView()
{
    chooseButton.setLookAndFeel (nullptr);
}

void VBatchExportFileView::registerWithDialogFactory()
{
    VDialogFactory::registerPanel (VDialogIds::batchExportFile, [] (VUiContext& context, VDialogResultListener* listener)
    {
        return std::unique_ptr<juce::Component> (std::make_unique<VBatchExportFileView> (listener, context));
    });
}

void VBatchExportFileView::resized()
{
    VExportFileView::resized();

    // The export dialog's rows from "Codec" on move down one row to make room for the suffix.
    const int w = getWidth();
    const int firstMovedRow = VDialogLayout::rowTop + VDialogLayout::rowStep;
    const int buttonStripTop = getHeight() - buttonStripHeight;
    for (auto* child : getChildren())
        if (child != &suffixEditor && child != &suffixLabel && child != &chooseButton
            && child->getY() >= firstMovedRow && child->getY() < buttonStripTop)
            child->setTopLeftPosition (child->getX(), child->getY() + VDialogLayout::rowStep);

    const int fieldWidth = w - fieldX - fieldRightMargin;
    fileNameField.setBounds (fieldX, VDialogLayout::rowTop, fieldWidth - chooseGap, VDialogLayout::rowHeight);
    chooseButton.setBounds (fileNameField.getRight(), VDialogLayout::rowTop, w - fieldRightMargin - fileNameField.getRight(),
                            VDialogLayout::rowHeight);
    suffixEditor.setBounds (fieldX, firstMovedRow, fieldWidth, VDialogLayout::rowHeight);
    suffixLabel.setBounds (0, firstMovedRow, VDialogLayout::labelWidth, VDialogLayout::rowHeight);
}

void VBatchExportFileView::comboBoxChanged (juce::ComboBox* box)
{
    VExportFileView::comboBoxChanged (box);
    if (box == &qualityBox && qualityBox.getSelectedId() > 0)
        chosenQuality = qualityBox.getSelectedId();

    // Every file of a batch may need resampling: the quality stays choosable.
    qualityBox.setEnabled (true);
    if (qualityBox.getSelectedId() == 0)
        qualityBox.setSelectedId (chosenQuality, juce::dontSendNotification);
    results.set (VDialogKeys::quality, chosenQuality);
}

void VBatchExportFileView::buttonClicked (juce::Button* button)
{
    if (button == &chooseButton)
    {
        chooseFolder();
        return;
    }
    if (button == &getOkButton())
        results.set (VDialogKeys::fileSuffix, suffixEditor.getText().trim());
    // OK and Cancel as every settings dialog: no file chooser for a batch.
    VDialogView::buttonClicked (button);
}

void VBatchExportFileView::chooseFolder()
{
    const juce::File current (results[VDialogKeys::outputPathName].toString());
    const auto chosen = VFileChoice::chooseFile ({ NEEDS_TRANS ("Choose export folder"), current, "*", VFileChoice::Mode::chooseFolder });
    if (chosen == juce::File())
        return;

    if (! canWriteInto (chosen))
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, TRANS (noWriteAccessMessage));
        return;
    }
    results.set (VDialogKeys::outputPathName, chosen.getFullPathName());
    fileNameField.setText (chosen.getFullPathName(), juce::dontSendNotification);
    settings.setValue (VSettingKeys::saveAsPath, chosen.getFullPathName());
}

void VBatchExportFileView::showFolder (const juce::File& folder)
{
    fileNameField.setText (folder.getFullPathName(), juce::dontSendNotification);
    results.set (VDialogKeys::outputPathName, folder.getFullPathName());
}

void VBatchExportFileView::restoreFromValues (const juce::HashMap<juce::String, juce::var>& values)
{
    // Each box is chosen by its value, never by its text: the rows show "192 kbps" for 192000.
    // Each choice notifies as a user's would, so the lists that depend on it (formats, rows, the
    // bit rates of the sample rate) are rebuilt before the next is chosen.
    const VAudioFormatManager tables;
    const int codec = (int) values[VDialogKeys::codec];
    const int sampleRate = (int) values[VDialogKeys::sampleRate];
    selectValue (codecBox, tables.getWritableCodecs(), codec);
    selectValue (formatBox, tables.getFormatsForCodec (codec), (int) values[VDialogKeys::format]);
    selectValue (sampleRateBox, tables.getPossibleSampleRates (codec), sampleRate);
    if (values.contains (VDialogKeys::channels))
        channelsBox.setSelectedId ((int) values[VDialogKeys::channels], juce::sendNotificationSync);
    chosenQuality = juce::jlimit (1, 3, (int) values[VDialogKeys::quality]);
    qualityBox.setSelectedId (chosenQuality, juce::dontSendNotification);
    results.set (VDialogKeys::quality, chosenQuality);
    suffixEditor.setText (values[VDialogKeys::fileSuffix].toString(), juce::dontSendNotification);

    if (auto* row = findFormatRow (vbrRowName); row != nullptr && values.contains (VDialogKeys::vbr))
        row->setSelectedItemIndex ((int) values[VDialogKeys::vbr], juce::sendNotificationSync);
    if (auto* row = findFormatRow (bitRateRowName))
        selectValue (*row, tables.getPossibleBitRates (codec, sampleRate, channelsBox.getSelectedId()),
                     (int) values[VDialogKeys::bitRate]);
    if (auto* row = findFormatRow (bitDepthRowName))
        selectValue (*row, tables.getPossibleBitDepths (codec), (int) values[VDialogKeys::bitDepth]);
    if (auto* row = findFormatRow (ditherRowName); row != nullptr && values.contains (VDialogKeys::dither))
        row->setSelectedItemIndex ((int) values[VDialogKeys::dither], juce::sendNotificationSync);

    // What the boxes show is in the results; the values of rows this codec lacks stay the job's.
    const std::pair<const char*, const char*> rowKeys[] = { { vbrRowName, VDialogKeys::vbr }, { bitRateRowName, VDialogKeys::bitRate },
                                                            { bitDepthRowName, VDialogKeys::bitDepth }, { ditherRowName, VDialogKeys::dither } };
    for (const auto& [rowName, key] : rowKeys)
        if (findFormatRow (rowName) == nullptr && values.contains (key))
            results.set (key, values[key]);
    results.set (VDialogKeys::fileSuffix, values[VDialogKeys::fileSuffix]);
}
