#pragma once

#include "platform/ui/PropertyGrid.h"

#include "database/DbObjectId.h"

#include <cstdint>
#include <string>

// The property-grid item through which a user gives an entity (or a type
// code) a material of the material library: it shows the material's
// texture picture in place of its value text; its button opens the library
// in choose mode, puts the chosen picture on the item's entity and tells the
// owner, which reads the material's identifier with GetStoredText.
class CrkPropertyTextureGridProperty : public platform::ui::PropertyGridProperty {
public:
    CrkPropertyTextureGridProperty(const QString& name, const QString& valueText, const QString& description);

    // The entity the chosen picture is put on (null: none).
    DbObjectId m_entity;

    // Shows the picture of the library material `materialId` (none for an
    // empty identifier or one the library does not hold). The stored
    // material identifier stays as it is.
    void ChooseFromLibrary(const std::wstring& materialId);
    // The identifier of the material last chosen through the button.
    std::wstring GetStoredText() const { return m_strMaterialId; }
    const std::wstring& pictureName() const { return m_strPictureName; }

    // Ignores a value of another type than the current one; otherwise ends
    // an edit, stores the value, redraws and tells the owner.
    void setValue(const QVariant& value) override;
    bool onDrawValue(QPainter& painter, const QRect& rect) const override;
    // Runs the material library in choose mode; after OK with a material the
    // identifier and picture are taken, the program-wide choice counter
    // grows and becomes the value (so the owner always hears of a choice),
    // and the picture is put on the entity (nothing for a picture name that
    // is no bare file name).
    void onClickButton(const QPoint& point) override;

    // The program-wide choice counter (0 until the first choice).
    static int32_t ChoiceCounter();

private:
    std::wstring m_strMaterialId;
    std::wstring m_strPictureName;
};
