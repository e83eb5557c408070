/*
 * Defines the shared g_cadPlatOption; its values are the in-class defaults.
 */
#include "drawing/view/CRKCADPlatOption.h"

namespace drawing {

CRKCADPlatOption g_cadPlatOption;

}  // namespace drawing
