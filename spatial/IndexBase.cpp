/*
 * Stores the name by which an index is found; names are neither checked nor required to be unique.
 */
#include "spatial/IndexBase.h"

IndexBase::IndexBase() = default;

IndexBase::IndexBase(const IndexBase& other) = default;

IndexBase& IndexBase::operator=(const IndexBase& other) = default;

IndexBase::~IndexBase() = default;

void IndexBase::SetIndexName(const std::wstring& name) { mIndexName = name; }

std::wstring IndexBase::GetIndexName() const { return mIndexName; }
