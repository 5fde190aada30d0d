// The Json library's log category.

#include "JsonGlobals.h"

DEFINE_LOG_CATEGORY(LogJson);
KX_REGISTER_LOG_CATEGORIES(LogJson);
