#pragma once

#include "platform/ui/PropertyGrid.h"

#include "database/DbObjectId.h"

#include <cstdint>
#include <string>

// The property-grid row in which the properties pane shows an entity's
// component type: its button opens the type-code library in choose mode and
// keeps the chosen item's code and material for the owner, who hears of
// every choice.
class CrkPropertyTypeGridProperty : public platform::ui::PropertyGridProperty {
public:
    // `valueText` is the type's display name.
    CrkPropertyTypeGridProperty(const QString& name, const QString& valueText);

    std::wstring m_strTypeCode;  // "ID" of the last chosen type-code item
    std::wstring m_strMaterial;  // its "材质"
    DbObjectId m_entity;         // the entity whose type the row shows
    int32_t m_nMode = 0;         // set by the pane

    // As the texture item: ignores a value of another type, otherwise stores
    // it and tells the owner.
    void setValue(const QVariant& value) override;
    // Runs the type-code library in choose mode; after OK takes the chosen
    // item's code and material, and the program-wide counter grows and
    // becomes the value. Cancel changes nothing.
    void onClickButton(const QPoint& point) override;

    // The program-wide choice counter (0 until the first choice).
    static int32_t ChoiceCounter();
};
