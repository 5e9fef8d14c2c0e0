/*
 * Lets the user drag the borders between parts stacked in a left and a right column, and keeps the
 * resulting sizes as proportions. Parts are added first, then restoreLayout reads saved
 * proportions and has the owner lay itself out. Mouse moves choose the active part and its zone, a
 * press records its bounds, and drags turn pointer movement into wanted bounds. applyDrag then
 * corrects these for minimum sizes, moves the neighbours and refreshes the proportions, which the
 * destructor saves. The size queries offer the same proportions and minimums to a layout.
 */
#include "VResizableBorderManager.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

#include <cmath>

namespace
{
/** A stored or computed proportion is used only when it is a fraction. */
bool isUsableProportion (double value)
{
    return std::isfinite (value) && value >= 0.0 && value <= 1.0;
}

juce::MouseCursor cursorForZone (int zone)
{
    using Zone = VResizableBorderManager::Zone;
    // A corner zone has two bits set and matches no case, so it gets the normal cursor.
    switch (zone)
    {
        case Zone::left:
        case Zone::right:  return juce::MouseCursor::LeftRightResizeCursor;
        case Zone::top:
        case Zone::bottom: return juce::MouseCursor::UpDownResizeCursor;
        default:           return juce::MouseCursor::NormalCursor;
    }
}

/** Sets entry index, or appends when index is at or past the end; negative indexes do nothing. */
void setOrAppend (juce::Array<float>& proportions, int index, float value)
{
    if (index < 0)
        return;
    // With two entries, index 5 adds the third at index 2, so the list never has holes.
    if (index >= proportions.size())
        proportions.add (value);
    else
        proportions.set (index, value);
}

/** The one edge of a zone a drag moves: the first of top, bottom, left and right. */
int firstEdge (int zone)
{
    using Zone = VResizableBorderManager::Zone;
    for (auto edge : { Zone::top, Zone::bottom, Zone::left, Zone::right })
        if ((zone & edge) != 0)
            return edge;
    return Zone::none;
}

// Sets the cursor on the component that received the event, which may be a child nested inside a
// stacked part.
void setCursor (const juce::MouseEvent& e, const juce::MouseCursor& cursor)
{
    if (e.eventComponent != nullptr)
        e.eventComponent->setMouseCursor (cursor);
}

/** Right edge kept at r, x no further right than r. */
void endAt (juce::Component& c, int r)
{
    // A component starting at 300 with r at 200 moves to x 200 with width 0, so the width never
    // goes negative.
    const auto x = juce::jmin (c.getX(), r);
    c.setBounds (x, c.getY(), r - x, c.getHeight());
}

/** Left edge moved to x, right edge kept. */
void startAt (juce::Component& c, int x)
{
    c.setBounds (x, c.getY(), juce::jmax (0, c.getRight() - x), c.getHeight());
}
} // namespace

// A strip laid over one edge of the target. It stays registered as the target's listener until its
// destructor runs, so the target must outlive it.
VResizableBorderManager::Grip::Grip (juce::Component& edgeOwner, Zone edgeToCover)
    : target (edgeOwner), edge (edgeToCover)
{
    setInterceptsMouseClicks (true, false);
    target.addComponentListener (this);
}

VResizableBorderManager::Grip::~Grip()
{
    target.removeComponentListener (this);
}

void VResizableBorderManager::Grip::follow()
{
    auto* parent = getParentComponent();
    // Bounds are relative to the parent, so the target's can be used only while both have the same
    // one.
    if (parent == nullptr || target.getParentComponent() != parent)
        return;
    setVisible (target.isVisible());
    const auto b = target.getBounds();
    // For a target from y 100 to 300, the bottom grip covers the last defaultBorderWidth rows,
    // ending at 300.
    switch (edge)
    {
        case top:    setBounds (b.withHeight (defaultBorderWidth)); break;
        case bottom: setBounds (b.withTop (b.getBottom() - defaultBorderWidth)); break;
        case left:   setBounds (b.withWidth (defaultBorderWidth)); break;
        case right:  setBounds (b.withLeft (b.getRight() - defaultBorderWidth)); break;
        default:     break;
    }
}

VResizableBorderManager::VResizableBorderManager (juce::Component& ownerToWatch, VSettings& settingsToUse)
    : owner (ownerToWatch), settings (settingsToUse)
{
    // True asks for the events of nested children too, so event positions must be converted to a
    // part's own coordinates before use.
    owner.addMouseListener (this, true);
}

VResizableBorderManager::~VResizableBorderManager()
{
    // The owner destroys its mouse-listener list itself. Proportions that do not match the stacks
    // are not written; a value that is no fraction never reaches the settings.
    if (leftProportions.size() != leftStack.size() || rightProportions.size() != rightStack.size())
        return;
    // The name and the settings are still read here, so the owner and the settings must outlive
    // the manager.
    const auto name = owner.getName();
    auto store = [this] (const juce::String& key, float value)
    {
        if (isUsableProportion (value))
            settings.setValue (key, (double) value);
    };
    for (int i = 0; i < leftProportions.size(); ++i)
        store (entryKey (name, true, i), leftProportions[i]);
    for (int i = 0; i < rightProportions.size(); ++i)
        store (entryKey (name, false, i), rightProportions[i]);
    store (name + VSettingKeys::leftStackProportion, leftStackProportion);
    store (name + VSettingKeys::rightStackProportion, rightStackProportion);
}

// Builds the key for both saving and restoring, so the two agree. It holds the owner's name and
// the part's index: renaming the owner or adding parts in another order detaches stored values
// from their parts.
juce::String VResizableBorderManager::entryKey (const juce::String& name, bool leftStackEntry, int index)
{
    return name + (leftStackEntry ? VSettingKeys::leftEntryProportion : VSettingKeys::rightEntryProportion) + juce::String (index);
}

// Parts are added from top to bottom: the edge code takes the entry before a part as the one above
// it. Null and repeated parts are ignored.
void VResizableBorderManager::addLeftComponent (juce::Component* c)
{
    if (c == nullptr || leftStack.contains (c))
        return;
    leftStack.add (c);
    // Both arrays grow together, as entries are paired by index; 0.5 stands until a setter,
    // restoreLayout or a drag replaces it.
    leftProportions.add (0.5f);
}

void VResizableBorderManager::addRightComponent (juce::Component* c)
{
    if (c == nullptr || rightStack.contains (c))
        return;
    rightStack.add (c);
    rightProportions.add (0.5f);
}

// An index past the end adds a proportion without a part. The sizes then differ, and the
// destructor saves nothing for either column.
void VResizableBorderManager::setLeftProportion (int index, float value)
{
    setOrAppend (leftProportions, index, value);
}

void VResizableBorderManager::setRightProportion (int index, float value)
{
    setOrAppend (rightProportions, index, value);
}

float VResizableBorderManager::getFirstLeftProportion() const
{
    return leftProportions.isEmpty() ? 0.0f : leftProportions.getFirst();
}

float VResizableBorderManager::getFirstRightProportion() const
{
    return rightProportions.isEmpty() ? 0.0f : rightProportions.getFirst();
}

// Call this after the parts have been added, since it reads one key for each part already in the
// stacks.
void VResizableBorderManager::restoreLayout()
{
    const auto name = owner.getName();
    // The fallback of -1 is no usable proportion, so a key that was never stored leaves the
    // present value in place.
    auto stored = [this] (const juce::String& key) { return settings.getDoubleValue (key, -1.0); };
    for (int i = 0; i < leftStack.size(); ++i)
        if (const auto value = stored (entryKey (name, true, i)); isUsableProportion (value))
            setLeftProportion (i, (float) value);
    for (int i = 0; i < rightStack.size(); ++i)
        if (const auto value = stored (entryKey (name, false, i)); isUsableProportion (value))
            setRightProportion (i, (float) value);
    if (const auto value = stored (name + VSettingKeys::leftStackProportion); isUsableProportion (value))
        leftStackProportion = (float) value;
    if (const auto value = stored (name + VSettingKeys::rightStackProportion); isUsableProportion (value))
        rightStackProportion = (float) value;
    // Called directly because the proportions can change while the owner's size does not.
    owner.resized();
}

// Passes each right part's present bounds through applyDrag as if its left edge had been dragged.
// That enforces the column minimums, lines up both columns at the gap and refreshes the
// proportions; with an empty left stack nothing moves.
void VResizableBorderManager::layoutRightStack()
{
    for (auto* c : rightStack)
        applyDrag (*c, c->getBounds(), left);
    // Forgetting the active part also ends a drag in progress, as mouseDrag does nothing without
    // one.
    active = nullptr;
    zone = none;
}

juce::Point<int> VResizableBorderManager::getMinimumSize (const juce::Component& c)
{
    juce::Point<int> size (minimumSize, minimumSize);
    if (const auto* part = dynamic_cast<const Part*> (&c))
    {
        const auto asked = part->getMinimumPartSize();
        // Each axis takes the larger value, so a part can raise the general minimum but not lower
        // it.
        size = { juce::jmax (size.x, asked.x), juce::jmax (size.y, asked.y) };
    }
    return size;
}

// Unlike getMinimumSize, this lets a part's minimum height depend on the width it will be given.
int VResizableBorderManager::getMinimumHeight (const juce::Component& c, int width)
{
    if (const auto* part = dynamic_cast<const Part*> (&c))
        return juce::jmax ((int) minimumSize, part->getMinimumPartHeight (width));
    return minimumSize;
}

int VResizableBorderManager::getGap() const
{
    // On high-density displays neighbours keep a gap of the scale's whole part.
    const auto scale = getDisplayScale (owner);
    // A scale of 1.5 gives a gap of 1, a scale of 2 gives 2, and a scale of 1 gives none.
    return scale > 1.0f ? (int) scale : 0;
}

// The widest minimum among the visible parts, or 0 when none is visible, which callers read as a
// column that needs no room.
int VResizableBorderManager::columnMinimumWidth (const juce::Array<juce::Component*>& stack) const
{
    int width = 0;
    for (auto* c : stack)
        if (c->isVisible())
            width = juce::jmax (width, getMinimumSize (*c).x);
    return width;
}

// Adds up the minimum heights of the visible parts from the given index on. A negative width means
// the width is not known yet, so the fixed minimums are used.
int VResizableBorderManager::stackMinimumHeight (const juce::Array<juce::Component*>& stack, int from, int gap, int width) const
{
    int height = 0;
    bool first = true;
    for (int i = juce::jmax (0, from); i < stack.size(); ++i)
        if (stack[i]->isVisible())
        {
            // The gap is added before each visible part but the first: minimums of 100 and 80 with
            // a gap of 2 make 182, and a hidden part between them adds nothing.
            height += (width < 0 ? getMinimumSize (*stack[i]).y : getMinimumHeight (*stack[i], width)) + (first ? 0 : gap);
            first = false;
        }
    return height;
}

juce::Point<int> VResizableBorderManager::getMinimumLayoutSize (int gap) const
{
    const auto left = columnMinimumWidth (leftStack), right = columnMinimumWidth (rightStack);
    // The columns stand side by side, so widths add up while the taller column decides the height.
    // Minimum widths of 200 and 300 with a gap of 2 need 502.
    return { left + right + (left > 0 && right > 0 ? gap : 0),
             juce::jmax (stackMinimumHeight (leftStack, 0, gap, -1), stackMinimumHeight (rightStack, 0, gap, -1)) };
}

namespace
{
/** The first part's length: the proportion's share, moved so that both parts keep their minimums
    where the length holds them, the first part's minimum where it does not. */
int splitKeepingMinimums (int length, float proportion, int firstMinimum, int secondMinimum, int gap)
{
    const auto wanted = (int) ((float) length * proportion);
    // With length 1000, share 0.5, minimums 200 and 600 and gap 2, the wanted 500 is cut to 398.
    // With length 700 only 98 would remain, so the first part takes its 200 and the second falls
    // short.
    const auto kept = juce::jmax (firstMinimum, juce::jmin (wanted, length - gap - secondMinimum));
    // A length of 150 cuts that first minimum of 200 to 150, and a negative length gives 0.
    return juce::jlimit (0, juce::jmax (0, length), kept);
}
} // namespace

int VResizableBorderManager::getLeftColumnWidth (int ownerWidth, int gap) const
{
    // When no right part is visible the minimum is 0, and a left column that has any parts takes
    // the whole width.
    const auto right = columnMinimumWidth (rightStack);
    if (right == 0)
        return leftStack.isEmpty() ? 0 : ownerWidth;
    return splitKeepingMinimums (ownerWidth, leftStackProportion, columnMinimumWidth (leftStack), right, gap);
}

int VResizableBorderManager::getFirstHeight (bool inLeftStack, int ownerHeight, int gap, int columnWidth) const
{
    const auto& stack = inLeftStack ? leftStack : rightStack;
    if (stack.isEmpty())
        return 0;
    // Counts the parts below the first. If none of them is visible the first gets the full height;
    // otherwise they are treated as one block that must keep its summed minimum.
    const auto rest = stackMinimumHeight (stack, 1, gap, columnWidth);
    if (rest == 0)
        return ownerHeight;
    const auto proportion = inLeftStack ? getFirstLeftProportion() : getFirstRightProportion();
    return splitKeepingMinimums (ownerHeight, proportion, getMinimumHeight (*stack.getFirst(), columnWidth), rest, gap);
}

juce::Rectangle<int> VResizableBorderManager::innerBounds (const juce::Component& c) const
{
    return borders.subtractedFrom (c.getLocalBounds());
}

bool VResizableBorderManager::isOnBorder (const juce::Component& c, int x, int y) const
{
    return c.getLocalBounds().contains (x, y) && ! innerBounds (c).contains (x, y);
}

// Combines at most one horizontal and one vertical edge. In a part of 200 by 100 with borders of
// 4, the point (2, 50) is left, (2, 1) is left and top, and (197, 99) is right and bottom. Where
// the part is too small to keep opposite borders apart, left and top win.
int VResizableBorderManager::zoneAt (const juce::Component& c, juce::Point<int> p) const
{
    if (! isOnBorder (c, p.x, p.y))
        return none;
    int z = none;
    if (borders.getLeft() > 0 && p.x < borders.getLeft())
        z |= left;
    else if (borders.getRight() > 0 && p.x >= c.getWidth() - borders.getRight())
        z |= right;
    if (borders.getTop() > 0 && p.y < borders.getTop())
        z |= top;
    else if (borders.getBottom() > 0 && p.y >= c.getHeight() - borders.getBottom())
        z |= bottom;
    return z;
}

void VResizableBorderManager::updateZone (juce::Component& c, const juce::MouseEvent& e)
{
    const auto z = zoneAt (c, e.getEventRelativeTo (&c).getPosition());
    if (z == zone)
        return;
    // Recorded before the cursor checks, which may return early. A drag of an edge that shows no
    // cursor is refused later, by applyDrag and the edge methods.
    zone = z;

    // The outer edges never move; the switches only decide whether they show the cursor.
    const bool inLeft = leftStack.contains (&c);
    const auto& stack = inLeft ? leftStack : rightStack;
    if (inLeft || rightStack.contains (&c))
    {
        const bool outer = inLeft ? (z == left && ! showsLeftOuterCursor) : (z == right && ! showsRightOuterCursor);
        const bool firstTop = z == top && stack.getFirst() == &c && ! showsFirstTopCursor;
        const bool lastBottom = z == bottom && stack.getLast() == &c && ! showsLastBottomCursor;
        if (outer || firstTop || lastBottom || ! hasShownNeighbour (stack, stack.indexOf (&c), z))
            return;
    }
    setCursor (e, cursorForZone (z));
}

void VResizableBorderManager::clearActive (const juce::MouseEvent& e)
{
    active = nullptr;
    zone = none;
    setCursor (e, juce::MouseCursor::NormalCursor);
}

void VResizableBorderManager::mouseMove (const juce::MouseEvent& e)
{
    // Over the owner's own surface, such as a gap between parts, the active part and the cursor
    // stay as they are.
    if (e.eventComponent == &owner)
        return;
    // Searches the left column first, each from the top; the first part with the pointer on its
    // border becomes active. The event may come from any nested child, so the position is
    // converted for each part.
    for (const auto* stack : { &leftStack, &rightStack })
        for (auto* c : *stack)
        {
            const auto p = e.getEventRelativeTo (c).getPosition();
            if (isOnBorder (*c, p.x, p.y))
            {
                active = c;
                updateZone (*c, e);
                return;
            }
        }
    if (active != nullptr)
        clearActive (e);
}

void VResizableBorderManager::mouseDown (const juce::MouseEvent& e)
{
    if (active == nullptr)
        return;
    // The zone is worked out again at the press, so the drag uses the edge under the pointer at
    // that moment.
    updateZone (*active, e);
    // Each drag event starts again from these bounds, so corrections made for minimum sizes do not
    // add up during the drag.
    boundsAtMouseDown = active->getBounds();
}

void VResizableBorderManager::mouseDrag (const juce::MouseEvent& e)
{
    if (active == nullptr)
        return;
    // Both points are converted with the current geometry, so the difference is the pointer's
    // own movement even after the active component has moved.
    const auto relative = e.getEventRelativeTo (active);
    const auto delta = relative.position - relative.mouseDownPosition;
    const int dx = (int) std::nearbyint (delta.x);
    const int dy = (int) std::nearbyint (delta.y);

    // Only one edge moves, the first of top, bottom, left and right in the zone: a corner drag
    // would otherwise change the other size of the component alone, out of line with its column.
    const auto edge = firstEdge (zone);
    auto b = boundsAtMouseDown;
    if (edge == left)
    {
        // The right edge stays. From x 100 and width 300, a dx of -40 gives x 60 and width 340,
        // while a dx of 350 is held to 300 and gives x 400 and width 0.
        const auto x = b.getX() + juce::jmin (dx, b.getWidth());
        b = { x, b.getY(), juce::jmax (0, b.getWidth() - (x - b.getX())), b.getHeight() };
    }
    else if (edge == right)
    {
        b.setWidth (juce::jmax (0, b.getWidth() + dx));
    }
    else if (edge == top)
    {
        const auto y = b.getY() + juce::jmin (dy, b.getHeight());
        b = { b.getX(), y, b.getWidth(), juce::jmax (0, b.getHeight() - (y - b.getY())) };
    }
    else if (edge == bottom)
    {
        b.setHeight (juce::jmax (0, b.getHeight() + dy));
    }
    // These bounds are only a wish: applyDrag corrects them for the minimums and the gap before
    // any part moves.
    applyDrag (*active, b, zone);
}

void VResizableBorderManager::mouseUp (const juce::MouseEvent& e)
{
    // The release can come at a place the last drag event did not reach (pointer motion that
    // arrived while the program was busy is merged): the border ends where the pointer let go.
    if (active != nullptr && e.mouseWasDraggedSinceMouseDown())
        mouseDrag (e);
    // After a release the pointer must move over a border again before the next press can start a
    // drag.
    clearActive (e);
}

bool VResizableBorderManager::hasShownNeighbour (const juce::Array<juce::Component*>& stack, int i, int edge)
{
    // A hidden part (a spectrogram switched off) has no border with the part beside it.
    if (edge == top && i > 0)
        return stack[i - 1]->isVisible();
    if (edge == bottom && i >= 0 && i + 1 < stack.size())
        return stack[i + 1]->isVisible();
    // Side edges and the outer ends of a stack also answer true; the edge methods check for the
    // ends themselves.
    return true;
}

// Moves the border between part i and the one above it. The part above is resized here, while b is
// only corrected and left for applyDrag to set. False means nothing was moved.
bool VResizableBorderManager::moveTopEdge (const juce::Array<juce::Component*>& stack, int i, juce::Rectangle<int>& b, int gap)
{
    if (i <= 0 || ! hasShownNeighbour (stack, i, top))
        return false;
    const auto own = getMinimumSize (*stack[i]).y;
    // A part dragged below its own minimum gets its top moved back up: with its bottom at 400 and
    // a minimum of 100, a top at 350 returns to 300.
    if (b.getHeight() < own)
        b = b.withTop (b.getBottom() - own);
    auto& previous = *stack[i - 1];
    // The part above keeps its minimum beside the gap.
    const auto room = getMinimumSize (previous).y + gap;
    auto f = b.getY() - previous.getY();
    // With the part above starting at 0, a minimum of 100 and a gap of 2, a top dragged to 60 is
    // put at 102, and the part above keeps 100.
    if (f < room)
    {
        b.setY (previous.getY() + room);
        const auto below = i + 1 < stack.size() ? stack[i + 1]->getY() : owner.getHeight();
        b.setHeight (below - b.getY());
        f = room;
    }
    previous.setBounds (previous.getX(), previous.getY(), previous.getWidth(), f - gap);
    return true;
}

// The counterpart for the border below part i: the next part keeps its bottom edge and gives up or
// gains height at its top.
bool VResizableBorderManager::moveBottomEdge (const juce::Array<juce::Component*>& stack, int i, juce::Rectangle<int>& b, int gap)
{
    if (i < 0 || i == stack.size() - 1 || ! hasShownNeighbour (stack, i, bottom))
        return false;
    b.setHeight (juce::jmax (b.getHeight(), getMinimumSize (*stack[i]).y));
    auto& next = *stack[i + 1];
    const auto room = getMinimumSize (next).y + gap;
    auto f = next.getBottom() - b.getBottom();
    // With the next part ending at 600, a minimum of 100 and a gap of 2, a bottom dragged to 550
    // is put at 498; the next part then runs from 500 to 600.
    if (f < room)
    {
        const auto t = next.getBottom() - room;
        // Moves the top up as well if it lies below the new bottom, so the height cannot become
        // negative.
        b.setY (juce::jmin (b.getY(), t));
        b.setHeight (t - b.getY());
        f = room;
    }
    next.setBounds (next.getX(), next.getBottom() - f + gap, next.getWidth(), juce::jmax (0, f - gap));
    return true;
}

// Moves the border between the columns for a dragged left edge of a right part. Without a left
// column there is no such border, and nothing changes.
bool VResizableBorderManager::moveColumnBorderFromRight (juce::Rectangle<int>& b, int gap)
{
    if (leftStack.isEmpty())
        return false;
    const auto own = juce::jmax ((int) minimumSize, columnMinimumWidth (rightStack));
    // Too narrow a right column grows to the left, its right edge staying in place.
    if (b.getWidth() < own)
        b = b.withLeft (b.getRight() - own);
    const auto leftStart = leftStack.getFirst()->getX();
    const auto room = juce::jmax ((int) minimumSize, columnMinimumWidth (leftStack)) + gap;
    // With the left column starting at 0, a minimum of 200 and a gap of 2, a border dragged to 150
    // is put at 202.
    if (b.getX() - leftStart < room)
    {
        b.setX (leftStart + room);
        b.setWidth (owner.getWidth() - b.getX());
    }
    // All parts of both columns follow, hidden ones included, so each column keeps one straight
    // edge.
    for (auto* r : rightStack)
        startAt (*r, b.getX());
    for (auto* l : leftStack)
        endAt (*l, b.getX() - gap);
    return true;
}

// The same border moved by the right edge of a left part, with the left column's minimum applied
// first and the right column's after it, so the right one prevails when both do not fit.
bool VResizableBorderManager::moveColumnBorderFromLeft (juce::Rectangle<int>& b, int gap)
{
    if (rightStack.isEmpty())
        return false;
    b.setWidth (juce::jmax (b.getWidth(), juce::jmax ((int) minimumSize, columnMinimumWidth (leftStack))));
    const auto rightEnd = rightStack.getFirst()->getRight();
    const auto room = juce::jmax ((int) minimumSize, columnMinimumWidth (rightStack)) + gap;
    // With the right column ending at 1000, a minimum of 300 and a gap of 2, an edge dragged to
    // 800 is put at 698, and the right column starts at 700.
    if (rightEnd - b.getRight() < room)
    {
        const auto t = rightEnd - room;
        b.setX (juce::jmin (b.getX(), t));
        b.setWidth (t - b.getX());
    }
    for (auto* l : leftStack)
        endAt (*l, b.getRight());
    for (auto* r : rightStack)
        startAt (*r, b.getRight() + gap);
    return true;
}

// Takes the wanted bounds by value, lets one edge method correct them and move the neighbours,
// then sets them on the part itself. A component in neither stack is ignored.
void VResizableBorderManager::applyDrag (juce::Component& c, juce::Rectangle<int> b, int dragZone)
{
    const bool inLeft = leftStack.contains (&c);
    const bool inRight = rightStack.contains (&c);
    if (! inLeft && ! inRight)
        return;
    const auto& stack = inLeft ? leftStack : rightStack;
    const auto index = stack.indexOf (&c);

    const int gap = getGap();

    bool changed = false;
    switch (firstEdge (dragZone))
    {
        case top:    changed = moveTopEdge (stack, index, b, gap); break;
        case bottom: changed = moveBottomEdge (stack, index, b, gap); break;
        // The outer edges are refused here: the left edge moves the column border only for a right
        // part, and the right edge only for a left part.
        case left:   changed = ! inLeft && moveColumnBorderFromRight (b, gap); break;
        case right:  changed = ! inRight && moveColumnBorderFromLeft (b, gap); break;
        default:     break;
    }
    if (! changed)
        return;

    // A component with a positioner gets its bounds through it, so that the positioner's own idea
    // of the place follows the drag.
    if (auto* positioner = c.getPositioner())
        positioner->applyNewBounds (b);
    else
        c.setBounds (b);
    // Must come last, as the proportions are read from the bounds that the parts have now.
    updateProportions();
}

void VResizableBorderManager::updateProportions()
{
    // A parent without a size leaves the proportion as it was: dividing by it would store inf or NaN.
    auto heightShare = [] (const juce::Component& c, float& proportion)
    {
        const auto parentHeight = c.getParentHeight();
        if (parentHeight > 0)
            proportion = (float) c.getHeight() / (float) parentHeight;
    };
    auto widthShare = [] (const juce::Component& c, float& proportion)
    {
        const auto parentWidth = c.getParentWidth();
        if (parentWidth > 0)
            proportion = (float) c.getWidth() / (float) parentWidth;
    };

    // Both sizes limit the loop, because the setters can leave more proportions than parts.
    for (int i = 0; i < leftStack.size() && i < leftProportions.size(); ++i)
        heightShare (*leftStack[i], leftProportions.getReference (i));
    for (int i = 0; i < rightStack.size() && i < rightProportions.size(); ++i)
        heightShare (*rightStack[i], rightProportions.getReference (i));

    // With one column there is no border to measure: the column in use counts as 1, an empty one
    // as 0.
    if (leftStack.isEmpty() || rightStack.isEmpty())
    {
        leftStackProportion = leftStack.isEmpty() ? 0.0f : 1.0f;
        rightStackProportion = rightStack.isEmpty() ? 0.0f : 1.0f;
        return;
    }
    // The first part speaks for its column, whose parts are all given the same side edge when the
    // border moves.
    widthShare (*leftStack.getFirst(), leftStackProportion);
    widthShare (*rightStack.getFirst(), rightStackProportion);
}
