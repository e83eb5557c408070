#pragma once

// Down-casting database objects where a model read meets hundreds of
// thousands of them, nearly all of the very class asked for (an entity's
// layer record, its owner block record).

#include "runtime/HvRxClass.h"
#include "runtime/HvRxObject.h"

// The object as T when it is one (or derives from T), else null: the same
// answer as T::cast. The object's own class is compared with T first, one
// virtual call; only an object of another class is asked whether its class
// derives from T, which walks up the class records.
template <typename T>
T* hvdbCast(const HvRxObject* object) {
    if (!object) return nullptr;
    const HvRxClass* own = object->isA();
    if (own && own == T::desc()) return static_cast<T*>(const_cast<HvRxObject*>(object));
    return T::cast(object);
}
