#pragma once

// TSet lives beside TMap: both are slot tables.
#include "Containers/Map.h"
