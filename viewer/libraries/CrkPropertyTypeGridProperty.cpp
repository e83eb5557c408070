/*
 * Opens the type-code dialog from a property row, copies the chosen entry's code and material into
 * the row, and reports the choice by setting a counter shared by all rows of this class as the
 * value.
 */
#include "viewer/libraries/CrkPropertyTypeGridProperty.h"

#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/LibraryJsonFile.h"

#include "platform/os/Prompt.h"

namespace {

int32_t& typeChoiceCounter() {
    static int32_t counter = 0;
    return counter;
}

}  // namespace

CrkPropertyTypeGridProperty::CrkPropertyTypeGridProperty(const QString& name, const QString& valueText)
    : PropertyGridProperty(name, valueText, {}, 0, true) {}

int32_t CrkPropertyTypeGridProperty::ChoiceCounter() { return typeChoiceCounter(); }

void CrkPropertyTypeGridProperty::setValue(const QVariant& value) {
    setValueNotifying(value);
}

void CrkPropertyTypeGridProperty::onClickButton(const QPoint& /*point*/) {
    CrkBimTypeDLG dialog(true, grid());
    if (dialog.doModal() != platform::IDOK) return;
    const Json::Value& chosen = dialog.GetChosenEntry();
    // Filled before setValue, so that the owner finds the new code and material when it hears of
    // the choice.
    m_strTypeCode = LibraryText(chosen, kLibraryIdMember);
    m_strMaterial = LibraryText(chosen, LibraryMaterialMember());
    setValue(QString::number(++typeChoiceCounter()));
}
