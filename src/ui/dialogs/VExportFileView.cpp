/*
 * Builds the export panel and keeps its result map in step with its boxes. Changes cascade: a
 * codec refills the formats, a format rebuilds the rates, channels and codec-specific rows, and a
 * new rate or channel count refreshes the bit rates. The constructor starts this cascade by
 * selecting the file's codec and then its format, so the handlers also write the initial results.
 * Most boxes are matched to their value arrays by position, so an array and its box have to be
 * refilled together. OK settles the target path in a chooser before the base class delivers the
 * map.
 */
#include "ui/dialogs/VExportFileView.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VUiContext.h"
#include "ui/dialogs/VDialogOptions.h"
#include "ui/dialogs/VFileChoice.h"

namespace
{
constexpr int fieldX = 92;
// 104 - 92 leaves 12 pixels at the right, so a panel 322 wide has fields of 322 - 92 - 12 = 218.
constexpr int fieldRightMargin = 104 - fieldX;   // A = W − 104
constexpr int headingHeight = 24;
constexpr float headingFontHeight = 16.0f;

// One set of tables, built on first use and shared by all export panels.
const VAudioFormatManager& formatTables()
{
    static const VAudioFormatManager tables;
    return tables;
}

// The table's extensions come one per line; the first stands for the format. With no lines the
// result is an empty string.
juce::String firstExtension (int format)
{
    return juce::StringArray::fromLines (formatTables().getFileExtension (format))[0];
}
} // namespace

VExportFileView::VExportFileView (VDialogResultListener* listener, VUiContext& context)
    : VExportFileView (listener, context.engine.getCurrentFile(), context.settings)
{
}

VExportFileView::VExportFileView (VDialogResultListener* listener, VAudioFile* file, VSettings& settingsToUse)
    : VDialogView (listener), settings (settingsToUse)
{
    const auto& tables = formatTables();
    codecs = tables.getWritableCodecs();

    // The file pointer is used only during construction. What later handlers need is kept in
    // fileInfo, fileFolder and this flag.
    hasFile = file != nullptr;
    if (hasFile)
    {
        fileInfo = file->getInfo();
        if (file->hasUsablePath())
            fileFolder = juce::File (file->getFilePath()).getParentDirectory();
    }
    else
    {
        fileInfo = VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16);
    }

    addAndMakeVisible (fileNameField);
    VDialogLayout::makeSingleLineField (fileNameField);
    fileNameField.addListener (this);

    // The listeners go on before anything is selected, because the selections at the end of the
    // constructor rely on the change handlers.
    for (auto* box : { &formatBox, &sampleRateBox, &channelsBox, &qualityBox })
    {
        addAndMakeVisible (box);
        box->addListener (this);
    }
    VDialogOptions::fillQualities (qualityBox);

    heading.setText (TRANS ("Format Settings"), juce::dontSendNotification);
    heading.setColour (juce::Label::textColourId, juce::Colour (labelTextColour));
    heading.setFont (juce::Font (headingFontHeight));
    heading.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (heading);

    addAndMakeVisible (codecBox);
    // Item ids start at 1, since a combo box uses 0 for "nothing selected". The item's position
    // stays equal to the index in codecs.
    for (int i = 0; i < codecs.size(); ++i)
        codecBox.addItem (VDialogOptions::codecText (tables, codecs[i]), i + 1);
    codecBox.addListener (this);

    // The order is fixed: resized pairs these labels with their fields by index, 0 for the file
    // name up to 5 for the quality.
    for (auto* text : { "File Name", "Codec", "Format", "Channels", "Sample Rate", "Quality" })
    {
        auto* label = staticLabels.add (std::make_unique<juce::Label>());
        styleLabel (*label, TRANS (text));
        addAndMakeVisible (label);
    }

    // This calls resized, which reads all six static labels, so they have to exist by now. The
    // format rows come later and are placed by formatChanged.
    setSize (defaultWidth, defaultHeight);

    if (hasFile)
    {
        const auto saveAsPath = settings.getValue (VSettingKeys::saveAsPath);
        const auto folder = resolveSaveFolder (saveAsPath, fileFolder);
        // Seeds the path with the file's own name; OK later takes only the folder from it, the
        // name coming from the text field.
        results.set (VDialogKeys::outputPathName, folder.getChildFile (file->getFileName()).getFullPathName());
        fileNameField.setText (file->getFileNameWithoutExtension(), juce::dontSendNotification);
    }

    // A codec that cannot be written gives indexOf -1, which becomes 0, the first writable codec.
    const int codecIndex = juce::jmax (0, codecs.indexOf (fileInfo.codec));
    // Runs codecChanged synchronously, which fills formats; the lookup of the file's format below
    // depends on that.
    codecBox.setSelectedItemIndex (codecIndex, juce::sendNotificationSync);

    // codecChanged has already selected format 0. A file format at index 0 therefore sends no
    // further change, while one at index 1 rebuilds the rows once more.
    const int formatIndex = juce::jmax (0, formats.indexOf (fileInfo.format));
    formatBox.setSelectedItemIndex (formatIndex, juce::sendNotificationSync);
}

VExportFileView::~VExportFileView()
{
    removeRows();
}

juce::File VExportFileView::resolveSaveFolder (const juce::String& saveAsPath, const juce::File& folderOfFile)
{
    // The path is checked for being absolute before a File is made from it, as juce::File expects
    // absolute paths. An empty or relative setting falls through to the file's folder.
    if (juce::File::isAbsolutePath (saveAsPath) && juce::File (saveAsPath).isDirectory())
        return juce::File (saveAsPath);
    if (folderOfFile != juce::File() && folderOfFile.isDirectory())
        return folderOfFile;
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

int VExportFileView::getSelectedCodec() const
{
    // With nothing selected the index is -1, which is read as the first codec.
    return codecs[juce::jmax (0, codecBox.getSelectedItemIndex())];
}

// Read from the result map, not the box, so it is current only once sampleRateChanged has stored
// the new rate.
int VExportFileView::currentSampleRate() const
{
    return (int) results[VDialogKeys::sampleRate];
}

int VExportFileView::currentChannels() const
{
    return (int) results[VDialogKeys::channels];
}

juce::ComboBox* VExportFileView::findRow (const juce::String& name) const
{
    for (auto* row : rowControls)
        if (row->getName() == name)
            return row;
    return nullptr;
}

void VExportFileView::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &codecBox)
        codecChanged();
    else if (box == &formatBox)
        formatChanged();
    else if (box == &sampleRateBox)
        sampleRateChanged();
    else if (box == &channelsBox)
    {
        // The item id is used directly as the channel count, and likewise below as the quality,
        // unlike the boxes read by position. The count is stored first because updateBitRateRow
        // reads it back from the map.
        results.set (VDialogKeys::channels, channelsBox.getSelectedId());
        updateBitRateRow();
    }
    else if (box == &qualityBox)
        results.set (VDialogKeys::quality, qualityBox.getSelectedId());
    else if (rowControls.contains (box))
        rowChanged (*box);
}

void VExportFileView::codecChanged()
{
    const int codec = getSelectedCodec();
    results.set (VDialogKeys::codec, codec);

    formats = formatTables().getFormatsForCodec (codec);
    formatBox.clear (juce::dontSendNotification);
    for (int i = 0; i < formats.size(); ++i)
        formatBox.addItem (VDialogOptions::formatText (formatTables(), formats[i]), i + 1);
    // clear has dropped the old selection, so choosing the first entry counts as a change and
    // formatChanged runs even if the position was 0 before.
    formatBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    formatBox.setEnabled (formats.size() >= 2);
}

// Rebuilds everything below the format box from the file's record, so a rate, channel count or row
// value the user had chosen is proposed afresh. Rate and channels come first, since the bit-rate
// list depends on both.
void VExportFileView::formatChanged()
{
    const auto& tables = formatTables();
    const int codec = getSelectedCodec();

    // Done before the boxes change: their handlers call updateBitRateRow, which then finds no row
    // and leaves the bit rates to the end of this method.
    removeRows();
    results.set (VDialogKeys::format, formats[juce::jmax (0, formatBox.getSelectedItemIndex())]);

    sampleRates = tables.getPossibleSampleRates (codec);
    sampleRateBox.clear (juce::dontSendNotification);
    VDialogOptions::fillSampleRates (sampleRateBox, sampleRates);
    sampleRateBox.setSelectedItemIndex (VDialogOptions::indexOfFirstNotBelow (sampleRates, fileInfo.sampleRate),
                                        juce::sendNotificationSync);

    const int maxChannels = VDialogOptions::getMaxChannels (codec);
    channelsBox.clear (juce::dontSendNotification);
    VDialogOptions::fillChannels (channelsBox, maxChannels);
    channelsBox.setSelectedId (VDialogOptions::initialChannels (fileInfo.numChannels, maxChannels),
                               juce::sendNotificationSync);

    bitDepths = tables.getPossibleBitDepths (codec);
    if (! bitDepths.isEmpty())
    {
        auto& depthRow = addRow (bitDepthRowName, TRANS ("Bit Depth"));
        VDialogOptions::fillBitDepths (depthRow, bitDepths);
        depthRow.setSelectedItemIndex (VDialogOptions::initialBitDepthIndex (bitDepths, fileInfo.bitsPerSample),
                                       juce::dontSendNotification);
        // The rows are filled without notification and have no listener yet, so each initial value
        // is written to the map by hand.
        results.set (VDialogKeys::bitDepth, VDialogOptions::valueAtSelection (depthRow, bitDepths));

        auto& ditherRow = addRow (ditherRowName, TRANS ("Dither"));
        VDialogOptions::fillDithers (ditherRow);
        ditherRow.setSelectedItemIndex (0, juce::dontSendNotification);
        results.set (VDialogKeys::dither, ditherRow.getSelectedItemIndex());
    }

    if (tables.codecHasBitRate (codec))
    {
        auto& vbrRow = addRow (vbrRowName, TRANS ("VBR"));
        vbrRow.addItem (TRANS ("Constant Bitrate"), 1);
        vbrRow.addItem (TRANS ("Variable Bitrate"), 2);
        // Vorbis also holds an average rate without limits, its variable mode being by quality.
        if (codec == codecVorbis)
            vbrRow.addItem (TRANS ("Average Bitrate"), 3);
        // Modes above 1 mean different things per codec: another codec's proposes "Variable".
        const int mode = fileInfo.codec == codec ? fileInfo.bitRateMode : juce::jmin (fileInfo.bitRateMode, 1);
        // Mode 2 from a file of the same codec selects "Average" for Vorbis, where three items
        // allow 0 to 2, but is limited to 1, "Variable", where there are only two.
        vbrRow.setSelectedItemIndex (juce::jlimit (0, vbrRow.getNumItems() - 1, mode), juce::dontSendNotification);
        results.set (VDialogKeys::vbr, vbrRow.getSelectedItemIndex());
    }

    bitRates = tables.getPossibleBitRates (codec, currentSampleRate(), currentChannels());
    if (! bitRates.isEmpty())
    {
        auto& bitRateRow = addRow (bitRateRowName, TRANS ("Bitrate"));
        VDialogOptions::fillBitRates (bitRateRow, bitRates);
        bitRateRow.setSelectedItemIndex (VDialogOptions::initialBitRateIndex (bitRates, fileInfo.bitRate),
                                         juce::dontSendNotification);
        results.set (VDialogKeys::bitRate, VDialogOptions::valueAtSelection (bitRateRow, bitRates));
    }

    // Attached only after all rows are filled, so from here on just later changes reach
    // rowChanged.
    for (auto* row : rowControls)
        row->addListener (this);
    resized();
}

void VExportFileView::sampleRateChanged()
{
    const int rate = VDialogOptions::valueAtSelection (sampleRateBox, sampleRates);
    results.set (VDialogKeys::sampleRate, rate);
    updateBitRateRow();

    if (! hasFile)
        return;

    // A 44100 Hz file exported at 48000 enables the quality box and proposes the best quality;
    // going back to 44100 disables it.
    const bool resampling = rate != fileInfo.sampleRate;
    qualityBox.setEnabled (resampling);
    if (resampling)
        qualityBox.setSelectedId (VDialogOptions::bestQuality, juce::sendNotificationSync);
    else
        qualityBox.setText (TRANS ("No resampling needed"), juce::dontSendNotification);
}

void VExportFileView::updateBitRateRow()
{
    auto* row = findRow (bitRateRowName);
    if (row == nullptr)
        return;

    const auto newRates = formatTables().getPossibleBitRates (getSelectedCodec(), currentSampleRate(), currentChannels());
    if (newRates == bitRates)
        return;

    // A list made for another rate or channel count can offer bit rates the encoder refuses.
    const int chosen = VDialogOptions::valueAtSelection (*row, bitRates);
    bitRates = newRates;
    row->clear (juce::dontSendNotification);
    VDialogOptions::fillBitRates (*row, bitRates);
    const int kept = bitRates.indexOf (chosen);
    row->setSelectedItemIndex (kept >= 0 ? kept : VDialogOptions::initialBitRateIndex (bitRates, fileInfo.bitRate),
                               juce::dontSendNotification);
    results.set (VDialogKeys::bitRate, VDialogOptions::valueAtSelection (*row, bitRates));
}

// Bit rate and bit depth are stored as values from their arrays, bit-rate mode and dither as
// positions: "Variable Bitrate" is stored as 1.
void VExportFileView::rowChanged (juce::ComboBox& row)
{
    const auto name = row.getName();
    if (name == vbrRowName)
        results.set (VDialogKeys::vbr, row.getSelectedItemIndex());
    else if (name == bitRateRowName)
        results.set (VDialogKeys::bitRate, VDialogOptions::valueAtSelection (row, bitRates));
    else if (name == bitDepthRowName)
        results.set (VDialogKeys::bitDepth, VDialogOptions::valueAtSelection (row, bitDepths));
    else if (name == ditherRowName)
        results.set (VDialogKeys::dither, row.getSelectedItemIndex());
}

// Deletes the row boxes, so it must not be reached from a row's own change callback. The codec and
// format boxes, whose changes lead here, are not rows.
void VExportFileView::removeRows()
{
    for (auto* row : rowControls)
        removeChildComponent (row);
    for (auto* label : rowLabels)
        removeChildComponent (label);
    rowControls.clear();
    rowLabels.clear();
}

// Appends one box and one label together, so equal indexes in the two arrays belong to the same
// row. The caller fills the box, and formatChanged adds its listener.
juce::ComboBox& VExportFileView::addRow (const juce::String& name, const juce::String& labelText)
{
    auto* row = rowControls.add (std::make_unique<juce::ComboBox> (name));
    addAndMakeVisible (row);
    auto* label = rowLabels.add (std::make_unique<juce::Label>());
    label->setText (labelText, juce::dontSendNotification);
    addAndMakeVisible (label);
    return *row;
}

void VExportFileView::resized()
{
    VDialogView::resized();
    const int w = getWidth();
    const int fieldWidth = w - fieldX - fieldRightMargin;

    VDialogLayout::layoutRows ({ { &fileNameField, staticLabels[0] }, { &codecBox, staticLabels[1] },
                                 { &formatBox, staticLabels[2] }, { &channelsBox, staticLabels[3] },
                                 { &sampleRateBox, staticLabels[4] }, { &qualityBox, staticLabels[5] } },
                               fieldX, fieldWidth);

    const int headingWidth = (int) std::ceil (heading.getFont().getStringWidthFloat (heading.getText()));
    // Centred on the panel: a heading 120 wide in a panel of 322 starts at 161 - 60 = 101.
    heading.setBounds (w / 2 - headingWidth / 2, qualityBox.getBottom() + 8, headingWidth, headingHeight);

    for (int i = 0; i < rowControls.size(); ++i)
    {
        const int y = heading.getBottom() + 8 + VDialogLayout::rowStep * i;
        rowControls[i]->setBounds (fieldX, y, fieldWidth, VDialogLayout::rowHeight);
        if (auto* label = rowLabels[i])
        {
            label->setBounds (0, y, VDialogLayout::labelWidth, VDialogLayout::rowHeight);
            // addRow sets only the text; the row labels get their colour, font and alignment here,
            // at each layout.
            styleLabel (*label, label->getText());
        }
    }
}

void VExportFileView::buttonClicked (juce::Button* button)
{
    // Cancel, and OK outside a dialog window, go to the base class without a chooser.
    if (button != &getOkButton() || findParentComponentOfClass<juce::DialogWindow>() == nullptr)
    {
        VDialogView::buttonClicked (button);
        return;
    }

    // The map's path supplies only the folder. Without a file the map may hold none, and the empty
    // string, not being absolute, leads to the settings' folder.
    const auto outputPath = results[VDialogKeys::outputPathName].toString();
    const auto folder = juce::File::isAbsolutePath (outputPath)
                            ? juce::File (outputPath).getParentDirectory()
                            : resolveSaveFolder (settings.getValue (VSettingKeys::saveAsPath),
                                                 fileFolder);
    const auto format = (int) results[VDialogKeys::format];
    // The save writes a name with an extension of the format: the name typed here, as the one
    // typed into the chooser, is proposed and asked about as that file.
    const auto withExtension = [format] (const juce::File& named)
    { return juce::File (formatTables().getPathToWrite (named.getFullPathName(), format)); };
    const auto name = fileNameField.getText();
    // An empty name proposes just a dot and the extension, such as ".wav".
    const auto proposed = name.isEmpty() ? folder.getChildFile ("." + firstExtension (format))
                                         : withExtension (folder.getChildFile (name));

    VFileChoice::Request request { NEEDS_TRANS ("Save As"), proposed, "*", VFileChoice::Mode::saveFile };
    // chooseFile applies the same function to the file picked, so the path it returns is already
    // the one to be written.
    request.fileToWrite = withExtension;

    // The chooser runs a modal loop in which this panel can be deleted, so self is tested before
    // any member is used again.
    juce::Component::SafePointer<VExportFileView> self (this);
    const auto chosen = VFileChoice::chooseFile (request);
    if (self == nullptr || chosen == juce::File())
        return;

    // Stored before the base call, which passes the map to the listener and closes the window.
    results.set (VDialogKeys::outputPathName, chosen.getFullPathName());
    settings.setValue (VSettingKeys::saveAsPath, chosen.getParentDirectory().getFullPathName());
    VDialogView::buttonClicked (button);
}

void VExportFileView::textEditorReturnKeyPressed (VMLTextEditor&)
{
    buttonClicked (&getOkButton());
}
