#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The application object: names the program, opens the main window and quits cleanly.
    The application shell fills in the main view, menus and the quit sequence. */
class CalderwickApplication : public juce::JUCEApplication
{
public:
    CalderwickApplication();
    ~CalderwickApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

private:
    class MainWindow;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::Timer> autoQuitTimer;
};
