/*
 * Keeps the latest copied range behind a lock and edits documents with it. Cut relies on the
 * selection that copy leaves behind, and paste holds its own shared pointer, so a later copy or
 * clear cannot release the source during the insert.
 */
#include "document/engine/VClipboard.h"

#include "document/VAudioFile.h"
#include "document/actions/VCopyAction.h"

bool VClipboard::copy (VAudioFile& file)
{
    auto range = file.getSelection();
    if (range.isEmpty())
    {
        range = { 0, juce::jmax ((juce::int64) 0, file.getLength()) };
        file.setSelection (range, true);
    }

    auto newCopy = std::make_shared<VCopyAction> (&file, range);
    {
        // The previous copy goes when its last user (its job or a paste) lets go of it.
        const juce::ScopedLock sl (lock);
        current = newCopy;
    }
    file.addAction (VCopyAction::createJob (newCopy));
    return true;
}

bool VClipboard::cut (VAudioFile& file)
{
    if (! copy (file))
        return false;
    file.removeRange (file.getSelection());
    return true;
}

bool VClipboard::paste (VAudioFile& file)
{
    auto source = get();
    if (source == nullptr)
        return false;

    const auto selection = file.getSelection();
    if (selection.isEmpty())
        return file.insertClipboard (source, file.getPlayHead());

    // The selection was taken by value before this removal: with 100 to 300 selected, that range
    // goes and the insert starts at 100.
    file.removeRange (selection);
    return file.insertClipboard (source, selection.getStart());
}

void VClipboard::clear()
{
    const juce::ScopedLock sl (lock);
    current.reset();
}

std::shared_ptr<VCopyAction> VClipboard::get() const
{
    const juce::ScopedLock sl (lock);
    return current;
}
