#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VSettings;

/** Lets the user resize the components of a view laid out as two columns of stacked components by
    dragging their edges. Shows a resize cursor in a band inside the managed components' edges,
    moves the border between two neighbours of a stack or between the columns, keeps every component
    at least as wide and high as it needs (minimumSize pixels, or what a Part holding other parts
    asks for), and keeps the result as proportions that the owner lays its children out from. The
    proportions are read from the settings by restoreLayout and written back when the manager is
    destroyed, under keys beginning with the owner's component name. Message thread only. */
class VResizableBorderManager : public juce::MouseListener
{
public:
    /** The edges under the pointer: a corner combines one horizontal and one vertical bit. */
    enum Zone : juce::int32
    {
        none = 0,
        left = 1,
        top = 2,
        right = 4,
        bottom = 8
    };

    /** A part that holds more than minimumSize pixels can show: the manager keeps it at least
        this size, and an owner of nested parts reports the sum of what they hold. */
    class Part
    {
    public:
        virtual ~Part() = default;
        /** The least width and height the part keeps at its present width. */
        virtual juce::Point<int> getMinimumPartSize() const = 0;
        /** The least height at a width the part is about to get (a part whose rows wrap when
            narrow needs more); by default the height of getMinimumPartSize. */
        virtual int getMinimumPartHeight (int width) const
        {
            juce::ignoreUnused (width);
            return getMinimumPartSize().y;
        }
    };

    /** A band over one edge of a managed component, for an owner to add as its child where the
        component's own content would act on a press (a waveform would start a selection): it
        takes the presses there, and the manager, which hears the owner's descendants, moves the
        border. It follows the component and paints nothing. */
    class Grip : public juce::Component,
                 private juce::ComponentListener
    {
    public:
        Grip (juce::Component& edgeOwner, Zone edge);
        ~Grip() override;

    private:
        void componentMovedOrResized (juce::Component&, bool, bool) override { follow(); }
        void componentVisibilityChanged (juce::Component&) override { follow(); }
        void parentHierarchyChanged() override { follow(); }
        void follow();

        juce::Component& target;
        const Zone edge;
    };

    /** Listens to the mouse over the owner and all its descendants; the owner and the settings
        the layout is stored in outlive the manager. */
    VResizableBorderManager (juce::Component& owner, VSettings& settings);
    /** Writes the proportions to the settings (see restoreLayout). */
    ~VResizableBorderManager() override;

    /** Appends a component to a column with the proportion 0.5; null or repeated ones are ignored. */
    void addLeftComponent (juce::Component*);
    void addRightComponent (juce::Component*);

    /** Sets entry index, or appends when index is at or past the end; negative indexes do nothing. */
    void setLeftProportion (int index, float value);
    void setRightProportion (int index, float value);
    /** The first entry's height as a fraction of its parent's height; 0 when the stack is empty. */
    float getFirstLeftProportion() const;
    float getFirstRightProportion() const;
    float getLeftProportion (int index) const { return leftProportions[index]; }
    float getRightProportion (int index) const { return rightProportions[index]; }

    /** Replaces each proportion by its stored value when that is a finite number in 0..1, then
        calls the owner's resized(). */
    void restoreLayout();

    /** Moves every right-stack component's left edge to where the left column ends, as a drag of
        that edge to its current place would, and recomputes the proportions. */
    void layoutRightStack();

    /** The least size of a managed component: what it asks for as a Part, and at least
        minimumSize each way. */
    static juce::Point<int> getMinimumSize (const juce::Component&);
    /** The least height of a managed component at a width (as a Part asks, at least minimumSize). */
    static int getMinimumHeight (const juce::Component&, int width);
    /** The least size of the owner's area as the owner lays it out with that gap between
        neighbours: the columns side by side, each as wide as its widest shown part and as high as
        its shown parts one above another. */
    juce::Point<int> getMinimumLayoutSize (int gap) const;
    /** Where the owner lays out the column border (the left column's width) and a stack's first
        border (its first part's height) from the proportions: the proportion's share of the
        length, moved so that each side keeps its minimum where the length holds both (the first
        side's where it does not). Without a second side the first takes the whole length. A
        stack's heights are those its parts need at the column's width. */
    int getLeftColumnWidth (int ownerWidth, int gap) const;
    int getFirstHeight (bool inLeftStack, int ownerHeight, int gap, int columnWidth) const;
    /** The gap neighbours keep: the whole part of the owner's display scale when it is above 1. */
    int getGap() const;

    /** Whether the point (in the component's coordinates) lies in the band inside its edges. */
    bool isOnBorder (const juce::Component&, int x, int y) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Width of the column as a fraction of its parent's width. */
    float leftStackProportion = 0.5f;
    float rightStackProportion = 0.5f;
    /** Whether the resize cursor shows on the outer edges; these edges never move. */
    bool showsLeftOuterCursor = true;
    bool showsRightOuterCursor = true;
    bool showsFirstTopCursor = true;
    bool showsLastBottomCursor = true;

    static constexpr int minimumSize = 35;
    static constexpr int defaultBorderWidth = 5;

    /** The settings key of entry index of a column; name is the owner's component name. */
    static juce::String entryKey (const juce::String& name, bool leftStack, int index);

private:
    int zoneAt (const juce::Component&, juce::Point<int>) const;
    void updateZone (juce::Component&, const juce::MouseEvent&);
    void clearActive (const juce::MouseEvent&);
    void applyDrag (juce::Component&, juce::Rectangle<int> proposed, int dragZone);
    bool moveTopEdge (const juce::Array<juce::Component*>& stack, int index, juce::Rectangle<int>& b, int gap);
    bool moveBottomEdge (const juce::Array<juce::Component*>& stack, int index, juce::Rectangle<int>& b, int gap);
    bool moveColumnBorderFromRight (juce::Rectangle<int>& b, int gap);
    bool moveColumnBorderFromLeft (juce::Rectangle<int>& b, int gap);
    void updateProportions();
    int columnMinimumWidth (const juce::Array<juce::Component*>& stack) const;
    /** width < 0: each part at its present width. */
    int stackMinimumHeight (const juce::Array<juce::Component*>& stack, int from, int gap, int width) const;
    static bool hasShownNeighbour (const juce::Array<juce::Component*>& stack, int index, int edge);
    juce::Rectangle<int> innerBounds (const juce::Component&) const;

    juce::Component& owner;
    VSettings& settings;
    juce::Component* active = nullptr;
    juce::Array<juce::Component*> leftStack, rightStack;
    juce::Rectangle<int> boundsAtMouseDown;
    juce::BorderSize<int> borders { defaultBorderWidth };
    int zone = none;
    juce::Array<float> leftProportions, rightProportions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VResizableBorderManager)
};
