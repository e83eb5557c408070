#pragma once

// The property import: component information documents read by a property
// importer applied to the entities their keys name.

#include "viewer/Plugin/PropertyImport/CRkBimProperty.h"

#include <string>
#include <vector>

// Frame message 1626 and the shell's property import command: a path that
// contains ".txt" or names a folder is read by the text importer, else one
// that contains ".db" by the package database importer; any other path does
// nothing. The entries are applied (ApplyImportedProperties). Answers 0.
int ImportEntityProperties(const std::wstring& path);

// For each entry whose key is a GUID the index knows: the root attributes
// Color ("r,g,b"), Shininess, Transparency, Smoothness and BH (the entity's
// "编号") are applied, and the document becomes the entity's "ExAttribute".
// The colour is set when any part is non-zero, the transparency when it is
// non-zero, the reflection (from Shininess) only when Smoothness is
// non-zero. A document that does not parse changes nothing.
void ApplyImportedProperties(const std::vector<PropertyXmlEntry>& entries);
