/*
 * Produces the local versions of the named table functions, with RESLOC as their result type.
 */
#include "cloud/localdb/LocalDbTables.h"

namespace LocalDb {

#define RKSN_FAMILY_RESULT RESLOC
#include "cloud/schema/RkSnFamilyDefinitions.inc"

}  // namespace LocalDb
