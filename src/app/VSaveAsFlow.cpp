#include "VSaveAsFlow.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "ui/commands/VMainDialogs.h"
#include "ui/dialogs/VDialogFactory.h"
#include "ui/dialogs/VDialogWindow.h"
#include "ui/dialogs/VExportFileView.h"

/** The dialog of one document: its results save that document; its window closing without a save
    ends the flow. */
class VSaveAsFlow::Pending : public VDialogResultListener,
                             public juce::ComponentListener
{
public:
    Pending (VSaveAsFlow& owner, VAudioFile* document) : flow (owner), file (document) {}

    ~Pending() override
    {
        if (window != nullptr)
            window->removeComponentListener (this);
    }

    void dialogResultReturned (const juce::String&, VDialogResults& results) override
    {
        if (! flow.engine.isOpen (file))
            return;
        const auto path = results[VDialogKeys::outputPathName].toString();
        if (path.isEmpty())
            return;
        saving = true;
        const auto request = VMainDialogs::ExportFile::from (results);
        file->saveAs (path, request.info, request.quality, request.dither);
    }

    void componentBeingDeleted (juce::Component& closing) override
    {
        closing.removeComponentListener (this);
        if (saving)
            return;
        // Closed without a save: the save is abandoned, told once the window has gone.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<VSaveAsFlow> (&flow), document = file]
                                         {
                                             if (weak != nullptr && weak->onFinished)
                                                 weak->onFinished (document, false);
                                         });
        flow.pending.reset();
    }

    VSaveAsFlow& flow;
    VAudioFile* const file;
    juce::Component::SafePointer<juce::Component> window;
    bool saving = false;
};

VSaveAsFlow::VSaveAsFlow (VAudioEngine& engineToUse, VSettings& settingsToUse, std::function<void (juce::Component&)> show)
    : engine (engineToUse), settings (settingsToUse), showWindow (std::move (show))
{
}

VSaveAsFlow::~VSaveAsFlow() = default;

void VSaveAsFlow::start (VAudioFile* file)
{
    if (! engine.isOpen (file) || (pending != nullptr && pending->window != nullptr))
        return;

    // The dialog describes and saves the document that asked, not whichever one is current.
    pending = std::make_unique<Pending> (*this, file);
    auto* window = VDialogFactory::showDialogWindow (VDialogIds::exportFile, TRANS (VDialogFactory::getTitle (VDialogIds::exportFile)),
                                                     std::make_unique<VExportFileView> (pending.get(), file, settings));
    pending->window = window;
    window->addComponentListener (pending.get());
    showWindow (*window);
}

void VSaveAsFlow::actionFinished (VAudioFile* file)
{
    if (pending == nullptr || ! pending->saving || pending->file != file)
        return;
    // The save-as queues a conversion first when asked to; the save itself decides.
    if (file->hasPendingActions())
        return;
    finish (file, ! file->isModified() && file->hasUsablePath());
}

void VSaveAsFlow::filesChanged()
{
    if (pending == nullptr || engine.isOpen (pending->file))
        return;
    auto* file = pending->file;
    // The document has gone: so does its dialog, which the modal stack owns.
    if (auto* window = pending->window.getComponent())
    {
        window->removeComponentListener (pending.get());
        window->exitModalState (0);
        window->setVisible (false);
    }
    finish (file, false);
}

void VSaveAsFlow::finish (VAudioFile* file, bool saved)
{
    const auto ended = std::move (pending);
    if (onFinished)
        onFinished (file, saved);
}
