// A window showing every control the program's look and feel draws, in the user's language.
//
//   klangorn_shots gallery [--scale S] [--shot FILE] [--menu | --edit | --border]
//
// With --shot it opens the combo box's pop-up (with --menu the "File" menu instead), a tooltip and
// an alert, saves a picture of the whole X display to FILE (ImageMagick's "import") and quits. With
// --edit it instead clicks the number slider, so the shot shows its text entry being edited; with
// --border it drags the border between two side panels and takes the shot with the button held.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "platform/VXSharedImages.h"
#include "ui/controls/VEditableLabel.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VMLTextEditor.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/controls/VTabbedView.h"
#include "ui/lookandfeel/VAmpSliderNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VKnobLabelLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VNumberSliderLookAndFeel.h"
#include "ui/lookandfeel/VPreferenceLookAndFeel.h"
#include "ui/lookandfeel/VSelectionTimeDisplayLookAndFeel.h"
#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

#include "ShotToolSupport.h"

namespace
{
const juce::Colour background (0xff232527);
// Shared by the column backgrounds, the text buttons and the tab backgrounds, so changing it
// changes all three.
const juce::Colour panel (0xff2d2f33);

// The array owns the label and the returned pointer is only borrowed, so it stays valid as long as
// the array keeps its entry. The label has no parent yet; shownHeading adds it to one.
juce::Label* heading (juce::OwnedArray<juce::Component>& owner, const juce::String& text)
{
    auto* label = new juce::Label ({}, text);
    label->setFont (juce::Font (15.0f, juce::Font::bold));
    label->setColour (juce::Label::textColourId, juce::Colour (0xffdddddd));
    owner.add (label);
    return label;
}

/** A heading owned by the list and shown in the parent at once. */
juce::Label* shownHeading (juce::Component& parent, juce::OwnedArray<juce::Component>& owner, const juce::String& text)
{
    auto* label = heading (owner, text);
    parent.addAndMakeVisible (label);
    return label;
}

/** A time display: centred text of one height and colour on the display field. */
void setUpTimeDisplay (juce::Label& label, const juce::String& text, float height, juce::Colour textColour,
                       juce::LookAndFeel* lookAndFeel)
{
    // The look and feel is stored in the label as a plain, unowned pointer. It must outlive the
    // label or be cleared first, which ~Gallery does for its children.
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff1e2023));
    label.setColour (juce::Label::textColourId, textColour);
    label.setLookAndFeel (lookAndFeel);
}

// Draws three sample levels as bars 18 px high, one every 22 px. The last bar ends at 2 * 22 + 18
// = 62, which fits the 64 px that Gallery::resized gives this component.
struct LevelMeters : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        auto& lf = *VPreferenceLookAndFeel::getInstance();
        const float levels[] = { 0.3f, 0.6f, 1.0f };
        for (int i = 0; i < 3; ++i)
        {
            // setOrigin moves the origin relative to the current one, so the state must be
            // restored on each pass. Otherwise the offsets would add up and the third bar would
            // start at 22 + 44 = 66 instead of 44.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, i * 22);
            lf.drawLevelMeter (g, getWidth(), 18, levels[i]);
        }
    }
};

// Paints three fixed rows straight through the look and feel, without reading a folder. The real
// list component is never shown; it exists because drawFileBrowserRow takes one as its last
// argument.
struct FileRows : juce::Component
{
    FileRows() = default;
    void paint (juce::Graphics& g) override
    {
        // A directory row has an empty size, and the call below also gives it an empty date. Only
        // the second row is selected, so one picture shows a folder, a selected file and a plain
        // file.
        struct Row { const char* name; const char* size; bool directory; bool selected; };
        const Row rows[] = { { "Recordings", "", true, false },
                             { "interview.wav", "12.4 MB", false, true },
                             { "theme-sketch.flac", "3.1 MB", false, false } };
        // Three rows of 22 px need 66 px, the height Gallery::resized gives this component. Change
        // the row height or the number of rows together with that value.
        constexpr int rowHeight = 22;
        for (int i = 0; i < 3; ++i)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, i * rowHeight);
            // Keeps whatever the look and feel draws for one row from spilling into the next. The
            // saved state lifts the clip again after each row.
            g.reduceClipRegion (0, 0, getWidth(), rowHeight);
            VLookAndFeel::getInstance()->drawFileBrowserRow (g, getWidth(), rowHeight, {}, rows[i].name, nullptr,
                                                             rows[i].size, rows[i].directory ? "" : "13 Dec 2026 20:15",
                                                             rows[i].directory, rows[i].selected, i, list);
        }
    }
    // The order of these three members matters: the contents hold a reference to the thread and
    // the list holds one to the contents. Construction goes downwards and destruction upwards, so
    // none of them outlives what it refers to. The thread is not started here.
    juce::TimeSliceThread thread { "gallery files" };
    juce::DirectoryContentsList contents { nullptr, thread };
    juce::FileListComponent list { contents };
};

struct FrequencyGrid : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // The grid is drawn in a smaller rectangle that leaves 34 px free on the right and 22 px
        // at the bottom. At the 150 px height set in Gallery::resized, 128 px remain for it.
        drawFrequencyGrid (g, getLocalBounds().toFloat().withTrimmedRight (34.0f).withTrimmedBottom (22.0f),
                           { 0, -20, -40, -60 }, 20000.0f);
    }
};

struct EmptyState : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1e2023));
        // The brackets are added outside TRANS, so the key looked up in the translation table is
        // the bare sentence.
        drawAttributedText (g, "(" + TRANS ("Open or drag a file") + ")", juce::Colour (0xffa9a9a9), 20.0f,
                            getLocalBounds().toFloat(), juce::Justification::centred, false);
    }
};

// One line of the sample tree. A parent item owns the items added to it, so only the root needs an
// owner outside the tree structure.
struct TreeItem : juce::TreeViewItem
{
    TreeItem (juce::String t, bool leaf) : text (std::move (t)), isLeaf (leaf) {}
    // Decides whether the tree treats the item as one that can be opened, whether or not it has
    // children yet. "album-two" is not a leaf and has no children, so it shows the state of a
    // folder that looks openable but is empty.
    bool mightContainSubItems() override { return ! isLeaf; }
    void paintItem (juce::Graphics& g, int w, int h) override
    {
        g.setColour (juce::Colour (0xff9a9ca1));
        g.setFont (14.0f);
        g.drawText (text, 4, 0, w - 4, h, juce::Justification::centredLeft);
    }
    juce::String text;
    bool isLeaf;
};

// Reports no rows, so the table shows just its header and an empty body. The two paint methods are
// there because the base class declares them pure virtual.
struct HeaderModel : juce::TableListBoxModel
{
    int getNumRows() override { return 0; }
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
};

/** Side panels with resizable borders: two stacked on the left, one on the right. */
struct BorderPanels : juce::Component
{
    // The caption is kept as the component's name, and paint reads it back with getName().
    struct Panel : juce::Component
    {
        explicit Panel (const juce::String& caption) : juce::Component (caption) {}
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1e2023));
            g.setColour (juce::Colour (0xff3a3d42));
            g.drawRect (getLocalBounds());
            g.setColour (juce::Colour (0xff9a9ca1));
            g.setFont (14.0f);
            g.drawText (getName(), getLocalBounds().reduced (8, 4), juce::Justification::topLeft);
        }
    };

    BorderPanels()
    {
        setName ("GalleryPanels");
        for (auto* p : { &files, &takes, &waveform })
            addAndMakeVisible (p);
        // The order of the calls gives the stacking: files is the first left component, and
        // resized places it on top using getFirstLeftProportion().
        borders.addLeftComponent (&files);
        borders.addLeftComponent (&takes);
        borders.addRightComponent (&waveform);
        borders.setRightProportion (0, 1.0f);
        // These are starting values. resized reads the left share back from the manager on each
        // layout, so the manager, not this component, holds the current position of the borders.
        borders.leftStackProportion = 0.4f;
        borders.rightStackProportion = 0.6f;
    }

    void resized() override
    {
        // With the 276 px that Gallery::resized leaves in the middle column and the initial share
        // of 0.4, this is 110.4, rounded to 110. The waveform then gets the remaining 166 px. The
        // second panel in each direction takes the rest instead of rounding its own share, so no
        // gap or overlap can appear.
        const int leftWidth = juce::roundToInt ((float) getWidth() * borders.leftStackProportion);
        const int filesHeight = juce::roundToInt ((float) getHeight() * borders.getFirstLeftProportion());
        files.setBounds (0, 0, leftWidth, filesHeight);
        takes.setBounds (0, filesHeight, leftWidth, getHeight() - filesHeight);
        waveform.setBounds (leftWidth, 0, getWidth() - leftWidth, getHeight());
    }

    Panel files { TRANS ("Files") }, takes { TRANS ("Takes") }, waveform { TRANS ("Waveform") };
    // Declared after the panels because it keeps pointers to them: it is destroyed first, while
    // they still exist. It also takes the settings of the shot context, which
    // GalleryApplication::initialise creates before the window.
    VResizableBorderManager borders { *this, shotUiContext().settings };
};

// Builds the controls in the constructor and places them in resized, in three columns. The two are
// tied together by position: resized picks headings and icon buttons by index, so adding, removing
// or reordering one in the constructor needs a matching change there.
class Gallery : public juce::Component
{
public:
    Gallery() : progressBar (progress), tree ("tree"), table ("table", &headerModel)
    {
        // Holds because paint fills the whole area; JUCE then need not draw anything behind this
        // component.
        setOpaque (true);
        addAndMakeVisible (menuBar);

        // Buttons
        headings.add (shownHeading (*this, owned, TRANS ("Buttons")));
        // The comparisons below use the untranslated text, so "Disabled" is greyed out and "Apply"
        // is switched on in any language. Only the caption goes through TRANS.
        for (auto* text : { "OK", "Apply", "Cancel", "Disabled" })
        {
            auto* b = new juce::TextButton (TRANS (text));
            b->setColour (juce::TextButton::buttonColourId, panel);
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1993a9));
            b->setEnabled (juce::String (text) != "Disabled");
            b->setToggleState (juce::String (text) == "Apply", juce::dontSendNotification);
            textButtons.add (b);
            addAndMakeVisible (b);
        }
        for (auto* text : { "Remove DC offset", "Normalize each channel" })
        {
            // Each caption is added twice, first with the default look and then with the check box
            // look, so both drawings appear one under the other. The "Remove" pair is on and the
            // "Normalize" pair off, which gives four toggles in all.
            for (bool checkBox : { false, true })
            {
                auto* t = new juce::ToggleButton (TRANS (text));
                t->setToggleState (juce::String (text).startsWith ("Remove"), juce::dontSendNotification);
                if (checkBox)
                    t->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
                toggles.add (t);
                addAndMakeVisible (t);
            }
        }
        // Twelve names, because resized lays them out as two rows of six and uses each array entry
        // without checking that it exists. Keep the count and that loop in step.
        for (auto* name : { "play", "stop", "loop", "rec", "prev", "next", "switch", "switchOn", "remove", "saveAs", "back", "close" })
        {
            auto button = createIconOrTextButton (name);
            button->setTooltip (TRANS (getIconCaption (name)));
            addAndMakeVisible (*button);
            // Ownership passes to the array here; the parent component only refers to its children
            // and does not delete them.
            iconButtons.add (button.release());
        }

        setUpTimeDisplay (timeDisplay, "0:01:23.456", 20.0f, juce::Colour (0xff1993a9), VTimeDisplayLookAndFeel::getInstance());
        addAndMakeVisible (timeDisplay);
        setUpTimeDisplay (selectionDisplay, "0:00:02.500", 15.0f, juce::Colour (0xff9a9ca1),
                          VSelectionTimeDisplayLookAndFeel::getInstance());
        addAndMakeVisible (selectionDisplay);
        timeButton.setButtonText (TRANS ("Files"));
        timeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1e2023));
        timeButton.setLookAndFeel (VTimeDisplayLookAndFeel::getInstance());
        addAndMakeVisible (timeButton);

        // Lists and labels
        rateLabel.setText (TRANS ("Sample Rate"), juce::dontSendNotification);
        rateLabel.setFont (juce::Font (14.0f));
        rateLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9ca1));
        addAndMakeVisible (rateLabel);
        // Ids follow the number of items already present, giving 1 to 4. They must not be 0, which
        // a combo box uses for "nothing selected".
        for (auto* rate : { "44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz" })
            rateBox.addItem (rate, rateBox.getNumItems() + 1);
        rateBox.addSeparator();
        rateBox.addItem ("192000 Hz", 9);
        // Id 2 is "48000 Hz", the second entry. No notification is needed, as nothing listens to
        // the box.
        rateBox.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (rateBox);
        channelsLabel.setText (TRANS ("Channels"), juce::dontSendNotification);
        channelsLabel.setLookAndFeel (VPreferenceLookAndFeel::getInstance());
        addAndMakeVisible (channelsLabel);
        channelsBox.addItem (TRANS ("Mono"), 1);
        channelsBox.addItem (TRANS ("Stereo"), 2);
        channelsBox.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (channelsBox);

        // Labels and text
        captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9ca1));
        addAndMakeVisible (captionLabel);
        setUpTimeDisplay (editableTime, "0:00:02.500", 15.0f, juce::Colour (0xff9a9ca1),
                          VSelectionTimeDisplayLookAndFeel::getInstance());
        addAndMakeVisible (editableTime);
        notes.setMultiLine (true);
        notes.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1e2023));
        // Shown only while the editor is empty, so no text is set on it here.
        notes.setTextToShowWhenEmpty (TRANS ("Type a comment for this recording; it is saved with the file's tags."),
                                      juce::Colour (0xff6b6e73));
        addAndMakeVisible (notes);
        // Sliders
        headings.add (shownHeading (*this, owned, TRANS ("Sliders")));
        const std::tuple<const char*, double, double, double, const char*> knobs[] = {
            { "Gain", -24.0, 24.0, 12.5, " dB" }, { "Frequency", 20.0, 20000.0, 440.0, " Hz" }, { "Amplify", 0.0, 100.0, 0.0, " %" } };
        // The range is set before the value because a slider limits a value to its current range.
        // The default range is 0 to 10, so a frequency of 440 set first would end up as 10.
        for (const auto& [name, low, high, value, suffix] : knobs)
        {
            auto* knob = new VSlider();
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setName (TRANS (name));
            knob->setRange (low, high, 0.1);
            knob->setValue (value, juce::dontSendNotification);
            knob->setTextValueSuffix (suffix);
            sliders.add (knob);
            addAndMakeVisible (knob);
        }
        for (double value : { 0.0, 0.35, 0.8 })
        {
            auto* fader = new juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
            fader->setRange (0.0, 1.0);
            fader->setValue (value, juce::dontSendNotification);
            // The look and feel is told about scale marks through a component property, since a
            // slider has no such setting of its own. The fader at 0.0 gets false; those at 0.35
            // and 0.8 get true.
            fader->getProperties().set (VLookAndFeel::scaleMarksProperty, value > 0.1);
            faders.add (fader);
            addAndMakeVisible (fader);
        }
        horizontalFader.setSliderStyle (juce::Slider::LinearHorizontal);
        horizontalFader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        horizontalFader.setValue (6.5, juce::dontSendNotification);
        horizontalFader.setRange (0.0, 10.0);
        horizontalFader.setValue (6.5, juce::dontSendNotification);
        horizontalFader.getProperties().set (VLookAndFeel::scaleMarksProperty, true);
        addAndMakeVisible (horizontalFader);

        // Both sliders get the same range, value and colours, so the picture compares two ways of
        // drawing one state. The cast gives the list a single element type, as numberSlider is of
        // a derived class.
        for (juce::Slider* s : { static_cast<juce::Slider*> (&numberSlider), &ampSlider })
        {
            s->setSliderStyle (juce::Slider::LinearVertical);
            s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            s->setRange (-48.0, 12.0, 0.1);
            s->setValue (-3.5, juce::dontSendNotification);
            s->setTextValueSuffix ("dB");
            s->setName (TRANS ("Amplify"));
            s->getProperties().set (VLookAndFeel::showNameProperty, true);
            s->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1e2023));
            s->setColour (juce::Label::textColourId, juce::Colour (0xffdddddd));
            addAndMakeVisible (*s);
        }
        numberSlider.setShowsNameLabel();
        ampSlider.setColour (juce::Label::backgroundColourId, juce::Colour (0xfff5df18));
        // The difference between the two begins here: ampSlider is a plain slider drawn by its own
        // look and feel, while numberSlider relies on its class.
        ampSlider.setLookAndFeel (VAmpSliderNumberSliderLookAndFeel::getInstance());

        headings.add (shownHeading (*this, owned, TRANS ("Level")));
        addAndMakeVisible (meters);
        headings.add (shownHeading (*this, owned, TRANS ("Progress")));
        // The bar keeps a reference to this variable and reads it from a timer, so assigning to it
        // is enough to move the bar to 42 percent.
        progress = 0.42;
        progressBar.setTextToDisplay (TRANS ("Saving"));
        addAndMakeVisible (progressBar);
        addAndMakeVisible (grid);

        // Lists
        headings.add (shownHeading (*this, owned, TRANS ("Lists")));
        // The last argument hands the page component over to the tab view, which deletes it; that
        // is why the pointers are not kept.
        tabs.addTab (TRANS ("General"), panel, new juce::Component(), true);
        tabs.addTab (TRANS ("Audio Device"), panel, new juce::Component(), true);
        tabs.addTab (TRANS ("Plug-ins"), panel, new juce::Component(), true);
        addAndMakeVisible (tabs);

        auto& header = table.getHeader();
        // Column ids start at 1 because a table header does not accept 0. The sort call below
        // refers to the id 1, not to a position.
        header.addColumn (TRANS ("Name"), 1, 150);
        header.addColumn (TRANS ("Format"), 2, 90);
        header.addColumn (TRANS ("Folder"), 3, 180);
        header.setSortColumnId (1, true);
        table.setHeaderHeight (24);
        table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff1e2023));
        addAndMakeVisible (table);

        // The tree view does not own its root item, so the root is kept in a member. The items
        // below it belong to their parents through addSubItem.
        root = std::make_unique<TreeItem> ("root", false);
        auto* music = new TreeItem (TRANS ("Music"), false);
        music->addSubItem (new TreeItem ("album-one", true));
        music->addSubItem (new TreeItem ("album-two", false));
        root->addSubItem (music);
        root->addSubItem (new TreeItem (TRANS ("Recordings"), false));
        tree.setRootItem (root.get());
        // With the root hidden, "Music" and "Recordings" appear as the top level. "Music" is
        // opened next so that its two albums show as well.
        tree.setRootItemVisible (false);
        music->setOpen (true);
        tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff1e2023));
        addAndMakeVisible (tree);

        addAndMakeVisible (fileRows);
        addAndMakeVisible (emptyState);
        headings.add (shownHeading (*this, owned, TRANS ("Panels")));
        addAndMakeVisible (panels);
        // Must stay the last step: it triggers resized, which uses the six headings, the twelve
        // icon buttons and the other controls added above.
        setSize (1040, 790);
    }

    ~Gallery() override
    {
        // The root item is declared after the tree and so is destroyed before it. Without this
        // call the tree would still point to a deleted item during its own destruction.
        tree.setRootItem (nullptr);
        // Several children use shared look and feel objects that this class does not own. Clearing
        // the pointers here ends that use before the children are destroyed.
        for (auto* c : getChildren())
            c->setLookAndFeel (nullptr);
    }

    // These accessors let GalleryApplication open the menus and send mouse events for a shot. The
    // references are valid only while the window that owns the gallery exists.
    juce::ComboBox& getRateBox() { return rateBox; }
    juce::MenuBarComponent& getMenuBar() { return menuBar; }
    juce::Component& tooltipTarget() { return timeButton; }
    VNumberSlider& getNumberSlider() { return numberSlider; }
    BorderPanels& getPanels() { return panels; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);
        g.setColour (panel);
        // The rectangles come from resized and include the margins around the controls, so the
        // panel colour reaches past them by 12 px at the sides and 8 px at the top and bottom.
        for (const auto& column : columns)
            g.fillRect (column);
    }

    void resized() override
    {
        // Each removeFrom call cuts a strip off the rectangle and returns it, so the order of the
        // statements is the order on the screen. At 1040 x 790 the menu bar and the 10 px border
        // leave 1020 x 744, split into columns of 330, 300 and 370 px with two gaps of 10.
        auto area = getLocalBounds();
        menuBar.setBounds (area.removeFromTop (26));
        area.reduce (10, 10);
        columns.clear();
        auto left = area.removeFromLeft (330);
        area.removeFromLeft (10);
        auto middle = area.removeFromLeft (300);
        area.removeFromLeft (10);
        auto right = area;
        // Stored before the columns are reduced below, so paint gets the full panels and not the
        // inner area used for controls.
        columns.add (left);
        columns.add (middle);
        columns.add (right);

        // Buttons
        left.reduce (12, 8);
        // Heading numbers follow the order of creation in the constructor: 0 Buttons, 1 Sliders, 2
        // Level, 3 Progress, 4 Lists, 5 Panels.
        headings[0]->setBounds (left.removeFromTop (24));
        auto row = left.removeFromTop (30);
        // Four buttons of 72 px and three gaps of 6 px make 306 px, exactly the column's 330 less
        // its two 12 px margins. A fifth button or a wider one would not fit.
        for (auto* b : textButtons)
        {
            b->setBounds (row.removeFromLeft (72));
            row.removeFromLeft (6);
        }
        left.removeFromTop (8);
        for (auto* toggle : toggles)
            toggle->setBounds (left.removeFromTop (24));
        left.removeFromTop (8);
        for (int r = 0; r < 2; ++r)
        {
            row = left.removeFromTop (36);
            for (int i = 0; i < 6; ++i)
            {
                // Each button is a 36 px square centred in a 44 px cell. Six cells with their 6 px
                // gaps take 300 of the 306 px available.
                iconButtons[r * 6 + i]->setBounds (row.removeFromLeft (44).withSizeKeepingCentre (36, 36));
                row.removeFromLeft (6);
            }
            left.removeFromTop (6);
        }
        left.removeFromTop (6);
        row = left.removeFromTop (34);
        timeDisplay.setBounds (row.removeFromLeft (150));
        row.removeFromLeft (8);
        selectionDisplay.setBounds (row.removeFromLeft (100).withSizeKeepingCentre (100, 26));
        left.removeFromTop (8);
        timeButton.setBounds (left.removeFromTop (26).removeFromLeft (90));
        left.removeFromTop (14);
        row = left.removeFromTop (30);
        rateLabel.setBounds (row.removeFromLeft (100));
        rateBox.setBounds (row.removeFromLeft (160));
        left.removeFromTop (8);
        row = left.removeFromTop (30);
        channelsLabel.setBounds (row.removeFromLeft (100).withSizeKeepingCentre (100, 22));
        channelsBox.setBounds (row.removeFromLeft (90));
        left.removeFromTop (10);
        row = left.removeFromTop (26);
        captionLabel.setBounds (row.removeFromLeft (100));
        editableTime.setBounds (row.removeFromLeft (110));
        left.removeFromTop (8);
        notes.setBounds (left.removeFromTop (64));

        // Sliders
        middle.reduce (12, 8);
        headings[1]->setBounds (middle.removeFromTop (24));
        row = middle.removeFromTop (86);
        for (auto* knob : sliders)
        {
            knob->setBounds (row.removeFromLeft (64));
            row.removeFromLeft (24);
        }
        middle.removeFromTop (8);
        row = middle.removeFromTop (150);
        for (auto* fader : faders)
        {
            fader->setBounds (row.removeFromLeft (40));
            row.removeFromLeft (12);
        }
        // The three faders have used 3 * (40 + 12) = 156 px. After this gap 110 of the 276 px
        // remain, and the two number sliders share that width, one above the other.
        row.removeFromLeft (10);
        numberSlider.setBounds (row.removeFromTop (26));
        row.removeFromTop (10);
        ampSlider.setBounds (row.removeFromTop (26));
        middle.removeFromTop (8);
        horizontalFader.setBounds (middle.removeFromTop (36));
        middle.removeFromTop (6);
        headings[2]->setBounds (middle.removeFromTop (24));
        meters.setBounds (middle.removeFromTop (64).removeFromLeft (200));
        headings[3]->setBounds (middle.removeFromTop (24));
        progressBar.setBounds (middle.removeFromTop (22));
        middle.removeFromTop (14);
        emptyState.setBounds (middle.removeFromTop (70));
        middle.removeFromTop (8);
        // Number 5 comes before number 4 because "Panels" was created last but sits at the bottom
        // of the middle column.
        headings[5]->setBounds (middle.removeFromTop (24));
        panels.setBounds (middle.removeFromTop (130));

        // Lists
        right.reduce (12, 8);
        headings[4]->setBounds (right.removeFromTop (24));
        tabs.setBounds (right.removeFromTop (90));
        right.removeFromTop (10);
        table.setBounds (right.removeFromTop (50));
        right.removeFromTop (10);
        tree.setBounds (right.removeFromTop (110));
        right.removeFromTop (10);
        // Must hold the three rows that FileRows paints at 22 px each.
        fileRows.setBounds (right.removeFromTop (66));
        right.removeFromTop (12);
        grid.setBounds (right.removeFromTop (150));
    }

private:
    // Supplies the menu bar with sample content. Choosing an entry does nothing, as
    // menuItemSelected is empty.
    struct Menus : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override
        {
            return { TRANS ("File"), TRANS ("Edit"), TRANS ("View"), TRANS ("Help") };
        }
        // The index is ignored, so the four names all open the same menu. It mixes the states
        // worth seeing: a plain entry, a ticked one, a disabled one, a submenu, and a ticked one
        // with a shortcut text.
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override
        {
            juce::PopupMenu menu;
            menu.addItem (1, TRANS ("Open..."));
            // The two flags after the text are "enabled" and "ticked"; the entry below passes only
            // the first, as false.
            menu.addItem (2, TRANS ("Save"), true, true);
            menu.addItem (3, TRANS ("Save As..."), false);
            menu.addSeparator();
            juce::PopupMenu recent;
            recent.addItem (10, "interview.wav");
            menu.addSubMenu (TRANS ("Recent Files"), recent);
            menu.addItem (4, TRANS ("Export..."));
            menu.addSeparator();
            // Built as an Item because the shortcut text cannot be passed to the short form of
            // addItem used above.
            juce::PopupMenu::Item spectrum (TRANS ("Show Spectrum"));
            spectrum.itemID = 5;
            spectrum.isTicked = true;
            spectrum.shortcutKeyDescription = "ctrl + F10";
            menu.addItem (spectrum);
            return menu;
        }
        void menuItemSelected (int, int) override {}
    };

    // Declared before the menu bar, which keeps a pointer to it, so the model is destroyed after
    // the bar.
    Menus menus;
    juce::MenuBarComponent menuBar { &menus };
    // Owns the heading labels; the array below holds borrowed pointers to the same labels, for
    // access by index.
    juce::OwnedArray<juce::Component> owned;
    juce::Array<juce::Label*> headings;
    juce::OwnedArray<juce::TextButton> textButtons;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::OwnedArray<juce::Button> iconButtons;
    juce::Label timeDisplay, selectionDisplay, rateLabel, channelsLabel;
    juce::TextButton timeButton;
    juce::ComboBox rateBox, channelsBox;
    juce::OwnedArray<juce::Slider> sliders, faders;
    juce::Slider horizontalFader, ampSlider;
    VNumberSlider numberSlider;
    VLabel captionLabel { "caption", TRANS ("Gain") };
    // Takes the commands from the shot context while the gallery is being constructed, so that
    // context has to exist before the window is created.
    VEditableLabel editableTime { shotUiContext().commands, "selection" };
    VMLTextEditor notes { "notes" };
    LevelMeters meters;
    // Declared before the progress bar, which keeps a reference to it. The same rule puts the
    // header model before the table.
    double progress = 0.0;
    juce::ProgressBar progressBar;
    FrequencyGrid grid;
    VTabbedView tabs;
    HeaderModel headerModel;
    juce::TreeView tree;
    std::unique_ptr<TreeItem> root;
    juce::TableListBox table;
    FileRows fileRows;
    EmptyState emptyState;
    BorderPanels panels;
    juce::Array<juce::Rectangle<int>> columns;
};

// Frames the gallery with the program's own title bar instead of the native one, so the look and
// feel draws that too.
class GalleryWindow : public juce::DocumentWindow
{
public:
    GalleryWindow()
        : DocumentWindow (TRANS ("Klangorn control gallery"), juce::Colour (0xff1e2023), DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (30);
        const auto icon = juce::ImageFileFormat::loadFrom (VLookAndFeel::getResourceFile ("256.png"));
        // If the picture is missing or cannot be read, the window simply keeps its default icon.
        if (icon.isValid())
            setIcon (icon);
        // The window takes ownership of the gallery, and the true makes it follow the content's
        // size, which the Gallery constructor has already set.
        setContentOwned (new Gallery(), true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    // The cast result is used without a check. That holds as long as the constructor's Gallery
    // stays the content component; wrapping it in another component would break this.
    Gallery& getGallery() { return *dynamic_cast<Gallery*> (getContentComponent()); }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

// Runs the gallery and, with --shot, a chain of timers: 800 ms after start openPopups shows the
// alert, 400 ms later the chosen control is opened or dragged, and 700 ms after that
// takeShotWhenOnScreen begins to poll, until takeShot saves the picture and quits. The steps are
// timers rather than waits, so the message loop can show and paint windows in between.
class GalleryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Klangorn gallery"; }
    const juce::String getApplicationVersion() override { return VPlatform::applicationVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        // Looks at neighbouring pairs, so an option with a value can read args[i + 1] without a
        // range check. The plain flags are tested at both places because the last argument is
        // never args[i]: in "--shot a.png --menu" the flag is found as the neighbour of "a.png".
        for (int i = 0; i + 1 < args.size(); ++i)
        {
            if (args[i] == "--scale")
                juce::Desktop::getInstance().setGlobalScaleFactor ((float) args[i + 1].getDoubleValue());
            if (args[i] == "--menu" || args[i + 1] == "--menu")
                openMenu = true;
            if (args[i] == "--edit" || args[i + 1] == "--edit")
                editNumber = true;
            if (args[i] == "--border" || args[i + 1] == "--border")
                dragBorder = true;
            // A relative name is taken from the current directory; an absolute path is kept as it
            // is.
            if (args[i] == "--shot")
                shotFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
        }

        VXSharedImages::install();
        // This and the translations below must be in place before the window is built, because the
        // gallery's constructor and its member initialisers already call TRANS. Text translated
        // earlier would stay in the original language.
        juce::Desktop::getInstance().setDefaultLookAndFeel (VLookAndFeel::getInstance());
        const auto table = VLookAndFeel::getResourceFile ("localizedString_cn.txt");
        // setCurrentMappings takes ownership of the new table. Without a table TRANS returns its
        // argument, so the gallery then shows the English text.
        if (VLookAndFeel::isChineseLanguage() && table.existsAsFile())
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table, false));

        // Has to come before the window: members of the gallery read the commands and settings of
        // the shot context as they are constructed.
        uiContext = std::make_unique<ShotUiContext>();
        window = std::make_unique<GalleryWindow>();
        // With no parent the tooltip gets a desktop window of its own, so it can lie outside the
        // gallery window and is included in the readiness check.
        tooltips = std::make_unique<juce::TooltipWindow> (nullptr, 300);
        // An empty shotFile means --shot was not given. No timer is then started, so --menu,
        // --edit and --border have no effect and the window stays open for use.
        if (shotFile != juce::File())
            juce::Timer::callAfterDelay (800, [this] { openPopups(); });
    }

    void shutdown() override
    {
        // Taken down in the reverse order of initialise. The window goes before the context
        // because its controls were given the context's commands and settings, and the default
        // look and feel is cleared once the components are gone.
        tooltips.reset();
        window.reset();
        uiContext.reset();
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

private:
    // First half of the shot sequence: shows the alert where it is wanted, then continues from a
    // timer, as the alert is created asynchronously and must be on the desktop before it can be
    // moved.
    void openPopups()
    {
        auto& gallery = window->getGallery();
        // The alert is modal: with it open the number slider would not take the click.
        if (! editNumber && ! dragBorder)
            VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, "Klangorn",
                                              TRANS ("The file could not be saved because the disk is full."));
        juce::Timer::callAfterDelay (400, [this, &gallery]
        {
            // The alert goes to the right of the window so the gallery stays visible.
            auto& desktop = juce::Desktop::getInstance();
            // The alert is found by its type among the desktop windows, because the asynchronous
            // call gives no pointer to it. With --edit or --border there is no alert and nothing
            // is moved.
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                    alert->setTopLeftPosition (window->getRight() + 20, 60);
            window->repaint();
            // Only one action is run. If several flags are given, --edit wins over --border, and
            // --border over --menu; with none of them the combo box opens.
            if (editNumber)
                clickNumberSlider (gallery.getNumberSlider());
            else if (dragBorder)
                startBorderDrag (gallery.getPanels());
            else if (openMenu)
                gallery.getMenuBar().showMenu (0);
            else
                gallery.getRateBox().showPopup();
            auto& target = gallery.tooltipTarget();
            // Shown directly, so no mouse has to rest on the button. The button is 90 px wide, so
            // x = 110 puts the tip's anchor 20 px to the right of its edge.
            tooltips->displayTip (target.localPointToGlobal (juce::Point<int> (110, 0)), TRANS ("This is a tooltip."));
            // Gives the pop-ups 700 ms to appear, then allows another 20 seconds for slow windows
            // before the picture is taken regardless.
            juce::Timer::callAfterDelay (700, [this] { takeShotWhenOnScreen (juce::Time::getMillisecondCounter() + 20000); });
        });
    }

    /** True when every visible window is viewable on the X server and none still waits for a
        paint the server has not completed. */
    static bool everyWindowReadyToPaint()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        // Without an X display the answer stays false, so the caller polls until its deadline and
        // then goes on.
        if (display == nullptr)
            return false;

        juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* component = desktop.getComponent (i);
            // Hidden components have nothing to wait for. A visible one without a peer has no
            // native window yet and therefore counts as not ready.
            if (! component->isVisible())
                continue;
            auto* peer = component->getPeer();
            if (peer == nullptr)
                return false;
            // The peer returns its handle as a pointer; on X11 the number inside is the window id,
            // hence the cast by way of an integer.
            const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
            XWindowAttributes attributes;
            // IsViewable is stricter than "mapped": the window's ancestors must be mapped too. The
            // pending count covers the other half, a window that is on the screen but whose last
            // paint the server has not finished.
            if (! juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes)
                || attributes.map_state != IsViewable || windowSystem->getNumPaintsPendingForWindow (window) > 0)
                return false;
        }
        return true;
    }

    /** The picture is taken once every window is on the screen with its contents: under load a
        window can be mapped, or painted, well after the pop-ups were opened. Every window is then
        painted once more and the X server has drawn it before the grab starts. */
    void takeShotWhenOnScreen (juce::uint32 deadline)
    {
        // The deadline limits the wait: once it has passed, the picture is taken even if some
        // window is not ready, so the program cannot hang here. Until then it checks again every
        // 50 ms from a timer, which lets the message loop handle the events the windows are
        // waiting for.
        if (! everyWindowReadyToPaint() && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::Timer::callAfterDelay (50, [this, deadline] { takeShotWhenOnScreen (deadline); });
            return;
        }

        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* component = desktop.getComponent (i);
            if (auto* peer = component->getPeer(); peer != nullptr && component->isVisible())
            {
                // repaint only marks the area as needing a paint; the next call does the painting
                // at once instead of leaving it to the message loop.
                component->repaint();
                peer->performAnyPendingRepaintsNow();
            }
        }
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
        {
            juce::XWindowSystemUtilities::ScopedXLock xLock;
            // Blocks until the server has processed all requests sent so far, which matters
            // because "import" reads the screen over a connection of its own. False keeps the
            // events already queued instead of discarding them.
            juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);
        }
        takeShot();
    }

    /** A real click through the window's peer: the number slider opens its entry. */
    void clickNumberSlider (VNumberSlider& slider)
    {
        auto* peer = window->getPeer();
        // With no peer there is nothing to send the events to. The shot is still taken, just
        // without the opened entry.
        if (peer == nullptr)
            return;
        // Peer coordinates are scaled by the display scale.
        const auto at = window->getLocalPoint (&slider, slider.getLocalBounds().getCentre()).toFloat()
                        * window->getDesktopScaleFactor();
        // Each event below gets a time 20 ms after the one before, so the press and release look
        // like a quick click.
        auto time = juce::Time::currentTimeMillis();
        // Three events at one point: a move without buttons to bring the mouse over the slider,
        // the press, and the release. As the position does not change, they form a click and not a
        // drag.
        for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);
    }

    /** Real peer events: the border between the two left panels is pressed and dragged 30 px
        down, and the button stays held for the shot. */
    void startBorderDrag (BorderPanels& panels)
    {
        auto* peer = window->getPeer();
        if (peer == nullptr)
            return;
        const auto scale = window->getDesktopScaleFactor();
        auto& files = panels.files;
        // In the coordinates of the upper panel: halfway across and 2 px above its lower edge,
        // close enough to the border to grab it. The point is fixed before the drag, since the
        // panel's height may change while it runs.
        const juce::Point<int> from (files.getWidth() / 2, files.getHeight() - 2);
        auto time = juce::Time::currentTimeMillis();
        // Converts a point in the upper panel to the window and then to the peer's scaled
        // coordinates. This stays correct during the drag because resized keeps that panel's top
        // left corner in place and moves only its lower edge.
        auto send = [&] (juce::Point<int> p, juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    window->getLocalPoint (&files, p).toFloat() * scale, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);
        };
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        send (from, {});
        send (from, down);
        // Moves in six steps of 5 px, as a hand would, instead of one jump. No release follows.
        for (int dy = 5; dy <= 30; dy += 5)
            send (from.translated (0, dy), down);
    }

    // Runs on the message thread and blocks it until the grab ends, so the pop-ups cannot change
    // in the meantime.
    void takeShot()
    {
        juce::ChildProcess import;
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        // Grabs the root window, which takes in the pop-ups, tooltip and alert that have windows
        // of their own. If the program cannot be started, no picture is written and the gallery
        // quits all the same; if it runs on, the wait ends after 20 seconds.
        if (import.start (juce::StringArray { "import", "-display", display, "-window", "root", shotFile.getFullPathName() }))
            import.waitForProcessToFinish (20000);
        // The alert and any open menu are closed before quitting, so no modal component is left
        // while the application shuts down.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::PopupMenu::dismissAllActiveMenus();
        quit();
    }

    juce::File shotFile;
    bool openMenu = false;
    bool editNumber = false;
    bool dragBorder = false;
    std::unique_ptr<ShotUiContext> uiContext;
    std::unique_ptr<GalleryWindow> window;
    std::unique_ptr<juce::TooltipWindow> tooltips;
};
} // namespace

int runGallery (int argc, char** argv)
{
    // The factory has to be set before main is called, as main uses it to create the application
    // object. It then runs the message loop and returns the exit code.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new GalleryApplication(); };
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
