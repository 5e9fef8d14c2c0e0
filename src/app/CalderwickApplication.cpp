#include "CalderwickApplication.h"

#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "processors/scanning/VPluginScanSlaveProcess.h"

class CalderwickApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name)
        : DocumentWindow (name, juce::Colours::darkgrey, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        centreWithSize (1024, 640);
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }
};

CalderwickApplication::CalderwickApplication() = default;
CalderwickApplication::~CalderwickApplication() = default;

const juce::String CalderwickApplication::getApplicationName()    { return VPlatform::applicationName; }
const juce::String CalderwickApplication::getApplicationVersion() { return VPlatform::applicationVersion; }

void CalderwickApplication::initialise (const juce::String& commandLine)
{
    // A scan child serves only its parent's plug-in scan: no settings, cache folder or window.
    if (startPluginScanSlave (commandLine))
        return;

    // The settings come first: creating them claims this process's cache folder and removes the
    // caches of runs that have ended. They are deleted at shut-down, which saves them with "Version".
    VSettings::getInstance();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());

    // Test hook: quit by itself after the given delay, so scripts can check a clean start and quit.
    const auto autoQuitMs = juce::SystemStats::getEnvironmentVariable ("KLANGORN_AUTOQUIT_MS", {}).getIntValue();
    if (autoQuitMs > 0)
    {
        struct QuitTimer : juce::Timer
        {
            void timerCallback() override
            {
                stopTimer();
                juce::JUCEApplication::getInstance()->systemRequestedQuit();
            }
        };
        autoQuitTimer = std::make_unique<QuitTimer>();
        autoQuitTimer->startTimer (autoQuitMs);
    }
}

void CalderwickApplication::shutdown()
{
    autoQuitTimer.reset();
    mainWindow.reset();
}

void CalderwickApplication::systemRequestedQuit()
{
    // Changes made during the run reach the disk now, not only when the settings are deleted.
    if (auto* settings = VSettings::getInstanceWithoutCreating())
        settings->saveIfNeeded();
    quit();
}

void CalderwickApplication::anotherInstanceStarted (const juce::String&) {}
