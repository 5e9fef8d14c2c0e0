#pragma once

#include "ui/controls/VMLTextEditor.h"
#include "ui/controls/VNumberSlider.h"

/** The field border and row geometry of the dialogs' forms. */

namespace VDialogLayout
{
inline constexpr int fieldX = 85;
inline constexpr int fieldWidth = 214;
inline constexpr int rowTop = 13;
inline constexpr int rowHeight = 29;
inline constexpr int rowStep = 37;        // a row's height and the 8-pixel gap below it
inline constexpr int labelWidth = 80;

/** The single-line look of the dialogs' text fields: 3 pixels at the top, 6 at the sides. */
inline void makeSingleLineField (juce::TextEditor& field)
{
    field.setMultiLine (false);
    field.setBorder (juce::BorderSize<int> (3, 6, 0, 6));
}

/** Lays out a column of controls with their labels to the left, from rowTop down. */
inline void layoutRows (std::initializer_list<std::pair<juce::Component*, juce::Component*>> rows,
                        int x = fieldX, int width = fieldWidth)
{
    int y = rowTop;
    for (auto& [control, label] : rows)
    {
        control->setBounds (x, y, width, rowHeight);
        if (label != nullptr)
            label->setBounds (0, y, labelWidth, rowHeight);
        y += rowStep;
    }
}
} // namespace VDialogLayout
