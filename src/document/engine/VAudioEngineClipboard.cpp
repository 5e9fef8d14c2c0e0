// The clipboard operations of VAudioEngine.
#include "document/engine/VAudioEngine.h"

#include "document/VAudioFile.h"
#include "document/actions/VCopyAction.h"

bool VAudioEngine::copy()
{
    auto* file = getCurrentFile();
    if (file == nullptr)
        return false;

    auto range = file->getSelection();
    if (range.isEmpty())
    {
        range = { 0, juce::jmax ((juce::int64) 0, file->getLength()) };
        // Stored in the document too, because cut() reads the selection again after copy() and
        // must remove the same frames: with nothing selected in 1000 frames, both work on 0 to
        // 1000.
        file->setSelection (range, true);
    }

    auto newClipboard = std::make_shared<VCopyAction> (file, range);
    {
        // The previous copy goes when its last user (its job or a paste) lets go of it.
        const juce::ScopedLock sl (clipboardLock);
        clipboard = newClipboard;
    }
    file->addAction (VCopyAction::createJob (newClipboard));
    return true;
}

bool VAudioEngine::cut()
{
    if (! copy())
        return false;

    auto* file = getCurrentFile();
    file->removeRange (file->getSelection());
    return true;
}

bool VAudioEngine::paste()
{
    auto* file = getCurrentFile();
    // This reference keeps the copied audio alive through the paste, even if the clipboard is
    // cleared or replaced meanwhile.
    auto source = getClipboard();
    if (file == nullptr || source == nullptr)
        return false;

    const auto selection = file->getSelection();
    if (selection.isEmpty())
        return file->insertClipboard (source, file->getPlayHead());

    file->removeRange (selection);
    // The start taken before the removal still holds, as the frames ahead of it have not moved:
    // with 100 to 300 selected, the paste lands at 100.
    return file->insertClipboard (source, selection.getStart());
}

void VAudioEngine::clearClipboard()
{
    const juce::ScopedLock sl (clipboardLock);
    clipboard.reset();
}

std::shared_ptr<VCopyAction> VAudioEngine::getClipboard() const
{
    const juce::ScopedLock sl (clipboardLock);
    return clipboard;
}
