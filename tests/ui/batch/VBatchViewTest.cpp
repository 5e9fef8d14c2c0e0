// The batch window's view under a real X server: layout, selection, the job list's buttons,
// configuring a job by its id, the overlay that keeps the window open while a batch runs, the line
// that names the open files, and an export job's bit rate from its settings to the file it writes.
#include "DialogTestSupport.h"
#include "UiTestSupport.h"
#include "DocumentTestHelpers.h"
#include "EditTestHelpers.h"
#include "../../plugins/PluginTestSupport.h"

#include "batch/VExportBatchJob.h"
#include "batch/VNormalizeBatchJob.h"
#include "batch/VProcessorBatchJob.h"
#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "ui/batch/VBatchExportFileView.h"
#include "ui/batch/VBatchView.h"
#include "ui/batch/VBatchWindow.h"
#include "ui/commands/VProcessorOpener.h"

#include <cstring>
#include <numeric>
#include <set>

using namespace klangorn::test;

namespace
{
/** Opens dialogs through the factory, offers the Equalizer as menu entry 1005 and the known
    plug-ins from pluginEntry on (each at its index in the list, as the program's menu numbers
    them), and, as the processor opener's host, records the windows it is asked to open. */
struct TestHost : VBatchView::Host,
                  VProcessorOpener::Host
{
    static constexpr int pluginEntry = 843383796;

    juce::Component* openDialog (const juce::String& id, VDialogResultListener* listener) override
    {
        return VDialogFactory::getInstance()->createDialogWindow (programUiContext(), id, listener);
    }
    void addProcessorItems (juce::PopupMenu& menu) override { menu.addItem (1005, "Equalizer"); }
    juce::String getProcessorForMenuId (int menuId, std::unique_ptr<juce::PluginDescription>& description) override
    {
        const auto types = processorFactory().getKnownPlugins().getTypes();
        if (menuId >= pluginEntry && menuId - pluginEntry < types.size())
        {
            description = std::make_unique<juce::PluginDescription> (types[menuId - pluginEntry]);
            return VAudioProcessorFactory::getExternalIdentifier (description->name);
        }
        return menuId == 1005 ? juce::String (VAudioProcessorFactory::identifierPrefix) + "Equalizer" : juce::String();
    }
    void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* job) override
    {
        opened.push_back ({ identifier, processor, job });
    }

    struct Opened
    {
        juce::String identifier;
        VAudioProcessor::Ptr processor;
        VProcessorBatchJob* job;
    };
    std::vector<Opened> opened;
};

struct BatchWindowFixture
{
    BatchWindowFixture()
    {
        auto hostToUse = std::make_unique<TestHost>();
        host = hostToUse.get();
        owner.reset (std::make_unique<VBatchWindow> ("Batch", juce::Colour (VBatchWindow::backgroundColour), nullptr,
                                                     programUiContext().commands.commandManager));
        window = owner.get();
        view = new VBatchView (std::move (hostToUse), programUiContext().engine, programUiContext().processorFactory,
                               programUiContext().processorOpener, 1);
        programUiContext().processorOpener.setHost (host);
        window->setContentOwned (view, true);
        window->setVisible (true);
        pumpMessages (50);
    }

    ~BatchWindowFixture()
    {
        if (window != nullptr && view != nullptr && view->isBatchRunning())
            view->getEngine().cancelBatch();
        programUiContext().processorOpener.setHost (nullptr);
        owner.reset();
        pumpMessages (20);
    }

    juce::Button& button (const char* text) { return *view->getButton (text); }

    juce::Button* configureButton (int row) { return dynamic_cast<juce::Button*> (view->getTable().getCellComponent (2, row)); }

    /** Clicks the "Configure" button of a row; the settings panel it opened, or null. */
    VDialogView* configureRow (int row)
    {
        auto* configure = dynamic_cast<juce::Button*> (view->getTable().getCellComponent (2, row));
        if (configure == nullptr)
            return nullptr;
        click (*configure);
        auto* window = dynamic_cast<juce::ResizableWindow*> (juce::Component::getCurrentlyModalComponent());
        return window != nullptr ? dynamic_cast<VDialogView*> (window->getContentComponent()) : nullptr;
    }

    /** A row of the table, clicked in its "Task" cell. */
    void clickRow (int row)
    {
        auto& table = view->getTable();
        const auto area = table.getRowPosition (row, true);
        clickAt (table, area.getPosition() + juce::Point<int> (30, area.getHeight() / 2));
    }

    ScopedEnv testDevice { "KLANGORN_TEST_AUDIO_DEVICE", "1" };
    ScopedDialogCleanup dialogs;
    TestHost* host = nullptr;
    OwnedWindow<VBatchWindow> owner;
    juce::Component::SafePointer<VBatchWindow> window;
    VBatchView* view = nullptr;
};
} // namespace

TEST (VBatchViewTest, LayoutFollowsTheDesign)
{
    BatchWindowFixture f;
    EXPECT_EQ (f.view->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 500, 340));
    struct Place { const char* text; int x, y; };
    for (const auto& place : { Place { "Add", 10, 8 }, Place { "Remove", 88, 8 }, Place { "Up", 344, 8 },
                               Place { "Down", 422, 8 }, Place { "Go", 422, 306 }, Place { "Cancel", 344, 306 },
                               Place { "Undo", 266, 306 }, Place { "Close", 10, 306 } })
    {
        SCOPED_TRACE (place.text);
        EXPECT_EQ (f.button (place.text).getBounds(), juce::Rectangle<int> (place.x, place.y, 68, 26));
    }
    auto& header = f.view->getTable().getHeader();
    EXPECT_EQ (header.getColumnWidth (1), 250);
    EXPECT_EQ (header.getColumnWidth (2), 250);
    EXPECT_EQ (header.getColumnName (1), "Task");
    EXPECT_EQ (header.getColumnName (2), "Settings");
    for (auto* text : { "Remove", "Up", "Down", "Undo" })
        EXPECT_FALSE (f.button (text).isEnabled()) << text;
}

TEST (VBatchViewTest, AddMenuAndJobRows)
{
    BatchWindowFixture f;
    const auto outputFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Klangorn Batch Output");
    outputFolder.deleteRecursively();

    // Add opens the menu; its first entry, "Export", appends an export job.
    click (f.button ("Add"));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&menu]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isShowing())
                menu = c;
        return menu != nullptr;
    }, 5000));
    pumpMessages (300);
    pressKey (*menu, juce::KeyPress (juce::KeyPress::downKey));
    pressKey (*menu, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&f] { return f.view->getEngine().getNumJobs() == 1; }));
    f.view->addJob (VBatchJob::processorKind, 1005);
    f.view->addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);
    EXPECT_TRUE (outputFolder.isDirectory());

    auto& engine = f.view->getEngine();
    ASSERT_EQ (engine.getNumJobs(), 3);
    auto exportJob = std::dynamic_pointer_cast<VExportBatchJob> (engine.getJob (0));
    ASSERT_NE (exportJob, nullptr);
    EXPECT_EQ (exportJob->outputFormat.codec, codecPCM);
    EXPECT_EQ (exportJob->outputFormat.format, formatWAV);
    EXPECT_EQ (exportJob->outputFormat.sampleRate, 44100);
    EXPECT_EQ (exportJob->outputFormat.numChannels, 2);
    EXPECT_EQ (VBatchView::getRowText (*engine.getJob (1)), "Processor: Equalizer");
    EXPECT_EQ (VBatchView::getRowText (*engine.getJob (2)), "Normalize");
    auto normalizeJob = std::dynamic_pointer_cast<VNormalizeBatchJob> (engine.getJob (2));
    ASSERT_NE (normalizeJob, nullptr);
    EXPECT_TRUE (normalizeJob->channelIndependent);
    EXPECT_EQ (normalizeJob->targetMaximum, 1.0f);
}

TEST (VBatchViewTest, SelectionEnablesMovesAndStopsAtTheEnds)
{
    BatchWindowFixture f;
    f.view->addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);
    f.view->addJob (VBatchJob::exportKind, VBatchView::exportEntry);
    auto& engine = f.view->getEngine();
    const auto first = engine.getJob (0), second = engine.getJob (1);

    f.clickRow (0);
    for (auto* text : { "Remove", "Up", "Down" })
        EXPECT_TRUE (f.button (text).isEnabled()) << text;
    click (f.button ("Up"));   // first row: nothing
    EXPECT_EQ (engine.getJob (0), first);

    click (f.button ("Down"));
    EXPECT_EQ (engine.getJob (1), first);
    EXPECT_EQ (f.view->getTable().getSelectedRow(), 1);
    click (f.button ("Down"));   // last row: nothing
    EXPECT_EQ (engine.getJob (1), first);
    EXPECT_EQ (engine.getJob (0), second);

    // The empty area under the rows deselects.
    auto& table = f.view->getTable();
    clickAt (table, { 100, table.getHeight() - 10 });
    for (auto* text : { "Remove", "Up", "Down" })
        EXPECT_FALSE (f.button (text).isEnabled()) << text;

    f.clickRow (1);
    click (f.button ("Remove"));
    ASSERT_EQ (engine.getNumJobs(), 1);
    EXPECT_TRUE (first->wasRemoved());
}

// A dialog carries its job's id: moving the job while its settings are open still updates it,
// and a result for a removed job changes nothing.
TEST (VBatchViewTest, ConfiguringFollowsTheJobNotTheRow)
{
    BatchWindowFixture f;
    f.view->addJob (VBatchJob::exportKind, VBatchView::exportEntry);
    f.view->addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);
    auto& engine = f.view->getEngine();
    auto normalizeJob = std::dynamic_pointer_cast<VNormalizeBatchJob> (engine.getJob (1));
    ASSERT_NE (normalizeJob, nullptr);

    auto* panel = f.configureRow (1);
    ASSERT_NE (panel, nullptr);
    auto sliders = childrenOfType<juce::Slider> (*panel);
    ASSERT_FALSE (sliders.isEmpty());
    sliders[0]->setValue (0.5);

    ASSERT_TRUE (engine.swapJobs (0, 1));
    f.view->getTable().updateContent();
    click (panel->getOkButton());
    EXPECT_FLOAT_EQ (normalizeJob->targetMaximum, 0.5f);
    EXPECT_EQ (normalizeJob->values.size() > 0, true);

    // The same job configured again shows its stored values; after its removal a result is dropped.
    VDialogResults stale;
    stale.set (VBatchView::jobIdKey, normalizeJob->getId());
    stale.set (VDialogKeys::targetMaximum, 0.1);
    engine.removeJob (0);
    f.view->dialogResultReturned (VDialogIds::normalize, stale);
    EXPECT_FLOAT_EQ (normalizeJob->targetMaximum, 0.5f);
}

TEST (VBatchViewTest, ProcessorJobOpensItsOwnProcessor)
{
    BatchWindowFixture f;
    f.view->addJob (VBatchJob::processorKind, 1005);
    click (*f.configureButton (0));
    ASSERT_EQ (f.host->opened.size(), 1u);
    EXPECT_EQ (f.host->opened[0].identifier, juce::String (VAudioProcessorFactory::identifierPrefix) + "Equalizer");
    EXPECT_EQ (f.host->opened[0].processor, nullptr) << "a built-in processor is made by its identifier";
    EXPECT_EQ (f.host->opened[0].job, f.view->getEngine().getJob (0).get());
}

// A plug-in job opens the plug-in it was added for, by its description: re-sorted as the
// Preferences table sorts it, the list shows another plug-in at the job's menu position. A
// plug-in the list no longer has, or whose file is gone, gives a message and no window.
TEST (VBatchViewTest, PluginJobOpensItsOwnPluginOrSaysItIsGone)
{
    const auto pass = fixturePlugin ("pass"), other = fixturePlugin ("editorrefuses");
    ASSERT_TRUE (pass.existsAsFile() && other.existsAsFile());
    TempFolder folder;
    const auto copy = folder["copy/FixturePlugin.so"];
    ASSERT_TRUE (copy.getParentDirectory().createDirectory() && pass.copyFileTo (copy));
    ScopedEmptyPluginList plugins;
    listPlugin (copy);
    listPlugin (pass);
    listPlugin (other);
    auto& list = processorFactory().getKnownPlugins();
    const auto indexOf = [&list] (const juce::File& file)
    {
        const auto types = list.getTypes();
        for (int i = 0; i < types.size(); ++i)
            if (types[i].fileOrIdentifier == file.getFullPathName())
                return i;
        return -1;
    };

    BatchWindowFixture f;
    const int added[] = { indexOf (pass), indexOf (other), indexOf (copy) };
    for (const int index : added)
        f.view->addJob (VBatchJob::processorKind, TestHost::pluginEntry + index);
    ASSERT_EQ (f.view->getEngine().getNumJobs(), 3);
    list.sort (juce::KnownPluginList::sortAlphabetically, false);
    ASSERT_NE (indexOf (pass), added[0]);
    ASSERT_NE (indexOf (other), added[1]);

    for (const auto& [row, file] : { std::pair { 0, pass }, std::pair { 1, other } })
    {
        SCOPED_TRACE (file.getFullPathName());
        f.host->opened.clear();
        click (*f.configureButton (row));
        ASSERT_TRUE (pumpMessagesUntil ([&f] { return ! f.host->opened.empty(); }));
        const auto& opened = f.host->opened[0];
        EXPECT_EQ (opened.job, f.view->getEngine().getJob (row).get());
        auto* instance = opened.processor != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (opened.processor->getProcessor()) : nullptr;
        ASSERT_NE (instance, nullptr);
        const auto description = instance->getPluginDescription();
        EXPECT_EQ (description.fileOrIdentifier, file.getFullPathName());
        EXPECT_EQ (description.name, opened.job->pluginDescription->name);
        EXPECT_EQ (opened.identifier, VAudioProcessorFactory::getExternalIdentifier (description.name));
    }

    // Gone from the list (after a rescan or a removal), or its file deleted: the message names it.
    MessageRecorder messages;
    list.removeType (*list.getTypeForFile (other.getFullPathName()));
    ASSERT_TRUE (copy.deleteFile());
    f.host->opened.clear();
    for (const int row : { 1, 2 })
        click (*f.configureButton (row));
    ASSERT_TRUE (pumpMessagesUntil ([&messages] { return messages.count() == 2; }));
    EXPECT_TRUE (f.host->opened.empty());
    const auto message = juce::String ("PLUGIN is no longer among the known plug-ins or its file is gone. Scan for plug-ins in Preferences.");
    juce::StringArray expected;
    expected.add (message.replace ("PLUGIN", "Fixture Editor Refuses (" + other.getFullPathName() + ")"));
    expected.add (message.replace ("PLUGIN", "Fixture Pass (" + copy.getFullPathName() + ")"));
    EXPECT_EQ (messages.texts, expected);
}

// While a batch runs the overlay takes the clicks: "Close" does nothing until "Cancel".
TEST (VBatchViewTest, WindowStaysOpenWhileRunningAndClosesAfterCancel)
{
    TempFolder folder;
    juce::StringArray boxes;
    VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String& text) { boxes.add (text); return true; });
    const std::unique_ptr<void, void (*) (void*)> unhook (&boxes, [] (void*) { VMessageBox::setHook (nullptr); });
    BatchWindowFixture f;
    const auto wav = folder["long.wav"];
    ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, 44100 * 120, [] (int c, int i) { return 0.3f * (float) std::sin (0.001 * i * (c + 1)); }));
    auto* engine = VAudioEngine::getInstance();
    auto* file = engine->openFile (wav.getFullPathName());
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (waitForActions (*file));
    f.view->addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);
    f.view->addJob (VBatchJob::normalizeKind, VBatchView::normalizeEntry);

    click (f.button ("Go"));
    ASSERT_TRUE (pumpMessagesUntil ([&f] { return f.view->getOverlay().isVisible(); }));
    click (f.button ("Close"));
    EXPECT_NE (f.window.getComponent(), nullptr);
    f.window->closeButtonPressed();
    EXPECT_NE (f.window.getComponent(), nullptr);

    click (f.button ("Cancel"));
    ASSERT_TRUE (pumpMessagesUntil ([&f] { return ! f.view->getOverlay().isVisible(); }));
    EXPECT_TRUE (f.button ("Undo").isEnabled());
    // The cancelled batch names the file it stopped halfway (and took back).
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_TRUE (boxes[0].startsWith ("The batch was cancelled.\n\nCompleted (0):\n\nInterrupted, their changes undone (1):\n    long.wav\n\n"
                                      "Left untouched (0):\n\n")) << boxes[0];
    click (f.button ("Close"));
    EXPECT_TRUE (waitUntilDeleted (f.window.getComponent()));
    waitForActions (*file);
    engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
}

// An export job writes into the folder its settings show, even after the settings were opened
// and confirmed; the view names the files a batch runs on, and the end shows what ran, what was
// written and what failed.
TEST (VBatchViewTest, ExportWritesWhereItsSettingsSayAndTheEndSummarises)
{
    TempFolder folder;
    const auto jobFolder = folder["chosen"], elsewhere = folder["save-as"];
    jobFolder.createDirectory();
    elsewhere.createDirectory();
    juce::StringArray boxes;
    VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String& text) { boxes.add (text); return true; });
    const std::unique_ptr<void, void (*) (void*)> unhook (&boxes, [] (void*) { VMessageBox::setHook (nullptr); });

    BatchWindowFixture f;
    auto* engine = VAudioEngine::getInstance();
    juce::Array<VAudioFile*> files;
    for (auto* name : { "first.wav", "second.wav" })
    {
        ASSERT_TRUE (writeWav (folder[name], 2, 44100.0, 16, 4410, [] (int, int i) { return 0.01f * (float) (i % 50); }));
        files.add (engine->openFile (folder[name].getFullPathName()));
        ASSERT_NE (files.getLast(), nullptr);
        ASSERT_TRUE (waitForActions (*files.getLast()));
    }
    ASSERT_TRUE (pumpMessagesUntil ([&f]
    {
        const auto text = f.view->getFilesText().getText();
        return text.contains ("first.wav") && text.contains ("second.wav");
    }, 5000)) << f.view->getFilesText().getText();

    f.view->addJob (VBatchJob::exportKind, VBatchView::exportEntry);
    auto exportJob = std::dynamic_pointer_cast<VExportBatchJob> (f.view->getEngine().getJob (0));
    ASSERT_NE (exportJob, nullptr);
    exportJob->outputFolder = jobFolder;
    VSettings::getInstance()->setValue (VSettingKeys::saveAsPath, elsewhere.getFullPathName());

    auto* panel = f.configureRow (0);
    ASSERT_NE (panel, nullptr);
    click (panel->getOkButton());
    EXPECT_EQ (exportJob->outputFolder, jobFolder);

    click (f.button ("Go"));
    ASSERT_TRUE (pumpMessagesUntil ([&f, &boxes] { return ! f.view->isBatchRunning() && ! boxes.isEmpty(); }, 60000));
    EXPECT_TRUE (jobFolder.getChildFile ("first.wav").existsAsFile());
    EXPECT_TRUE (jobFolder.getChildFile ("second.wav").existsAsFile());
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ASSERT_EQ (boxes.size(), 1);
    for (const auto& expected : { juce::String ("first.wav"), juce::String ("second.wav"),
                                  jobFolder.getChildFile ("first.wav").getFullPathName(),
                                  jobFolder.getChildFile ("second.wav").getFullPathName(),
                                  juce::String ("Written (2):"), juce::String ("Failed (0):") })
        EXPECT_TRUE (boxes[0].contains (expected)) << expected << "\n" << boxes[0];

    for (auto* file : files)
        engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
}

namespace
{
/** The control that names the open files (the text starting "Runs on N"), or null. */
juce::Component* filesControl (VBatchView& view, juce::String& text)
{
    const auto prefix = TRANS ("Runs on N open files:").upToFirstOccurrenceOf ("N", false, false);
    for (auto* child : view.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            text = label->getText();
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            text = editor->getText();
        else
            continue;
        if (text.startsWith (prefix))
            return child;
    }
    return nullptr;
}

/** Rows, from the top of the area, until the first text line ends: the height of the first run of
    rows that hold a pixel far from the background. */
int firstInkedLineHeight (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    area = area.getIntersection (image.getBounds());
    int top = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool inked = false;
        for (int x = area.getX(); x < area.getRight() && ! inked; ++x)
            inked = ! sameColour (image.getPixelAt (x, y), background, 40);
        if (inked && top < 0)
            top = y;
        else if (! inked && top >= 0)
            return y - top;
    }
    return top < 0 ? 0 : area.getBottom() - top;
}

/** The same measure of a text drawn alone on one line, in the panel's colours. */
int inkedLineHeightAlone (const juce::String& text, float fontHeight, float scale)
{
    const auto background = juce::Colour (VPalette::panelBackground);
    auto image = blankImage (juce::roundToInt (1200 * scale), juce::roundToInt (4 * fontHeight * scale), background);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (juce::Colour (VPalette::text));
        g.setFont (juce::Font (fontHeight));
        g.drawSingleLineText (text, 0, juce::roundToInt (2 * fontHeight));
    }
    return firstInkedLineHeight (image, image.getBounds(), background);
}

/** Whether every name is in the control's text and can be brought into view: all of it fits, or
    a scroll bar moves it. */
bool everyNameReachable (juce::Component& control, const juce::StringArray& names)
{
    juce::String text;
    bool inView = false;
    if (auto* label = dynamic_cast<juce::Label*> (&control))
    {
        text = label->getText();
        inView = label->getFont().getStringWidthFloat (text) <= (float) label->getWidth();
    }
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (&control))
    {
        text = editor->getText();
        inView = editor->getTextHeight() <= editor->getHeight();
        for (auto* viewport : childrenOfType<juce::Viewport> (*editor))
            inView = inView || viewport->getVerticalScrollBar().isVisible();
    }
    for (const auto& name : names)
        if (! text.contains (name))
            return false;
    return inView;
}
} // namespace

// However many files are open, the line that names them keeps the table's text size (15) in
// English and Chinese at scale 1 and 2, and every name can be brought into view: the text wraps
// and scrolls instead of shrinking.
TEST (VBatchViewTest, FilesTextKeepsItsSizeAndEveryNameCanBeReached)
{
    constexpr float tableTextHeight = 15.0f;
    TempFolder folder;
    auto* engine = VAudioEngine::getInstance();
    juce::StringArray names;
    struct OpenFiles : juce::Array<VAudioFile*>
    {
        ~OpenFiles()
        {
            for (auto* file : *this)
                VAudioEngine::getInstance()->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
        }
    } files;

    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    for (const int count : { 1, 3, 14, 40 })
    {
        while (names.size() < count)
        {
            names.add ("take-" + juce::String (names.size() + 1).paddedLeft ('0', 2) + ".wav");
            const auto wav = folder[names[names.size() - 1]];
            ASSERT_TRUE (writeWav (wav, 1, 44100.0, 16, 64, [] (int, int i) { return 0.001f * (float) i; }));
            files.add (engine->openFile (wav.getFullPathName()));
            ASSERT_NE (files.getLast(), nullptr);
            ASSERT_TRUE (waitForActions (*files.getLast()));
        }
        for (const char* language : { "en", "zh" })
        {
            const bool chinese = juce::String (language) == "zh";
            ScopedLanguage english ("en_US.UTF-8");
            std::unique_ptr<ScopedChinese> chineseTexts;
            if (chinese)
                chineseTexts = std::make_unique<ScopedChinese>();
            juce::LookAndFeel::setDefaultLookAndFeel (VLookAndFeel::getInstance());
            {
                BatchWindowFixture f;
                juce::String text;
                auto* control = filesControl (*f.view, text);
                for (const float scale : { 1.0f, 2.0f })
                {
                    const auto name = juce::String (count) + "-files-" + language + "-scale" + juce::String ((int) scale);
                    SCOPED_TRACE (name);
                    ASSERT_NE (control, nullptr) << "no text names the open files";
                    EXPECT_TRUE (everyNameReachable (*control, names)) << text;

                    // The first line is as tall as its first words drawn alone at the table's size.
                    const auto image = f.view->createComponentSnapshot (f.view->getLocalBounds(), true, scale);
                    // Left of where a scroll bar would be, whose thumb is no text.
                    const auto textArea = (control->getBounds().withTrimmedRight (24).toFloat() * scale).getSmallestIntegerContainer();
                    const auto words = TRANS ("Runs on N open files:").replace ("N", juce::String (count));
                    const int expected = inkedLineHeightAlone (words, tableTextHeight, scale);
                    EXPECT_GE (expected, juce::roundToInt (9 * scale));
                    EXPECT_GE (firstInkedLineHeight (image, textArea, juce::Colour (VPalette::panelBackground)),
                               expected - juce::roundToInt (scale));
                    saveShot (*f.view, scale, "batch-" + name);
                }
            }
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }
    }
}

namespace
{
/** The bit rates (kbit/s) of the MPEG-1 layer III frames of a file, after an ID3v2 tag and before
    an ID3v1 tag; empty when a frame header is not where the last frame ends. */
std::vector<int> mp3FrameBitRates (const juce::File& file)
{
    static const int rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int sampleRates[] = { 44100, 48000, 32000, 0 };
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    const auto* d = static_cast<const juce::uint8*> (bytes.getData());
    size_t end = bytes.getSize(), pos = 0;
    if (end >= 10 && std::memcmp (d, "ID3", 3) == 0)
        pos = 10 + (size_t) ((d[6] & 0x7f) << 21 | (d[7] & 0x7f) << 14 | (d[8] & 0x7f) << 7 | (d[9] & 0x7f));
    if (end >= 128 && std::memcmp (d + end - 128, "TAG", 3) == 0)
        end -= 128;
    std::vector<int> found;
    while (pos + 4 <= end)
    {
        if (d[pos] != 0xff || (d[pos + 1] & 0xfe) != 0xfa)
            return {};
        const int rate = rates[d[pos + 2] >> 4], sampleRate = sampleRates[(d[pos + 2] >> 2) & 3];
        if (rate == 0 || sampleRate == 0)
            return {};
        found.push_back (rate);
        pos += (size_t) (144000 * rate / sampleRate + ((d[pos + 2] >> 1) & 1));
    }
    return found;
}

/** Selects the box's item of that text as a choice of the user's; whether it has one. */
bool choose (juce::ComboBox& box, const juce::String& itemText)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == itemText)
        {
            box.setSelectedItemIndex (i, juce::sendNotificationSync);
            return true;
        }
    return false;
}

juce::ComboBox* boxNamed (juce::Component& panel, const juce::String& name)
{
    for (auto* box : childrenOfType<juce::ComboBox> (panel))
        if (box->getName() == name)
            return box;
    return nullptr;
}
} // namespace

// The bit rate and mode chosen in an export job's settings are what its settings show when opened
// again, what OK then keeps, and what the batch writes: every MP3 frame at the constant rate, the
// average rate's frames around their mean; an Ogg job keeps its rate in its format record.
TEST (VBatchViewTest, ChosenBitRateReopensAndIsWhatTheExportWrites)
{
    struct Choice { const char *codecItem, *modeItem, *rateItem; int format, mode, bitRate; const char* extension; };
    const Choice choices[] = {
        { "MP3 (.mp3)", "Constant Bitrate", "256 kbps", formatMP3, 0, 256000, ".mp3" },
        { "MP3 (.mp3)", "Variable Bitrate", "128 kbps", formatMP3, 1, 128000, ".mp3" },
        { "VORBIS (.ogg)", "Variable Bitrate", "160 kbps", formatOgg, 1, 160000, ".ogg" },
        { "VORBIS (.ogg)", "Constant Bitrate", "96 kbps", formatOgg, 0, 96000, ".ogg" },
    };
    TempFolder folder;
    juce::StringArray boxes;
    VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String& text) { boxes.add (text); return true; });
    const std::unique_ptr<void, void (*) (void*)> unhook (&boxes, [] (void*) { VMessageBox::setHook (nullptr); });
    constexpr int seconds = 4;
    const auto wav = folder["tone.wav"];
    // Noise keeps the average-rate mode busy up to its mean.
    juce::Random random (42);
    ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, 44100 * seconds, [&random] (int c, int i)
    { return 0.2f * (float) std::sin (0.03 * i * (c + 1)) + 0.3f * (random.nextFloat() - 0.5f); }));
    auto* engine = VAudioEngine::getInstance();
    auto* file = engine->openFile (wav.getFullPathName());
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (waitForActions (*file));

    for (const auto& choice : choices)
    {
        SCOPED_TRACE (juce::String (choice.codecItem) + " " + choice.modeItem + " " + choice.rateItem);
        BatchWindowFixture f;
        boxes.clear();
        const auto out = folder[juce::String ("out-") + juce::String (choice.bitRate) + "-" + juce::String (choice.mode)];
        ASSERT_TRUE (out.createDirectory());
        f.view->addJob (VBatchJob::exportKind, VBatchView::exportEntry);
        auto exportJob = std::dynamic_pointer_cast<VExportBatchJob> (f.view->getEngine().getJob (0));
        ASSERT_NE (exportJob, nullptr);
        exportJob->outputFolder = out;

        auto* panel = f.configureRow (0);
        ASSERT_NE (panel, nullptr);
        juce::ComboBox* codecBox = nullptr;
        for (auto* box : childrenOfType<juce::ComboBox> (*panel))
            for (int i = 0; i < box->getNumItems(); ++i)
                if (box->getItemText (i) == choice.codecItem)
                    codecBox = box;
        ASSERT_NE (codecBox, nullptr);
        ASSERT_TRUE (choose (*codecBox, choice.codecItem));
        ASSERT_TRUE (choose (*boxNamed (*panel, VExportFileView::vbrRowName), choice.modeItem));
        ASSERT_TRUE (choose (*boxNamed (*panel, VExportFileView::bitRateRowName), choice.rateItem));
        click (panel->getOkButton());

        // Opened again: the same items; OK without a change keeps them.
        panel = f.configureRow (0);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (boxNamed (*panel, VExportFileView::bitRateRowName)->getText(), choice.rateItem);
        EXPECT_EQ (boxNamed (*panel, VExportFileView::vbrRowName)->getText(), choice.modeItem);
        click (panel->getOkButton());
        EXPECT_EQ (exportJob->outputFormat.format, choice.format);
        EXPECT_EQ (exportJob->outputFormat.bitRate, choice.bitRate);
        EXPECT_EQ (exportJob->outputFormat.bitRateMode, choice.mode);

        click (f.button ("Go"));
        ASSERT_TRUE (pumpMessagesUntil ([&f, &boxes] { return ! f.view->isBatchRunning() && ! boxes.isEmpty(); }, 60000));
        const auto written = out.getChildFile (juce::String ("tone") + choice.extension);
        ASSERT_TRUE (written.existsAsFile()) << boxes.joinIntoString ("\n");
        if (choice.format != formatMP3)
            continue;
        const auto rates = mp3FrameBitRates (written);
        ASSERT_GT (rates.size(), 100u);
        if (choice.mode == 0)
        {
            EXPECT_EQ (std::count (rates.begin(), rates.end(), choice.bitRate / 1000), (std::ptrdiff_t) rates.size());
        }
        else
        {
            const double mean = std::accumulate (rates.begin(), rates.end(), 0.0) / (double) rates.size();
            EXPECT_NEAR (mean, choice.bitRate / 1000.0, choice.bitRate / 1000.0 * 0.15);
            EXPECT_GT (std::set<int> (rates.begin(), rates.end()).size(), 1u) << "an average rate varies from frame to frame";
        }
    }
    engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
}
