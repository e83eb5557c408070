#include "AdminPagesFixture.h"
