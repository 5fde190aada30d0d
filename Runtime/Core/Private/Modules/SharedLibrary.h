#pragma once

// The shared-library seam of the module manager: the only code that calls the
// dynamic loader. Libraries are never unloaded (see ModuleManager.cpp).

#include "Containers/String.h"

namespace KxSharedLibrary
{
	// Maps the library with every symbol bound now and kept local to it. Null
	// on failure, with the loader's reason in OutError.
	void* Open(const FString& Path, FString& OutError);
	// A symbol defined by the library itself (not by one it depends on); null
	// when absent.
	void* FindSymbol(void* Handle, const char* Name);
}
