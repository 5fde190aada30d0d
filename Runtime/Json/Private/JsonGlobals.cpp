// The Json library's log category.

#include "JsonGlobals.h"

DEFINE_LOG_CATEGORY(LogJson);
