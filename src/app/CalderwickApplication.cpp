#include "CalderwickApplication.h"

#include "app/VFileQuestions.h"
#include "app/VFloatingWindows.h"
#include "app/VMainView.h"
#include "app/VMainWindow.h"
#include "app/VTestProbe.h"
#include "batch/VBatchEngine.h"
#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"
#include "document/engine/VQuitSequence.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageLoopQuit.h"
#include "platform/VPlatform.h"
#include "platform/VQuitSignals.h"
#include "platform/VSingleInstanceLock.h"
#include "platform/VXEventWaker.h"
#include "platform/VXSharedImages.h"
#include "plugins/VPluginScanSlaveProcess.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VUiContext.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <iostream>

namespace
{
constexpr const char* scanChildMarker = "VPluginScan";

/** Test hook (KLANGORN_UI_REPORT): lists the top-level windows and what the main window's title
    bar holds, so a process-level test can see which buttons and alerts a start produced. */
void printInterfaceReport (juce::DocumentWindow* mainWindow)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            std::cout << "top-level: " << (dynamic_cast<juce::AlertWindow*> (c) != nullptr ? "alert " : "window ")
                      << c->getName() << std::endl;

    std::cout << "typeface: " << VLookAndFeel::getInstance()->typefaceFont.getTypefaceName() << std::endl;
    if (mainWindow == nullptr)
        return;
    for (auto* button : { mainWindow->getMinimiseButton(), mainWindow->getMaximiseButton(), mainWindow->getCloseButton() })
        if (button != nullptr)
            std::cout << "title-bar button: " << (dynamic_cast<juce::DrawableButton*> (button) != nullptr ? "icon" : "text")
                      << " " << button->getButtonText() << std::endl;
}

/** Test hook (KLANGORN_AUTOQUIT_MS): a quit request after the given delay. */
class AutoQuitTimer : public juce::Timer
{
public:
    explicit AutoQuitTimer (juce::DocumentWindow* w) : window (w) {}

    void timerCallback() override
    {
        stopTimer();
        if (juce::SystemStats::getEnvironmentVariable ("KLANGORN_UI_REPORT", {}).isNotEmpty())
            printInterfaceReport (window);
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }

private:
    juce::DocumentWindow* window;
};
} // namespace

CalderwickApplication::CalderwickApplication() = default;
CalderwickApplication::~CalderwickApplication() = default;

const juce::String CalderwickApplication::getApplicationName()    { return VPlatform::applicationName; }
const juce::String CalderwickApplication::getApplicationVersion() { return VPlatform::applicationVersion; }

juce::StringArray CalderwickApplication::getPathArguments (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray paths;
    for (const auto& argument : arguments)
        if (argument.isNotEmpty())
            paths.add (workingFolder.getChildFile (argument).getFullPathName());
    return paths;
}

void CalderwickApplication::reportCannotOpen (const juce::String& path, const juce::String& reason)
{
    // The reason in the words of the box (translated like it), on the line after the path.
    std::cerr << VPlatform::applicationName << ": cannot open " << path << std::endl;
    if (reason.isNotEmpty())
        std::cerr << "  " << reason.replace ("\n", " ") << std::endl;
}

void CalderwickApplication::reportPathsNotOpened (const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return;
    juce::StringArray causes;
    for (const auto& path : paths)
    {
        const auto cause = VPathOpener::describeNotOpened (path);
        reportCannotOpen (path, cause);
        causes.add (cause);
    }
    // The box a failed open shows, with every path the command line named in vain and why.
    VAudioEngine::getInstance()->reportError (VPlatform::makerName,
                                              TRANS ("These paths could not be opened:") + "\n\n" + causes.joinIntoString ("\n"));
}

void CalderwickApplication::initialise (const juce::String& commandLine)
{
    // A scan child serves only its parent's plug-in scan: no settings, cache folder or window.
    if (commandLine.contains (scanChildMarker) && startPluginScanSlave (commandLine))
        return;

    // Without arguments this copy is the one later starts hand over to, unless another copy of
    // this user's already is: then it ends at once, without a window. A copy started with files
    // never asks for the lock and opens them beside any other.
    const auto arguments = getCommandLineParameterArray();
    if (arguments.isEmpty())
    {
        instanceLock = std::make_unique<VSingleInstanceLock> (getApplicationName());
        if (instanceLock->isHeldElsewhere())
        {
            instanceLock.reset();
            quit();
            return;
        }
    }

    // The look and feel comes first: its construction locates the resource folder (alerting once
    // when there is none) and loads the typeface, which the settings and every window then use.
    // Creating the settings claims this process's cache folder and removes the caches (and the
    // temporary save files) of runs that have ended.
    desktopInUse = true;
    VXSharedImages::install();
    juce::Desktop::getInstance().setDefaultLookAndFeel (VLookAndFeel::getInstance());
    VSettings::getInstance();

    // Test hook: a display scale for screenshots (a virtual X server reports 1).
    const auto scale = juce::SystemStats::getEnvironmentVariable ("KLANGORN_DISPLAY_SCALE", {}).getFloatValue();
    if (scale > 0.0f)
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);

    xEventWaker = std::make_unique<VXEventWaker>();
    // The one place that reaches the program's engine and settings and makes its processor factory
    // and menu commands; every view is handed them from here.
    auto& engine = *VAudioEngine::getInstance();
    auto& settings = *VSettings::getInstance();
    processorFactory = std::make_unique<VAudioProcessorFactory>();
    menuCommands = std::make_unique<VMenuCommands> (settings);
    fileOpener = std::make_unique<VFileOpener> (engine);
    processorOpener = std::make_unique<VProcessorOpener> (*processorFactory);
    uiContext.reset (new VUiContext { engine, settings, *menuCommands, *processorFactory, *fileOpener, *processorOpener });
    mainWindow = std::make_unique<VMainWindow> (getApplicationName(), *uiContext);
    quitSequence = std::make_unique<VQuitSequence> (engine, settings, [] { VMessageLoopQuit::request(); });
    if (auto* view = mainWindow->getMainView())
    {
        auto& questions = view->getFileQuestions();
        quitSequence->takeSaveWithoutPath = [&questions] { return questions.takeSaveWithoutPath(); };
        questions.onSaveAsFinished = [this] (VAudioFile* file, bool saved) { quitSequence->saveAsFinished (file, saved); };
        // A running batch is asked about before any file closes.
        auto& floating = view->getFloatingWindows();
        quitSequence->isWorkRunning = [&floating]
        {
            auto* batch = floating.getBatchEngine();
            return batch != nullptr && batch->isRunning();
        };
        quitSequence->stopWork = [&floating] (std::function<void()> stopped)
        {
            auto* batch = floating.getBatchEngine();
            if (batch == nullptr)
                return stopped();
            batch->cancelBatch();
            batch->whenSettled (std::move (stopped));
        };
    }

    // Told once the main window shows, through the box every program error takes.
    if (const auto notice = settings.takeDamageNotice(); notice.isNotEmpty())
        engine.reportError (VPlatform::makerName, notice);

    // An interrupt or a polite kill asks the user about unsaved work like the close button does;
    // nobody is there to answer for a running batch, which stops (its unfinished exports are not
    // written).
    VQuitSignals::install ([this]
    {
        if (quitSequence == nullptr)
            VMessageLoopQuit::request();
        else
            quitSequence->requestUnattended();
    });

    if (! arguments.isEmpty())
    {
        juce::StringArray notOpened;
        // A file that opened but cannot be read has its box from the engine; standard error
        // names it like a path that opened nothing.
        fileOpener->open (VOpenPaths::named (getPathArguments (arguments, juce::File::getCurrentWorkingDirectory())),
                          VOpenRule::lastOpened, &notOpened, reportCannotOpen);
        reportPathsNotOpened (notOpened);
    }

    const auto probeFile = juce::SystemStats::getEnvironmentVariable (VTestProbe::environmentVariable, {});
    if (juce::File::isAbsolutePath (probeFile))
        probe = std::make_unique<VTestProbe> (juce::File (probeFile), engine);

    const auto autoQuitMs = juce::SystemStats::getEnvironmentVariable ("KLANGORN_AUTOQUIT_MS", {}).getIntValue();
    if (autoQuitMs > 0)
    {
        autoQuitTimer = std::make_unique<AutoQuitTimer> (mainWindow.get());
        autoQuitTimer->startTimer (autoQuitMs);
    }
}

void CalderwickApplication::shutdown()
{
    VQuitSignals::remove();
    probe.reset();
    autoQuitTimer.reset();
    quitSequence.reset();
    mainWindow.reset();
    uiContext.reset();
    processorOpener.reset();
    fileOpener.reset();
    menuCommands.reset();
    processorFactory.reset();
    xEventWaker.reset();
    instanceLock.reset();
    // A drag image still fading out has a window of its own: end it while the X connection is
    // open (the framework closes the connection before it deletes the desktop).
    if (desktopInUse)
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }
    VMessageLoopQuit::release();
}

juce::ApplicationCommandTarget* CalderwickApplication::getNextCommandTarget()
{
    return mainWindow != nullptr ? mainWindow->getMainView() : nullptr;
}

void CalderwickApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    // Not called on Linux (no messages between processes); kept for the other desktops.
    auto path = commandLine.trim();
    if ((path.startsWithChar ('"') && path.endsWithChar ('"')) || (path.startsWithChar ('\'') && path.endsWithChar ('\'')))
        path = path.substring (1, path.length() - 1);
    if (path.isNotEmpty() && mainWindow != nullptr)
        fileOpener->open (VOpenPaths::picked (path), VOpenRule::currentUnchanged);
}

//==============================================================================
void CalderwickApplication::systemRequestedQuit()
{
    if (quitSequence == nullptr)
        VMessageLoopQuit::request();
    else
        quitSequence->request();
}
