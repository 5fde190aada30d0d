#pragma once

#include "CoreTypes.h"

// The one layout this engine writes: tab indentation, line feeds, no final line feed.
template <typename CharType>
struct TPrettyJsonPrintPolicy
{
};
