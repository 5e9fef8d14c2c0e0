#include "VAudioProcessorView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VProcessorPresets.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VAudioProcessorWindow.h"
#include "ui/processor_editors/VGenericPluginEditor.h"


namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr juce::uint32 applyColour = VPalette::confirmButton;
constexpr juce::uint32 closeColour = VPalette::dismissButton;
constexpr const char* saveDialogTitle = NEEDS_TRANS ("Save Preset (Use this default folder)");
constexpr int defaultPresetId = 1;

bool isFixedPreset (const juce::String& name)
{
    return name == VProcessorPresets::defaultPresetName || name == VProcessorPresets::lastUsedPresetName;
}

/** The file a preset chosen as typed is written to: with the preset extension, and in the preset
    folder under the name the bar loads it by (sanitised as every preset name is). */
juce::File presetFileFor (const juce::File& typed, const juce::File& presetFolder)
{
    const auto extension = VProcessorPresets::getPresetFileExtension();
    const auto name = typed.hasFileExtension (extension) ? typed.getFileNameWithoutExtension() : typed.getFileName();
    if (typed.getParentDirectory() != presetFolder)
        return typed.getSiblingFile (name + extension);
    return presetFolder.getChildFile (VProcessorPresets::sanitiseName (name) + extension);
}
} // namespace

VAudioProcessorView::VAudioProcessorView (VAudioProcessor::Ptr p, VProcessorBatchJob* job, VAudioEngine& engineToUse)
    : processor (std::move (p)), engine (engineToUse), batchJob (job), batchMode (job != nullptr)
{
    // The job tells when it leaves the batch (or goes): the pointer is cleared then.
    if (batchJob != nullptr)
        batchJob->addListener (this);
    jassert (processor != nullptr && processor->getProcessor() != nullptr);
    setOpaque (true);
    // The program's look also where it is not the default (Chinese text needs its typeface).
    setLookAndFeel (VLookAndFeel::getInstance());

    toolbar = std::make_unique<VToolbar>();
    toolbar->addPresetItems();
    addAndMakeVisible (*toolbar);
    toolbar->addListener (this);

    auto& framework = *processor->getProcessor();
    editor.reset (framework.createEditorIfNeeded());
    // A processor without an editor of its own (a plug-in that declares none, or whose editor did
    // not open) gets the list of its parameters.
    if (editor == nullptr)
        editor = std::make_unique<VGenericPluginEditor> (framework);
    addAndMakeVisible (*editor);
    // Also inside the scrolling area, where the frame hears no bounds of the editor's own.
    editor->addComponentListener (this);

    applyButton = std::make_unique<juce::TextButton> (batchMode ? TRANS ("Set for batch job") : TRANS ("Apply"));
    applyButton->addListener (this);
    applyButton->setColour (juce::TextButton::buttonColourId, juce::Colour (applyColour));
    applyButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (applyColour));
    addAndMakeVisible (*applyButton);

    closeButton = std::make_unique<juce::TextButton> (TRANS ("Close"));
    closeButton->addListener (this);
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (closeColour));
    closeButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (closeColour));
    addAndMakeVisible (*closeButton);

    lastUsedId = -1;
    presetInEffect = TRANS (VProcessorPresets::defaultPresetName);
    rebuildPresetList (VProcessorPresets::defaultPresetName);

    if (batchMode && batchJob->settings.getSize() > 0)
    {
        framework.setStateInformation (batchJob->settings.getData(), (int) batchJob->settings.getSize());
        presetInEffect = TRANS ("(Batch)");
        if (auto* box = toolbar->getPresetComboBox())
            box->setText (presetInEffect, juce::dontSendNotification);
    }
    else
    {
        loadLastUsedPreset();
    }

    // Registered after the first state is in, so that loading it raises no reactions.
    rememberPresetState();
    framework.addListener (this);

    if (batchMode)
        if (auto* internal = processor->getInternalProcessor())
            if (! internal->supportsBatchProcessing())
            {
                VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                                  TRANS (processor->getName()) + ": "
                                                      + TRANS ("Plugin does not support batch for the moment. This processor will be bypassed even if it is listed in the batch."));
                processor->setBypassed (true);
            }

    if (! batchMode)
        engine.addObserver (this);
    updateApplyButton();

    fitToEditor();
}

VAudioProcessorView::~VAudioProcessorView()
{
    if (auto* job = getBatchJob())
        job->removeListener (this);
    auto& framework = *processor->getProcessor();
    framework.removeListener (this);
    if (! batchMode)
        engine.removeObserver (this);

    if (! batchMode)
        processor->saveLastUsedPreset();

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        if (scroller != nullptr)
            scroller->setViewedComponent (nullptr, false);
        framework.editorBeingDeleted (editor.get());
        removeChildComponent (editor.get());
        editor.reset();
    }
    toolbar->removeListener (this);
    removeAllChildren();
    setLookAndFeel (nullptr);
}

bool VAudioProcessorView::isPlugin() const
{
    return processor->getInternalProcessor() == nullptr;
}

void VAudioProcessorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VAudioProcessorView::resized()
{
    const int w = getWidth(), h = getHeight();
    toolbar->setBounds (0, 0, w, toolbarHeight);
    if (isEditorScrolled())
    {
        scroller->setBounds (1, toolbarHeight, w - 1, h - toolbarHeight - buttonHeight);
    }
    else if (editor != nullptr)
    {
        const int editorWidth = editor->getWidth();
        const int x = editorWidth >= leftAlignedEditorWidth ? 1 : w / 2 - editorWidth / 2;
        editor->setTopLeftPosition (x, toolbarHeight);
    }
    const int applyWidth = batchMode ? batchButtonWidth : buttonWidth;
    applyButton->setBounds (w - applyWidth, h - buttonHeight, applyWidth, buttonHeight);
    closeButton->setBounds (applyButton->getX() - buttonWidth, h - buttonHeight, buttonWidth, buttonHeight);
    repaint();
}

void VAudioProcessorView::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == editor.get())
        fitToEditor();
}

void VAudioProcessorView::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == editor.get() && isEditorScrolled())
        fitToEditor();
}

void VAudioProcessorView::setMaximumSize (int width, int height)
{
    maximumSize = { juce::jmax (0, width), juce::jmax (0, height) };
    fitToEditor();
}

void VAudioProcessorView::fitToEditor()
{
    if (editor == nullptr)
        return;
    const int editorWidth = editor->getWidth(), editorHeight = editor->getHeight();
    const int naturalWidth = juce::jmax (editorWidth + 2, toolbar->getPreferredWidth());
    // A plug-in's editor draws to its bottom edge: the button row goes below it.
    const int naturalHeight = toolbarHeight + editorHeight + (isPlugin() ? buttonHeight : 0);
    const bool limited = ! isPlugin() && maximumSize.x > 0 && maximumSize.y > 0;
    const bool scrolled = limited && (naturalWidth > maximumSize.x || naturalHeight > maximumSize.y);
    scrollEditor (scrolled);
    int width = naturalWidth, height = naturalHeight;
    if (scrolled)
    {
        // The editor (its bottom too) lies above the button row; a scroll bar in one direction
        // takes room from the other.
        const int bar = scroller->getScrollBarThickness();
        const int heightWithButtons = toolbarHeight + editorHeight + buttonHeight;
        bool tall = heightWithButtons > maximumSize.y;
        const bool wide = editorWidth + 2 + (tall ? bar : 0) > maximumSize.x;
        tall = tall || heightWithButtons + (wide ? bar : 0) > maximumSize.y;
        width = juce::jmin (maximumSize.x, juce::jmax (editorWidth + 2 + (tall ? bar : 0), toolbar->getPreferredWidth()));
        height = juce::jmax (toolbarHeight + 2 * buttonHeight, juce::jmin (maximumSize.y, heightWithButtons + (wide ? bar : 0)));
    }
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize (width, height);
}

void VAudioProcessorView::scrollEditor (bool scrolled)
{
    if (scrolled == isEditorScrolled())
        return;
    if (scrolled)
    {
        if (scroller == nullptr)
        {
            scroller = std::make_unique<juce::Viewport>();
            scroller->setScrollBarsShown (true, true);
            addAndMakeVisible (*scroller);
            scroller->toBehind (applyButton.get());
        }
        scroller->setViewedComponent (editor.get(), false);
        scroller->setVisible (true);
    }
    else
    {
        scroller->setViewedComponent (nullptr, false);
        scroller->setVisible (false);
        addAndMakeVisible (*editor, 0);
    }
}

//==============================================================================
bool VAudioProcessorView::hasReadyCurrentFile (VAudioEngine& engine)
{
    auto* file = engine.getCurrentFile();
    return file != nullptr && file->getStatus() == statusReady;
}

void VAudioProcessorView::updateApplyButton()
{
    applyButton->setEnabled (batchMode || hasReadyCurrentFile (engine));
}

void VAudioProcessorView::buttonClicked (juce::Button* button)
{
    auto* window = dynamic_cast<VAudioProcessorWindow*> (getParentComponent());
    if (button == applyButton.get())
    {
        if (batchMode)
        {
            storeStateInBatchJob();
            if (window != nullptr)
                window->closeWindow();
        }
        else if (window != nullptr)
        {
            window->applyProcessor();
        }
    }
    else if (button == closeButton.get())
    {
        if (window != nullptr)
            window->closeWindow();
    }
}

VProcessorBatchJob* VAudioProcessorView::getBatchJob() const
{
    return batchJob;
}

void VAudioProcessorView::storeStateInBatchJob()
{
    if (auto* job = getBatchJob())
        job->setSettings (processor->getState());
}

void VAudioProcessorView::batchJobRemoved (VBatchJob& job)
{
    job.removeListener (this);
    batchJob = nullptr;
    // Closed after the list edit has finished announcing.
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<juce::Component> (getParentComponent())]
                                     {
                                         if (auto* w = dynamic_cast<VAudioProcessorWindow*> (window.getComponent()))
                                             w->closeWindow();
                                     });
}

//==============================================================================
void VAudioProcessorView::toolbarChanged (const VToolbar::Event& event)
{
    if (event.contains (VToolbar::switchKey))
    {
        // The switch shows "processing": off bypasses.
        processor->setBypassed (! (bool) event[VToolbar::switchKey]);
    }
    else if (event.contains (VToolbar::saveAsKey))
    {
        savePresetAs();
    }
    else if (event.contains (VToolbar::selectedPresetKey))
    {
        selectPreset (event[VToolbar::selectedPresetKey].toString());
    }
    else if (event.contains (VToolbar::removeKey))
    {
        removeSelectedPreset();
    }
}

void VAudioProcessorView::selectPreset (const juce::String& shownName)
{
    const auto name = presetNameFromDisplayName (shownName);
    // loadPreset resets for "Default"; a name without a file at the top of the folder (gone, or
    // listed from a sub-folder) loads nothing.
    const juce::ScopedValueSetter<bool> loading (loadingPreset, true);
    if (! processor->loadPreset (name))
    {
        // A file the processor cannot read leaves the settings, and the name they came with.
        if (const auto file = processor->getPresetFile (name); file.existsAsFile())
        {
            if (auto* box = toolbar->getPresetComboBox())
                box->setText (presetInEffect, juce::dontSendNotification);
            setRemoveEnabled (presetNameFromDisplayName (presetInEffect));
            VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, VPlatform::makerName,
                                              TRANS ("The preset NAME cannot be read. The settings in effect are kept.")
                                                  .replace ("NAME", shownName.quoted()) + "\n" + file.getFullPathName());
        }
        return;
    }
    presetInEffect = shownName;
    rememberPresetState();
    setRemoveEnabled (name);
}

void VAudioProcessorView::savePresetAs()
{
    const auto folder = processor->getPresetFolder();
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                          TRANS ("The preset could not be saved:") + "\n" + folder.getFullPathName() + "\n"
                                              + TRANS ("The folder cannot be written to."));
        return;
    }

    VFileChoice::Request request;
    request.title = saveDialogTitle;
    request.initialFileOrFolder = folder;
    request.pattern = "*" + VProcessorPresets::getPresetFileExtension();
    request.mode = VFileChoice::Mode::saveFile;

    // The chooser runs a modal loop: the window may have closed by the time it returns.
    const juce::Component::SafePointer<VAudioProcessorView> safe (this);
    const auto typed = VFileChoice::chooseFile (request);
    if (safe == nullptr || typed == juce::File())
        return;

    // The chooser gives the name as typed; only files with the preset extension, named as the bar
    // loads them, are listed and loaded. Its overwrite question was about the typed name, so a
    // preset that the final name replaces is asked about here.
    const auto chosen = presetFileFor (typed, folder);
    if (chosen != typed && chosen.exists())
    {
        const bool replace = askToReplacePreset (chosen);
        if (safe == nullptr || ! replace)
            return;
    }

    const auto written = processor->writePresetFile (chosen);
    if (written.ok())
        rememberPresetState();
    if (written.failed())
    {
        // Nothing new to list or select: the box keeps what it showed.
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                          TRANS ("The preset could not be saved:") + "\n" + chosen.getFullPathName() + "\n"
                                              + written.getErrorMessage());
        return;
    }
    // A preset saved elsewhere is not listed: the box keeps what it showed.
    if (chosen.getParentDirectory() == folder)
        rebuildPresetList (chosen.getFileNameWithoutExtension());
}

bool VAudioProcessorView::askToReplacePreset (const juce::File& existing)
{
    return VMessageBox::showOkCancelBox (VPlatform::makerName, TRANS ("There is already a preset of this name:") + "\n" + existing.getFullPathName() + "\n"
                                                         + TRANS ("Do you want to replace it?"));
}

void VAudioProcessorView::removeSelectedPreset()
{
    auto* box = toolbar->getPresetComboBox();
    if (box == nullptr)
        return;
    const auto name = presetNameFromDisplayName (box->getText());
    if (isFixedPreset (name))
        return;

    const juce::Component::SafePointer<VAudioProcessorView> safe (this);
    const bool ok = VMessageBox::showOkCancelBox (VPlatform::makerName, TRANS ("Are you sure to delete this preset?"));
    if (safe == nullptr || ! ok)
        return;
    // Deletes the file and resets the processor; nothing when there is no such file.
    const juce::ScopedValueSetter<bool> loading (loadingPreset, true);
    if (processor->removePreset (name))
    {
        rememberPresetState();
        rebuildPresetList (VProcessorPresets::defaultPresetName);
    }
}

void VAudioProcessorView::setRemoveEnabled (const juce::String& presetName)
{
    if (auto* remove = toolbar->getRemoveButton())
        remove->setEnabled (! isFixedPreset (presetName));
}

void VAudioProcessorView::rebuildPresetList (const juce::String& nameToSelect)
{
    auto* box = toolbar->getPresetComboBox();
    if (box == nullptr)
        return;

    box->clear (juce::dontSendNotification);
    box->addItem (TRANS (VProcessorPresets::defaultPresetName), defaultPresetId);
    box->setSelectedId (defaultPresetId, juce::dontSendNotification);

    int id = defaultPresetId + 1;
    for (const auto& name : processor->getPresetNames())
    {
        box->addItem (TRANS (name), id);
        if (name == VProcessorPresets::lastUsedPresetName)
            lastUsedId = id;
        ++id;
    }

    // Selecting an entry by its text loads it like a choice of the user's (a just-saved preset
    // again, which changes nothing).
    box->setText (TRANS (nameToSelect), juce::sendNotificationAsync);
    setRemoveEnabled (nameToSelect);
}

void VAudioProcessorView::loadLastUsedPreset()
{
    if (! processor->loadPreset (VProcessorPresets::lastUsedPresetName))
        return;
    presetInEffect = TRANS (VProcessorPresets::lastUsedPresetName);
    if (lastUsedId > 0)
        if (auto* box = toolbar->getPresetComboBox())
            box->setSelectedId (lastUsedId, juce::dontSendNotification);
    setRemoveEnabled (VProcessorPresets::lastUsedPresetName);
}

juce::String VAudioProcessorView::presetNameFromDisplayName (const juce::String& shown)
{
    auto result = shown;
    if (auto* table = juce::LocalisedStrings::getCurrentMappings())
    {
        const auto& mappings = table->getMappings();
        for (int i = 0; i < mappings.size(); ++i)
            if (mappings.getAllValues()[i] == shown)
            {
                result = mappings.getAllKeys()[i];
                break;
            }
    }
    if (result.equalsIgnoreCase (VProcessorPresets::defaultPresetName))
        result = VProcessorPresets::defaultPresetName;
    return result;
}

//==============================================================================
juce::MemoryBlock VAudioProcessorView::readComparableState() const
{
    // A plug-in's state is read without a lock of ours; a built-in processor's under the lock its
    // processing takes, so the bar compares its parameter values instead.
    if (isPlugin())
        return processor->getState();
    juce::MemoryOutputStream values;
    for (auto* parameter : processor->getProcessor()->getParameters())
        values.writeFloat (parameter->getValue());
    return values.getMemoryBlock();
}

void VAudioProcessorView::rememberPresetState()
{
    presetState = readComparableState();
}

void VAudioProcessorView::showLastUsedWhenChanged (bool stateChanged)
{
    // Plug-ins may report from their own threads: the state is read and the box changed on the
    // message thread, once for a burst of reports.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (! changeCheckPosted.exchange (true))
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VAudioProcessorView> (this), stateChanged]
                                             {
                                                 if (safe != nullptr)
                                                 {
                                                     safe->changeCheckPosted = false;
                                                     safe->showLastUsedWhenChanged (stateChanged);
                                                 }
                                             });
        return;
    }
    if (loadingPreset)
        return;
    auto* box = toolbar->getPresetComboBox();
    const auto lastUsed = TRANS (VProcessorPresets::lastUsedPresetName);
    // "(Batch)" names the job's own settings, which nothing writes as "Last used".
    if (box == nullptr || box->getText() == lastUsed || (batchMode && box->getSelectedId() == 0))
        return;
    // A report that changed nothing (a value set to what it was, the echo of a load that a
    // plug-in sends later) keeps the preset's name. A built-in processor's change of state beyond
    // its parameters (a curve) is taken as it comes.
    if ((isPlugin() || ! stateChanged) && readComparableState() == presetState)
        return;
    box->setText (lastUsed, juce::dontSendNotification);
    presetInEffect = lastUsed;
}

void VAudioProcessorView::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    showLastUsedWhenChanged (false);
}

void VAudioProcessorView::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    showLastUsedWhenChanged (true);
}
