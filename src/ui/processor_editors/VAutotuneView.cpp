/*
 * Offers a key and a scale as two combo boxes bound to two parameters of the processor. Item ids
 * count from 1 and are themselves the parameter values, so no conversion table is needed. On
 * opening, the selection is read from the parameters; after that a choice arrives in
 * comboBoxChanged and is written back.
 */
#include "VAutotuneView.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"

namespace
{
enum { keyParameter = 0, scaleParameter = 1 };
// The order is part of the stored value: "D" is third, so it is held as 3, and inserting a name
// would change what later values mean.
const char* const keyNames[] = { "C", "C# / Db", "D", "D# / Eb", "E", "F", "F# / Gb", "G", "G# / Ab", "A", "A# / Bb", "B" };
const char* const scaleNames[] = { "Chromatic", "Major", "Minor" };
} // namespace

VAutotuneView::VAutotuneView (VInternalAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), keyBox (p, keyParameter), scaleBox (p, scaleParameter)
{
    setLookAndFeel (VLookAndFeel::getInstance());
    VEditorCaption::show (*this, keyCaption, TRANS ("Key"));
    VEditorCaption::show (*this, scaleCaption, TRANS ("Scale"));

    int id = 1;
    for (auto* name : keyNames)
        keyBox.addItem (name, id++);
    id = 1;
    for (auto* name : scaleNames)
        scaleBox.addItem (TRANS (name), id++);

    // The boxes show what the processor holds (the first items for a fresh one).
    for (auto* box : { &keyBox, &scaleBox })
    {
        const auto* parameter = box->getParameter();
        const int held = parameter != nullptr ? (int) parameter->getPlainValue() : 1;
        // A held value without an item, such as 0 or 13 for the key, shows the first item but is
        // not written back by this view.
        box->setSelectedId (box->indexOfItemId (held) >= 0 ? held : 1, juce::dontSendNotification);
        box->addListener (this);
        addAndMakeVisible (box);
    }
    setSize (380, 90);
}

VAutotuneView::~VAutotuneView()
{
    keyBox.removeListener (this);
    scaleBox.removeListener (this);
    setLookAndFeel (nullptr);
}

void VAutotuneView::resized()
{
    keyCaption.setBounds (5, 20, 60, 20);
    keyBox.setBounds (keyCaption.getRight() + 10, keyCaption.getY() - 2, 80, 24);
    scaleCaption.setBounds (keyBox.getRight() + 5, keyCaption.getY(), keyCaption.getWidth(), keyCaption.getHeight());
    scaleBox.setBounds (scaleCaption.getRight() + 10, scaleCaption.getY() - 2, 100, 24);
}

void VAutotuneView::comboBoxChanged (juce::ComboBox* box)
{
    const int id = box->getSelectedId();
    // JUCE reports 0 when no item is selected, which is no valid value here.
    if (id <= 0)
        return;
    if (box == &keyBox)
        VEditorWriteBack::write (processor, keyParameter, (float) id, true);
    else if (box == &scaleBox)
        VEditorWriteBack::write (processor, scaleParameter, (float) id, true);
}
