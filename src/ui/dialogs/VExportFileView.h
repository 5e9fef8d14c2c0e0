#pragma once

#include "document/formats/VAudioFileInfo.h"
#include "ui/dialogs/VDialogControls.h"
#include "ui/dialogs/VDialogView.h"

class VAudioFile;
class VSettings;
struct VUiContext;

/** The panel of the export dialog: file name, codec, file format, channels, sample rate, resampling
    quality and, under "Format Settings", the rows only some codecs have (bit depth and dither, or
    bit-rate mode and bit rate). Every choice is written into the result map the moment it is made;
    keys of rows a later codec change removed stay in the map. OK first asks for the target file in a
    "Save As" chooser; the dialog stays open when that is cancelled. */
class VExportFileView : public VDialogView,
                        public juce::ComboBox::Listener,
                        public VMLTextEditor::Listener
{
public:
    /** The initial choices come from the file's format record; without a file, from a 44100 Hz
        stereo file and the quality box stays as it is. */
    /** The folder offered first is the "Save As Path" of the settings, which OK updates. */
    VExportFileView (VDialogResultListener* listener, VAudioFile* currentFile, VSettings& settings);
    /** The same for the context's current file and settings. */
    VExportFileView (VDialogResultListener* listener, VUiContext& context);
    ~VExportFileView() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void fillResults() override {}
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorReturnKeyPressed (VMLTextEditor&) override;

    /** The folder a "Save As Path" setting stands for: itself while it is a folder, else the current
        file's folder when that exists, else the user's documents folder. */
    static juce::File resolveSaveFolder (const juce::String& saveAsPath, const juce::File& fileFolder);

    static constexpr int defaultWidth = 322;
    static constexpr int defaultHeight = 380;

    /** Component names of the format-settings rows. */
    static constexpr const char* bitDepthRowName = "BitDepth";
    static constexpr const char* ditherRowName = "Dither";
    static constexpr const char* vbrRowName = "CVBR";
    static constexpr const char* bitRateRowName = "Bitrate";

protected:
    VSettings& settings;
    int getSelectedCodec() const;
    /** The row control of that component name, or null. */
    juce::ComboBox* findRow (const juce::String& name) const;

    VMLTextEditor fileNameField;
    juce::ComboBox codecBox, formatBox, sampleRateBox, channelsBox, qualityBox;

private:
    void codecChanged();
    void formatChanged();
    void sampleRateChanged();
    void rowChanged (juce::ComboBox&);
    void removeRows();
    juce::ComboBox& addRow (const juce::String& name, const juce::String& labelText);
    /** Refills the bit-rate row for the rate and channel count now chosen, keeping the chosen bit
        rate when the new list has it. */
    void updateBitRateRow();
    int currentSampleRate() const;
    int currentChannels() const;

    juce::OwnedArray<juce::Label> staticLabels;
    juce::Label heading;
    juce::OwnedArray<juce::ComboBox> rowControls;
    juce::OwnedArray<juce::Label> rowLabels;

    juce::Array<int> codecs, formats, sampleRates, bitDepths, bitRates;
    VAudioFileInfo fileInfo;
    bool hasFile = false;
    juce::File fileFolder;   // the current file's folder, or none

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VExportFileView)
};
