#include "CalderwickApplication.h"

#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "processors/scanning/VPluginScanSlaveProcess.h"
#include "ui/foundation/VLookAndFeel.h"

#include <iostream>

class CalderwickApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name)
        : DocumentWindow (name, juce::Colour (0xff232527), DocumentWindow::allButtons)
    {
        // The program draws its own title bar, with its icon buttons (or text buttons without images).
        setUsingNativeTitleBar (false);
        setTitleBarHeight (titleBarHeight);
        const auto icon = juce::ImageFileFormat::loadFrom (VLookAndFeel::getResourceFile (iconFileName));
        if (icon.isValid())
            setIcon (icon);
        setResizable (true, true);
        centreWithSize (1024, 640);
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }

private:
    static constexpr int titleBarHeight = 30;
    static constexpr const char* iconFileName = "256.png";
};

namespace
{
/** Test hook (KLANGORN_UI_REPORT): lists the top-level windows and what the main window's title
    bar holds, so a process-level test can see which buttons and alerts a start produced. */
void printInterfaceReport (juce::DocumentWindow* mainWindow)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            std::cout << "top-level: " << (dynamic_cast<juce::AlertWindow*> (c) != nullptr ? "alert " : "window ")
                      << c->getName() << std::endl;

    if (mainWindow == nullptr)
        return;
    for (auto* button : { mainWindow->getMinimiseButton(), mainWindow->getMaximiseButton(), mainWindow->getCloseButton() })
        if (button != nullptr)
            std::cout << "title-bar button: " << (dynamic_cast<juce::DrawableButton*> (button) != nullptr ? "icon" : "text")
                      << " " << button->getButtonText() << std::endl;
}
} // namespace

CalderwickApplication::CalderwickApplication() = default;
CalderwickApplication::~CalderwickApplication() = default;

const juce::String CalderwickApplication::getApplicationName()    { return VPlatform::applicationName; }
const juce::String CalderwickApplication::getApplicationVersion() { return VPlatform::applicationVersion; }

void CalderwickApplication::initialise (const juce::String& commandLine)
{
    // A scan child serves only its parent's plug-in scan: no settings, cache folder or window.
    if (startPluginScanSlave (commandLine))
        return;

    // The look and feel comes first: its construction locates the resource folder (alerting once
    // when there is none) and loads the typeface, which the settings and every window then use.
    // Creating the settings claims this process's cache folder and removes the caches of runs that
    // have ended. They are deleted at shut-down, which saves them with "Version".
    juce::Desktop::getInstance().setDefaultLookAndFeel (VLookAndFeel::getInstance());
    VSettings::getInstance();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());

    // Test hook: quit by itself after the given delay, so scripts can check a clean start and quit.
    const auto autoQuitMs = juce::SystemStats::getEnvironmentVariable ("KLANGORN_AUTOQUIT_MS", {}).getIntValue();
    if (autoQuitMs > 0)
    {
        struct QuitTimer : juce::Timer
        {
            explicit QuitTimer (juce::DocumentWindow* w) : window (w) {}
            void timerCallback() override
            {
                stopTimer();
                if (juce::SystemStats::getEnvironmentVariable ("KLANGORN_UI_REPORT", {}).isNotEmpty())
                    printInterfaceReport (window);
                juce::JUCEApplication::getInstance()->systemRequestedQuit();
            }
            juce::DocumentWindow* window;
        };
        autoQuitTimer = std::make_unique<QuitTimer> (mainWindow.get());
        autoQuitTimer->startTimer (autoQuitMs);
    }
}

void CalderwickApplication::shutdown()
{
    autoQuitTimer.reset();
    mainWindow.reset();
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

void CalderwickApplication::systemRequestedQuit()
{
    // Changes made during the run reach the disk now, not only when the settings are deleted.
    if (auto* settings = VSettings::getInstanceWithoutCreating())
        settings->saveIfNeeded();
    quit();
}

void CalderwickApplication::anotherInstanceStarted (const juce::String&) {}
