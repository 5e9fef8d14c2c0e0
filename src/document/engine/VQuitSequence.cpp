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
}

void VQuitSequence::request()
{
    start (true);
}

void VQuitSequence::requestUnattended()
{
    start (false);
}

void VQuitSequence::start (bool attended)
{
    // The device state is stored on every request, even one that is then cancelled or ignored.
    if (auto state = engine.getDeviceManager().createStateXml())
        settings.setValue (VSettingKeys::audioDeviceState, state.get());
    settings.saveIfNeeded();

    if (underWay)
        return;
    underWay = true;

    if (isWorkRunning == nullptr || stopWork == nullptr || ! isWorkRunning())
    {
        closeAllFiles();
        return;
    }
    if (! attended)
    {
        stopWorkAndClose();
        return;
    }

    juce::WeakReference<VQuitSequence> self (this);
    VMessageBox::showQuestionAsync (VPlatform::makerName, getRunningWorkQuestion(), getStopAndQuitText(), TRANS ("Cancel"),
                                    [self] (bool stop)
    {
        if (self == nullptr || ! self->underWay)
            return;
        if (! stop)
        {
            self->underWay = false;   // the batch runs on; the next request asks again
            return;
        }
        self->stopWorkAndClose();
    });
}

void VQuitSequence::stopWorkAndClose()
{
    // Stopped work removes what it was writing and takes its files back; they then close as
    // they would.
    juce::WeakReference<VQuitSequence> self (this);
    stopWork ([self]
    {
        if (self != nullptr && self->underWay)
            self->closeAllFiles();
    });
}

juce::String VQuitSequence::getRunningWorkQuestion()
{
    return TRANS ("A batch is running. Stop it and quit? What it has not finished is not written, "
                  "and the files it is working on go back to where they were.");
}

juce::String VQuitSequence::getStopAndQuitText()
{
    return TRANS ("Stop Batch and Quit");
}

void VQuitSequence::closeAllFiles()
{
    // The save question answers later, and saves take their time: the quit goes on in
    // allFilesClosed.
    juce::WeakReference<VQuitSequence> self (this);
    engine.closeAllFiles ([self] (CloseAllOutcome outcome)
    {
        if (self != nullptr)
            self->allFilesClosed (outcome);
    });
}

void VQuitSequence::allFilesClosed (CloseAllOutcome outcome)
{
    if (! underWay)
        return;
    if (outcome == CloseAllOutcome::cancelled)
    {
        underWay = false;
        if (auto* untitled = takeSaveWithoutPath != nullptr ? takeSaveWithoutPath() : nullptr)
        {
            underWay = true;
            awaitingSaveAs = untitled;   // its export dialog decides whether the quit goes on
        }
        return;
    }

    // Whatever is still modified was not saved (refused, failed, stopped); newest first, as asked.
    juce::StringArray unsaved;
    for (int i = engine.getNumFiles(); --i >= 0;)
        if (auto* file = engine.getFile (i); file->isModified())
            unsaved.add (file->getFileName (false));
    if (unsaved.isEmpty())
        quit();   // stays under way: the program is ending
    else
        abandon (unsaved);
}

void VQuitSequence::saveAsFinished (VAudioFile* file, bool saved)
{
    if (file == nullptr || file != awaitingSaveAs)
        return;
    awaitingSaveAs = nullptr;
    underWay = false;
    if (saved)
        request();   // the other modified files are asked about again
}

void VQuitSequence::abandon (const juce::StringArray& fileNames)
{
    underWay = false;
    awaitingSaveAs = nullptr;
    const auto message = fileNames.size() == 1
        ? TRANS ("Klangorn keeps running: \"FILE\" could not be saved, so it is still open.").replace ("FILE", fileNames[0])
        : TRANS ("Klangorn keeps running: these files could not be saved, so they are still open: FILES.")
              .replace ("FILES", "\"" + fileNames.joinIntoString ("\", \"") + "\"");
    VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName, message);
}
