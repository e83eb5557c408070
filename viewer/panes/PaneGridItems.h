#pragma once

// Property-grid items of the properties pane: a whole number kept within a
// range (a spin box's value) and a choice among fixed texts.

#include "platform/ui/PropertyGrid.h"

#include <string>
#include <vector>

// A whole number item; an edit outside the range takes the nearest end of
// it, as a spin box does; a text that is no number changes nothing.
class BoundedNumberGridProperty : public platform::ui::PropertyGridProperty {
public:
    BoundedNumberGridProperty(const QString& name, int value, int minimum, int maximum, const QString& description,
                              uintptr_t data);
    bool onUpdateValue(const QString& text) override;

private:
    int m_minimum;
    int m_maximum;
};

// A text item whose value is chosen, never typed: its button drops a list
// of the options (a pop-up menu); a choice other than the current value is
// stored and the owner told.
class ChoiceGridProperty : public platform::ui::PropertyGridProperty {
public:
    ChoiceGridProperty(const QString& name, const QString& value, std::vector<std::wstring> options,
                       const QString& description, uintptr_t data);
    const std::vector<std::wstring>& options() const { return m_options; }
    void onClickButton(const QPoint& point) override;

private:
    std::vector<std::wstring> m_options;
};
