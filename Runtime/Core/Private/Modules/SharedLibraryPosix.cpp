#include "SharedLibrary.h"

#include "HAL/NativePath.h"

#include <dlfcn.h>
#include <link.h>

void* KxSharedLibrary::Open(const FString& Path, FString& OutError)
{
	// RTLD_NOW finds missing symbols here rather than at some later call;
	// RTLD_LOCAL keeps one module's symbols from satisfying another's.
	void* Handle = dlopen(FNativePath::Encode(Path).c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!Handle)
	{
		const char* Error = dlerror();
		OutError = FString(Error ? Error : "unknown dynamic loader error");
	}
	return Handle;
}

void* KxSharedLibrary::FindSymbol(void* Handle, const char* Name)
{
	if (!Handle)
	{
		return nullptr;
	}
	void* Symbol = dlsym(Handle, Name);
	if (!Symbol)
	{
		return nullptr;
	}
	// dlsym also searches the libraries this one depends on; a module's entry
	// points must be its own, not those of a library it links against.
	link_map* Library = nullptr;
	if (dlinfo(Handle, RTLD_DI_LINKMAP, &Library) != 0 || !Library)
	{
		return Symbol;
	}
	Dl_info Info;
	link_map* Owner = nullptr;
	if (dladdr1(Symbol, &Info, reinterpret_cast<void**>(&Owner), RTLD_DL_LINKMAP) == 0 || !Owner)
	{
		return Symbol;
	}
	return Owner == Library ? Symbol : nullptr;
}
