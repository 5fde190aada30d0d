#pragma once

// FBrowserServer: serves the page and its JSON API on 127.0.0.1 only.
//
// Every request must name this server in its Host header (127.0.0.1:PORT or
// localhost:PORT), and its Origin, when it has one, must be this server too:
// a page elsewhere that rebinds its own name to the loopback address is
// refused. Every writing request carries the run's token, which only this
// server's own page can read. Failures are JSON bodies {"error": message}.
// The module is not made for concurrent calls, so API requests take turns.

#include "Containers/String.h"
#include "CoreTypes.h"

#include <memory>
#include <string>

class FPageFiles;
class FPluginCatalog;
class FProjectPluginEditor;

class FBrowserServer
{
public:
	// The header that carries the token in writing requests.
	static constexpr const char* TokenHeader = "X-Browser-Token";

	FBrowserServer(FProjectPluginEditor& Editor, const FPluginCatalog& Catalog, const FPageFiles& Page);
	~FBrowserServer();
	FBrowserServer(const FBrowserServer&) = delete;
	FBrowserServer& operator=(const FBrowserServer&) = delete;

	// Listens on 127.0.0.1:Port (0: a free port the system picks); false with a message.
	bool Bind(int32 Port, FString& OutError);
	int32 GetPort() const;
	// "http://127.0.0.1:PORT/".
	FString GetAddress() const;
	const std::string& GetToken() const;

	// Answers requests until Stop; call after a successful Bind.
	void Serve();
	// Makes Serve return (from any thread), once it has started.
	void Stop();

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};
