#pragma once

#include "ui/preferences/VFileSearchPathListComponent.h"
#include "ui/preferences/VPluginListView.h"

/** The two windows of a plug-in scan: the folder chooser ("Select VST folders...", the folder list
    above "Scan" and "Cancel") and the progress window (text, bar and "Cancel"). Both enter the
    modal state without blocking, so the page can end the scan, and delete these windows, from
    any callback. */
class VPluginScanWindows : public VPluginListView::ScanWindows
{
public:
    VPluginScanWindows();
    ~VPluginScanWindows() override;

    void chooseFolders (const juce::FileSearchPath& folders,
                        std::function<void (bool scan, const juce::FileSearchPath& chosen)> done) override;
    void showProgress (const juce::String& title, const juce::String& text, double& progress) override;
    void setProgressText (const juce::String& text) override;
    bool isProgressShowing() const override;
    void closeWindows() override;

    juce::AlertWindow* getChooserWindow() const noexcept { return chooserWindow.get(); }
    juce::AlertWindow* getProgressWindow() const noexcept { return progressWindow.get(); }
    VFileSearchPathListComponent& getPathList() noexcept { return pathList; }

    static constexpr int pathListWidth = 500;
    static constexpr int pathListHeight = 300;
    enum Result { cancelResult = 0, scanResult = 1 };

private:
    VFileSearchPathListComponent pathList;
    std::unique_ptr<juce::AlertWindow> chooserWindow, progressWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VPluginScanWindows)
    JUCE_DECLARE_NON_COPYABLE (VPluginScanWindows)
};
