#pragma once

#include "ui/dialogs/VExportFileView.h"

/** The panel of "Batch Export Settings": the export dialog with an output folder (chosen with
    "Choose", which must be writable) in place of the file name, a "File Suffix" row, and a
    resampling-quality box that is always enabled. OK hands the results, with the job's id that the
    batch view put in, to the listener without asking for a file. */
class VBatchExportFileView : public VExportFileView
{
public:
    /** The initial choices come from the context's current file; the folder offered first is the
        "Save As Path" of its settings, which "Choose" updates. */
    VBatchExportFileView (VDialogResultListener* listener, VUiContext& context);
    ~VBatchExportFileView() override;

    /** Lets the dialog factory build this panel for "com.quellmooraudio.dialog.batch.ExportFile". */
    static void registerWithDialogFactory();

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Shows the job's own export folder in the first row and makes it the "OutputPathName"
        result, so OK keeps the folder the job writes to. */
    void showFolder (const juce::File& folder);

    /** Shows a job's saved values, each box on the entry of its value, and makes them the
        results, so OK without changes keeps the job's settings. */
    void restoreFromValues (const juce::HashMap<juce::String, juce::var>& values);

    juce::Button& getChooseButton() noexcept { return chooseButton; }
    VMLTextEditor& getSuffixEditor() noexcept { return suffixEditor; }
    VMLTextEditor& getFolderField() noexcept { return fileNameField; }

    static constexpr int panelWidth = 360;
    static constexpr int panelHeight = 415;
    static constexpr const char* noWriteAccessMessage = "Lack of writing priviledge to target place.";

private:
    void chooseFolder();
    juce::ComboBox* findFormatRow (const juce::String& name) const { return findRow (name); }

    juce::TextButton chooseButton { TRANS ("Choose") };
    VMLTextEditor suffixEditor;
    juce::Label suffixLabel;
    int chosenQuality = 3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBatchExportFileView)
};
