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
        waitingForSaves = true;   // audioEngineFilesChanged quits once the last saved file has closed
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
    if (waitingForSaves && engine.getNumFiles() == 0)
    {
        waitingForSaves = false;
        quit();
    }
}

void VQuitSequence::audioEngineActionFinished (VAudioFile* file)
{
    // A save the quit waits for has failed or was stopped: its file stays open, so the quit can
    // never complete.
    if (! waitingForSaves || ! engine.isOpen (file))
        return;
    if (file->isModified() && ! file->isCloseAfterSavePending() && ! file->hasPendingActions())
        abandon (file->getFileName (false));
}

void VQuitSequence::abandon (const juce::String& fileName)
{
    waitingForSaves = false;
    underWay = false;
    awaitingSaveAs = nullptr;
    VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                      TRANS ("Klangorn keeps running: \"FILE\" could not be saved, so it is still open.")
                                          .replace ("FILE", fileName));
}
