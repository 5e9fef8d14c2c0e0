// The preset bar in a processor window: the list built from the preset folder, choosing entries
// with real keys, deleting, saving through the file choice (also into a folder that cannot be
// written), and a preset loaded and applied as it was stored.
#include "FrameTestSupport.h"

#include "processors/effects/VAmplification.h"

using namespace klangorn::test;

namespace
{
juce::StringArray entriesOf (juce::ComboBox& box)
{
    juce::StringArray entries;
    for (int i = 0; i < box.getNumItems(); ++i)
        entries.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));
    return entries;
}

/** Chooses the entry with the given id by arrow keys on the focused box, as a user does (from a
    neighbour when it is selected already, so that the choice is made again). */
void chooseByKeys (juce::ComboBox& box, int id)
{
    const int target = box.indexOfItemId (id);
    ASSERT_GE (target, 0);
    const auto step = [&box] (bool down)
    {
        // A late X focus event can hand the focus to the window between keys: take it back.
        if (! box.hasKeyboardFocus (false))
            ASSERT_TRUE (waitForFocus (box));
        pressKey (box, juce::KeyPress (down ? juce::KeyPress::downKey : juce::KeyPress::upKey));
    };
    if (box.getSelectedItemIndex() == target)
        step (target == 0);
    for (int guard = 0; guard < 20 && box.getSelectedItemIndex() != target; ++guard)
        step (box.getSelectedItemIndex() < target);
    pumpMessages (50);
    ASSERT_EQ (box.getSelectedId(), id);
}

/** Lifts an immutable flag set by a test, also when the test fails. */
struct Immutable
{
    explicit Immutable (const juce::File& f) : file (f) { set = std::system (("chattr +i '" + f.getFullPathName() + "'").toRawUTF8()) == 0; }
    ~Immutable() { std::system (("chattr -i '" + file.getFullPathName() + "'").toRawUTF8()); }
    juce::File file;
    bool set = false;
};
} // namespace

TEST (VToolbarPresets, ListReadsTheFolderAndEachEntryLoadsResetsOrCannotBeDeleted)
{
    SizedPresetWindow sized;
    ASSERT_TRUE (sized.presets.folder.getChildFile ("sub").createDirectory());
    const auto stateWith = [&] (float amount)
    {
        sized.internal->setParameterValue (0, amount, false);
        return stateOf (*sized.processor);
    };
    ASSERT_TRUE (sized.presets["A"].replaceWithData (stateWith (1.0f).getData(), stateWith (1.0f).getSize()));
    ASSERT_TRUE (sized.presets.folder.getChildFile ("sub/B.klfxpreset").replaceWithData (stateWith (2.0f).getData(), stateWith (2.0f).getSize()));
    ASSERT_TRUE (sized.presets[".hidden"].replaceWithData (stateWith (3.0f).getData(), stateWith (3.0f).getSize()));
    ASSERT_TRUE (sized.presets["Last used"].replaceWithData (stateWith (4.0f).getData(), stateWith (4.0f).getSize()));
    ASSERT_TRUE (sized.presets["DEFAULT"].replaceWithData (stateWith (6.0f).getData(), stateWith (6.0f).getSize()));
    sized.internal->setParameterValue (0, 9.0f, false);

    auto& view = sized.open();
    auto& box = presetBox (view);
    auto& remove = *view.getToolbar().getRemoveButton();

    // "Default" first, then the files in the folder's order; ".hidden" is not listed.
    const auto entries = entriesOf (box);
    ASSERT_EQ (entries.size(), 5) << entries.joinIntoString (", ");
    EXPECT_EQ (entries[0], "1:Default");
    juce::StringArray names;
    for (int i = 1; i < entries.size(); ++i)
    {
        EXPECT_TRUE (entries[i].startsWith (juce::String (i + 1) + ":")) << entries[i];
        names.add (entries[i].fromFirstOccurrenceOf (":", false, false));
    }
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "A", "B", "DEFAULT", "Last used" }));
    EXPECT_EQ (box.getItemText (box.indexOfItemId (view.getLastUsedId())), "Last used");

    // The window loaded "Last used" and shows it.
    EXPECT_EQ (box.getSelectedId(), view.getLastUsedId());
    EXPECT_FLOAT_EQ (sized.internal->getParameterAt (0)->getPlainValue(), 4.0f);
    EXPECT_FALSE (remove.isEnabled());

    // Each choice follows a change of the parameter away from every preset's value ("Default"
    // comes last: a change while it is selected shows "Last used").
    struct Case { const char* entry; float amount; bool removable; };
    const Case cases[] = {
        { "A", 1.0f, true },
        { "DEFAULT", 5.0f, false },     // any case of "default" resets instead of loading the file
        { "Last used", 4.0f, false },
        { "Default", 5.0f, false },
    };
    for (const auto& c : cases)
    {
        sized.internal->setParameterValue (0, 8.0f, false);
        int id = 0;
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == c.entry)
                id = box.getItemId (i);
        chooseByKeys (box, id);
        EXPECT_FLOAT_EQ (sized.internal->getParameterAt (0)->getPlainValue(), c.amount) << c.entry;
        EXPECT_EQ (remove.isEnabled(), c.removable) << c.entry;
    }

    // "B" lives in a sub-folder: listed, but choosing it loads nothing and leaves the button.
    int idB = 0;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == "B")
            idB = box.getItemId (i);
    const int indexB = box.indexOfItemId (idB);
    chooseByKeys (box, box.getItemId (indexB > 0 ? indexB - 1 : indexB + 1));
    const float before = sized.internal->getParameterAt (0)->getPlainValue();
    const bool removable = remove.isEnabled();
    chooseByKeys (box, idB);
    EXPECT_FLOAT_EQ (sized.internal->getParameterAt (0)->getPlainValue(), before);
    EXPECT_EQ (remove.isEnabled(), removable);
}

TEST (VToolbarPresets, DeleteAsksThenRemovesTheFileResetsAndSelectsDefault)
{
    SizedPresetWindow sized;
    ASSERT_TRUE (sized.presets.folder.createDirectory());
    sized.internal->setParameterValue (0, 2.0f, false);
    ASSERT_TRUE (sized.processor->savePresetToFile (sized.presets["A"]));

    auto& view = sized.open();
    auto& box = presetBox (view);
    auto& remove = *view.getToolbar().getRemoveButton();
    chooseByKeys (box, 2);
    ASSERT_EQ (box.getText(), "A");
    ASSERT_TRUE (remove.isEnabled());

    BoxRecorder boxes;
    boxes.answer = false;   // Cancel keeps everything
    click (remove);
    EXPECT_EQ (boxes.messages, juce::StringArray ({ "Are you sure to delete this preset?" }));
    EXPECT_EQ (boxes.titles, juce::StringArray ({ "Quellmoor" }));
    EXPECT_TRUE (sized.presets["A"].existsAsFile());
    EXPECT_FLOAT_EQ (sized.internal->getParameterAt (0)->getPlainValue(), 2.0f);

    boxes.answer = true;
    click (remove);
    pumpMessages (50);
    EXPECT_FALSE (sized.presets["A"].exists());
    EXPECT_FLOAT_EQ (sized.internal->getParameterAt (0)->getPlainValue(), 5.0f);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (entriesOf (box), juce::StringArray ({ "1:Default" }));
    EXPECT_FALSE (remove.isEnabled());
}

TEST (VToolbarPresets, SaveSelectsTheNewPresetAndAFailedWriteSaysWhyAndListsNothing)
{
    SizedPresetWindow sized;
    ASSERT_FALSE (sized.presets.folder.exists());

    auto& view = sized.open();
    auto& box = presetBox (view);
    auto& save = *view.getToolbar().getSaveButton();
    sized.internal->setParameterValue (0, 3.0f, false);
    {
        ChooserAnswer chooser (sized.presets["Mine"]);
        click (save);
        pumpMessages (50);
        ASSERT_EQ (chooser.requests.size(), 1u);
        const auto& request = chooser.requests.front();
        EXPECT_EQ (request.title, "Save Preset (Use this default folder)");
        EXPECT_EQ (request.initialFileOrFolder, sized.presets.folder);
        EXPECT_EQ (request.pattern, "*.klfxpreset");
        EXPECT_EQ (request.mode, VFileChoice::Mode::saveFile);
        EXPECT_TRUE (sized.presets.folder.isDirectory()) << "the folder is made before the dialog opens";
    }
    juce::MemoryBlock written;
    ASSERT_TRUE (sized.presets["Mine"].loadFileAsData (written));
    EXPECT_EQ (written, stateOf (*sized.processor));
    EXPECT_EQ (box.getText(), "Mine");
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_TRUE (view.getToolbar().getRemoveButton()->isEnabled());

    // A folder that nobody may write to (immutable, so also for root): the error box names the
    // file and the reason, and nothing new is listed or selected.
    Immutable locked (sized.presets.folder);
    if (! locked.set)
        GTEST_SKIP() << "chattr +i is not possible here";
    BoxRecorder boxes;
    const auto before = entriesOf (box);
    {
        ChooserAnswer chooser (sized.presets["Other"]);
        click (save);
        pumpMessages (50);
    }
    EXPECT_FALSE (sized.presets["Other"].exists());
    ASSERT_EQ (boxes.titles, juce::StringArray ({ "Quellmoor" }));
    EXPECT_TRUE (boxes.messages[0].contains (sized.presets["Other"].getFullPathName())) << boxes.messages[0];
    const auto lines = juce::StringArray::fromLines (boxes.messages[0]);
    ASSERT_EQ (lines.size(), 3) << boxes.messages[0];
    EXPECT_EQ (lines[0], "The preset could not be saved:");
    EXPECT_TRUE (lines[2].isNotEmpty()) << "the reason";
    EXPECT_EQ (entriesOf (box), before);
    EXPECT_EQ (box.getText(), "Mine");
}

TEST (VToolbarPresets, ATypedNameIsSavedAsAPresetAndReplacesOneOnlyWhenTheUserAgrees)
{
    SizedPresetWindow sized;
    auto& view = sized.open();
    auto& box = presetBox (view);
    const auto saveAs = [&] (const juce::File& answer)
    {
        ChooserAnswer chooser (answer);
        click (*view.getToolbar().getSaveButton());
        pumpMessages (50);
        return chooser.requests.size();
    };
    const auto contentOf = [] (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data;
    };

    // The chooser returns the name as it was typed, without the extension.
    sized.internal->setParameterValue (0, 3.0f, false);
    const auto first = stateOf (*sized.processor);
    ASSERT_EQ (saveAs (sized.presets.folder.getChildFile ("Typed")), 1u);
    EXPECT_FALSE (sized.presets.folder.getChildFile ("Typed").exists());
    EXPECT_EQ (contentOf (sized.presets["Typed"]), first);
    EXPECT_EQ (entriesOf (box), juce::StringArray ({ "1:Default", "2:Typed" }));
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_TRUE (view.getToolbar().getRemoveButton()->isEnabled());

    // A dot in the name is not an extension of ours.
    ASSERT_EQ (saveAs (sized.presets.folder.getChildFile ("v1.2")), 1u);
    EXPECT_EQ (contentOf (sized.presets["v1.2"]), first);
    EXPECT_EQ (box.getText(), "v1.2");

    // The same name again would replace "Typed": asked first, kept on Cancel, replaced on OK.
    sized.internal->setParameterValue (0, 7.0f, false);
    for (const bool agree : { false, true })
    {
        BoxRecorder boxes;
        boxes.answer = agree;
        saveAs (sized.presets.folder.getChildFile ("Typed"));
        ASSERT_EQ (boxes.messages.size(), 1) << agree;
        EXPECT_EQ (boxes.titles[0], "Quellmoor");
        EXPECT_TRUE (boxes.messages[0].contains (sized.presets["Typed"].getFullPathName())) << boxes.messages[0];
        EXPECT_EQ (contentOf (sized.presets["Typed"]), agree ? stateOf (*sized.processor) : first) << agree;
        // The change to 7 after "v1.2" was saved shows "Last used"; Cancel keeps it.
        EXPECT_EQ (box.getText(), agree ? "Typed" : "Last used") << agree;
    }

    // Saved outside the preset folder: written there, but nothing is listed or selected that the
    // bar could not load.
    TempFolder elsewhere;
    const auto before = entriesOf (box);
    saveAs (elsewhere["Outside"]);
    EXPECT_TRUE (elsewhere["Outside.klfxpreset"].existsAsFile());
    EXPECT_EQ (entriesOf (box), before);
    EXPECT_EQ (box.getText(), "Typed");

    // Characters a preset name cannot keep are left out of the file name, so that the entry listed
    // loads it.
    const auto legal = VProcessorPresets::sanitiseName ("Vocal: bright?");
    ASSERT_NE (legal, "Vocal: bright?");
    sized.internal->setParameterValue (0, 8.0f, false);
    const auto saved = stateOf (*sized.processor);
    ASSERT_EQ (saveAs (sized.presets.folder.getChildFile ("Vocal: bright?.klfxpreset")), 1u);
    EXPECT_EQ (contentOf (sized.presets[legal]), saved);
    EXPECT_EQ (box.getText(), legal);
    const int legalId = box.getSelectedId();
    ASSERT_GT (legalId, 1);
    sized.internal->setParameterValue (0, 1.0f, false);
    ASSERT_NE (stateOf (*sized.processor), saved);
    // The change shows "Last used"; the entry chosen again loads the file.
    EXPECT_EQ (box.getText(), "Last used");
    chooseByKeys (box, legalId);
    pumpMessages (100);
    EXPECT_EQ (stateOf (*sized.processor), saved) << "the listed entry loads the file";
}

TEST (VToolbarPresets, AmplificationPresetLoadedWhileLinkShowsOnIsAppliedAsStored)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "Amplification");
    auto& amplification = inChain.processor;
    auto* internal = amplification->getInternalProcessor();

    internal->setParameterValue (VAmplification::linkParameterIndex, 0.0f, false);
    internal->setParameterValue (0, -6.0f, false);
    internal->setParameterValue (1, -3.0f, false);
    ASSERT_TRUE (inChain.presets.folder.createDirectory());
    ASSERT_TRUE (amplification->savePresetToFile (inChain.presets["Wide"]));
    internal->resetParametersToDefault();

    WindowCloser closer (openWindow (amplification));
    auto* window = closer.get();
    auto& view = *window->getProcessorView();
    ASSERT_EQ (internal->getParameterAt (VAmplification::linkParameterIndex)->getPlainValue(), 1.0f);
    chooseByKeys (presetBox (view), 2);
    pumpMessages (200);
    EXPECT_FLOAT_EQ (internal->getParameterAt (0)->getPlainValue(), -6.0f);
    EXPECT_FLOAT_EQ (internal->getParameterAt (1)->getPlainValue(), -3.0f);

    click (view.getApplyButton());
    ASSERT_TRUE (waitForActions (*engine.file));
    const auto samples = readAll (*engine.file);
    ASSERT_EQ (samples.getNumSamples(), EngineWithDocument::numFrames);
    const float gains[] = { 0.501187f, 0.707946f };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples.getNumSamples(); i += 61)
            ASSERT_NEAR (samples.getSample (c, i), testSample (c, i) * gains[c], 1.0e-4f) << c << "/" << i;
}
