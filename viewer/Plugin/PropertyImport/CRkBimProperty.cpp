/*
 * Defines the importers' virtual destructor out of line, in one place.
 */
#include "viewer/Plugin/PropertyImport/CRkBimProperty.h"

CRkBimProperty::~CRkBimProperty() = default;
