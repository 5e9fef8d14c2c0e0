#include "document/engine/VQuitSequence.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"

VQuitSequence::VQuitSequence (VAudioEngine& engineToUse, VSettings& settingsToUse, std::function<void()> quitToCall)
    : engine (engineToUse), settings (settingsToUse), quit (std::move (quitToCall))
{
    engine.addObserver (this);
}

VQuitSequence::~VQuitSequence()
{
    engine.removeObserver (this);
}

void VQuitSequence::request()
{
    // The device state is stored on every request, even one that is then cancelled or ignored.
    if (auto state = engine.getDeviceManager().createStateXml())
        settings.setValue (VSettingKeys::audioDeviceState, state.get());
    settings.saveIfNeeded();

    if (underWay)
        return;
    underWay = true;
    waitingForSaves = false;

    // The save question answers later: the quit goes on in allFilesClosed.
    juce::WeakReference<VQuitSequence> self (this);
    engine.closeAllFiles ([self] (CloseAnswer answer)
    {
        if (self != nullptr)
            self->allFilesClosed (answer);
    });
}

void VQuitSequence::allFilesClosed (CloseAnswer answer)
{
    if (! underWay)
        return;
    if (answer == closeWithoutSaving || engine.getNumFiles() == 0)
    {
        quit();   // stays under way: the program is ending
    }
    else if (answer == saveAndClose)
    {
        waitingForSaves = true;
        checkSaves();
    }
    else if (auto* untitled = takeSaveWithoutPath != nullptr ? takeSaveWithoutPath() : nullptr)
    {
        awaitingSaveAs = untitled;   // its export dialog decides whether the quit goes on
    }
    else
    {
        underWay = false;
    }
}

void VQuitSequence::saveAsFinished (VAudioFile* file, bool saved)
{
    if (file == nullptr || file != awaitingSaveAs)
        return;
    awaitingSaveAs = nullptr;
    underWay = false;
    waitingForSaves = false;
    if (saved)
        request();   // the other modified files are asked about again
}

void VQuitSequence::audioEngineFilesChanged()
{
    checkSaves();
}

void VQuitSequence::audioEngineActionFinished (VAudioFile*)
{
    checkSaves();
}

void VQuitSequence::checkSaves()
{
    if (! waitingForSaves)
        return;
    if (engine.getNumFiles() == 0)
    {
        waitingForSaves = false;
        quit();
        return;
    }

    // A file saved closes soon after; one still modified either saves still (its close pending)
    // or was not saved: a refused or failed save clears its close. Newest first, as asked.
    juce::StringArray unsaved;
    for (int i = engine.getNumFiles(); --i >= 0;)
    {
        auto* file = engine.getFile (i);
        if (! file->isModified())
            continue;
        if (file->isCloseAfterSavePending())
            return;
        unsaved.add (file->getFileName (false));
    }
    if (! unsaved.isEmpty())
        abandon (unsaved);
}

void VQuitSequence::abandon (const juce::StringArray& fileNames)
{
    waitingForSaves = false;
    underWay = false;
    awaitingSaveAs = nullptr;
    const auto message = fileNames.size() == 1
        ? TRANS ("Klangorn keeps running: \"FILE\" could not be saved, so it is still open.").replace ("FILE", fileNames[0])
        : TRANS ("Klangorn keeps running: these files could not be saved, so they are still open: FILES.")
              .replace ("FILES", "\"" + fileNames.joinIntoString ("\", \"") + "\"");
    VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, message);
}
