/*
 * Serves the browser page and a small JSON API on the loopback address, through which plugins are
 * listed, explained and switched. Construction registers the routes; after that Bind must succeed
 * before Serve, which blocks until Stop is called from another thread. Every request passes Guard
 * first and then reaches the first matching route. Handlers that use the editor or the catalog
 * hold one mutex, because httplib runs requests on several threads. Edits answer with the
 * project's new state, so the page needs no second request.
 */
#include "BrowserServer.h"

#include "JsonBody.h"
#include "PageFiles.h"
#include "PluginCatalog.h"
#include "ProjectPluginEditor.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace
{
	const char* const JsonType = "application/json; charset=utf-8";
	// Requests are small: a plugin name and a flag.
	constexpr size_t MaxBodyBytes = 64 * 1024;

	// Sixteen random bytes become 32 hexadecimal characters, high half first: the byte 0xA7 is
	// written as "a7".
	std::string MakeToken()
	{
		unsigned char Bytes[16] = {};
		bool bRead = false;
		if (FILE* Random = std::fopen("/dev/urandom", "rb"))
		{
			bRead = std::fread(Bytes, 1, sizeof(Bytes), Random) == sizeof(Bytes);
			std::fclose(Random);
		}
		if (!bRead)
		{
			// Without the system's randomness there is no secret to hand out;
			// an empty token makes every writing request fail.
			return std::string();
		}
		static const char Digits[] = "0123456789abcdef";
		std::string Token;
		for (unsigned char Byte : Bytes)
		{
			Token += Digits[Byte >> 4];
			Token += Digits[Byte & 15];
		}
		return Token;
	}

	// Compares in time that does not depend on where the texts differ.
	bool SameToken(const std::string& Given, const std::string& Expected)
	{
		// The check for an empty expected token matters: a request without the header yields an
		// empty string, which would otherwise equal it.
		if (Expected.empty() || Given.size() != Expected.size())
		{
			return false;
		}
		unsigned char Difference = 0;
		for (size_t Index = 0; Index < Given.size(); ++Index)
		{
			// Equal bytes XOR to 0 and the OR keeps every bit once set, so a single differing byte
			// leaves Difference nonzero.
			Difference |= static_cast<unsigned char>(Given[Index] ^ Expected[Index]);
		}
		return Difference == 0;
	}

	FString FromUtf8(const std::string& Text)
	{
		return FString::FromUtf8(Text.data(), static_cast<int64>(Text.size()));
	}

	void SendJson(httplib::Response& Response, int Status, const std::string& Body)
	{
		Response.status = Status;
		Response.set_content(Body, JsonType);
	}

	void SendError(httplib::Response& Response, int Status, const FString& Message, const TCHAR* Flag = nullptr)
	{
		SendJson(Response, Status, MakeErrorBody(Message, Flag));
	}

	// Texts for failures that arrive without a body, such as those httplib raises itself before a
	// handler runs.
	const TCHAR* DefaultMessageFor(int Status)
	{
		switch (Status)
		{
		case 400:
			return TEXT("Bad request");
		case 404:
			return TEXT("No such page or API");
		case 405:
			return TEXT("Method not allowed");
		case 413:
			return TEXT("The request body is too large");
		case 414:
			return TEXT("The request address is too long");
		default:
			break;
		}
		return TEXT("The request failed");
	}
}

struct FBrowserServer::FImpl
{
	// The editor, catalog and page are held by reference, so they must outlive the server.
	FProjectPluginEditor& Editor;
	const FPluginCatalog& Catalog;
	const FPageFiles& Page;
	httplib::Server Server;
	// Made once per server object and unchanged afterwards; a page loaded from an earlier run has
	// to fetch the new one.
	std::string Token = MakeToken();
	// Stays 0 until Bind succeeds. Guard compares against it, so it has to be set before requests
	// are served.
	int32 Port = 0;
	// The module takes one call at a time.
	std::mutex ModuleMutex;
	// Lets Stop end its wait when Serve has already returned and the server will not be seen
	// running.
	std::atomic<bool> bServeEnded{false};

	FImpl(FProjectPluginEditor& InEditor, const FPluginCatalog& InCatalog, const FPageFiles& InPage)
		: Editor(InEditor), Catalog(InCatalog), Page(InPage)
	{
	}

	bool IsOwnHost(const std::string& HostHeader) const
	{
		const std::string PortText = std::to_string(Port);
		return HostHeader == "127.0.0.1:" + PortText || HostHeader == "localhost:" + PortText;
	}

	bool IsOwnOrigin(const std::string& Origin) const
	{
		const std::string PortText = std::to_string(Port);
		return Origin == "http://127.0.0.1:" + PortText || Origin == "http://localhost:" + PortText;
	}

	// Refuses what is not for this server, before any handler runs.
	httplib::Server::HandlerResponse Guard(const httplib::Request& Request, httplib::Response& Response)
	{
		const std::string Host = Request.get_header_value("Host");
		if (!IsOwnHost(Host))
		{
			SendError(Response, 403,
				FString::Printf(TEXT("Refused: the request's Host '%s' is not this server's address 127.0.0.1:%d"), *FromUtf8(Host), Port));
			return httplib::Server::HandlerResponse::Handled;
		}
		// Checked only when present, since browsers send no Origin with ordinary page loads.
		if (Request.has_header("Origin") && !IsOwnOrigin(Request.get_header_value("Origin")))
		{
			SendError(Response, 403,
				FString::Printf(TEXT("Refused: the request comes from the page of '%s', not from this server"),
					*FromUtf8(Request.get_header_value("Origin"))));
			return httplib::Server::HandlerResponse::Handled;
		}
		if (Request.method != "GET" && Request.method != "HEAD" && Request.method != "POST")
		{
			SendError(Response, 405, FString::Printf(TEXT("Method %s is not allowed"), *FromUtf8(Request.method)));
			return httplib::Server::HandlerResponse::Handled;
		}
		// Only POST needs the token, so a route that changes something must be registered as POST.
		if (Request.method == "POST" && !SameToken(Request.get_header_value(TokenHeader), Token))
		{
			SendError(Response, 403, FString(TEXT("Refused: a writing request needs this run's token (the page reads it from /api/session)")));
			return httplib::Server::HandlerResponse::Handled;
		}
		// Unhandled lets httplib go on to the routes; Handled above ends the request with the
		// error already written.
		return httplib::Server::HandlerResponse::Unhandled;
	}

	// "changed" is true only for Saved; an Unchanged result sends the same state with false.
	void WriteStateBody(httplib::Response& Response, int Status, const FProjectEditResult& Result)
	{
		FJsonBody Body;
		FPrettyJsonWriter& Writer = Body.Writer();
		Writer.BeginObject();
		Writer.WriteMember(TEXT("changed"), Result.Outcome == EProjectEditOutcome::Saved);
		Writer.WriteMember(TEXT("message"), Result.Message);
		Catalog.WriteProjectState(Writer);
		Writer.EndObject();
		SendJson(Response, Status, Body.Finish());
	}

	// Saved and Unchanged answer with the project's state; the rest with an error.
	void SendEditResult(httplib::Response& Response, const FProjectEditResult& Result)
	{
		switch (Result.Outcome)
		{
		case EProjectEditOutcome::Saved:
		case EProjectEditOutcome::Unchanged:
			WriteStateBody(Response, 200, Result);
			return;
		case EProjectEditOutcome::Conflict:
			// The flag sets this 409 apart from the one for Refused, which has the same status but
			// no flag.
			SendError(Response, 409, Result.Message, TEXT("conflict"));
			return;
		case EProjectEditOutcome::Refused:
			SendError(Response, 409, Result.Message);
			return;
		case EProjectEditOutcome::NotFound:
			SendError(Response, 404, Result.Message);
			return;
		case EProjectEditOutcome::Failed:
			break;
		}
		SendError(Response, 500, Result.Message);
	}

	// The body is checked before the lock is taken, so a malformed request does not hold up
	// others. The lock then covers both the edit and the reply, so the state sent is the one this
	// edit left.
	void HandleSwitch(const httplib::Request& Request, httplib::Response& Response)
	{
		TSharedPtr<FJsonObject> Object;
		FString Error;
		if (!ReadBodyObject(Request.body, Object, Error))
		{
			SendError(Response, 400, Error);
			return;
		}
		FString PluginName;
		// The type is tested first because TryGetStringField alone may convert a number into a
		// string.
		if (!Object->HasTypedField(TEXT("plugin"), EJson::String) || !Object->TryGetStringField(TEXT("plugin"), PluginName) || PluginName.IsEmpty())
		{
			SendError(Response, 400, FString(TEXT("The request needs \"plugin\": the plugin's name as a string")));
			return;
		}
		if (!Object->HasTypedField(TEXT("enabled"), EJson::Boolean))
		{
			SendError(Response, 400, FString(TEXT("The request needs \"enabled\": true or false")));
			return;
		}
		const bool bEnabled = Object->GetBoolField(TEXT("enabled"));
		std::lock_guard<std::mutex> Lock(ModuleMutex);
		SendEditResult(Response, Editor.SetPluginEnabled(PluginName, bEnabled));
	}

	// httplib tries routes in the order they were added, so the ".*" routes must stay last or they
	// would hide the API.
	void AddRoutes()
	{
		// A body over 65536 bytes is answered with 413, which the error handler below gives its
		// text.
		Server.set_payload_max_length(MaxBodyBytes);
		// "no-store" makes the browser ask again instead of reusing an old token or state. The
		// content policy limits the page to files from this server, which also rules out inline
		// scripts, and forbids framing it.
		Server.set_default_headers({
			{"Cache-Control", "no-store"},
			{"X-Content-Type-Options", "nosniff"},
			{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
		});
		Server.set_pre_routing_handler([this](const httplib::Request& Request, httplib::Response& Response) { return Guard(Request, Response); });
		// Any failure without a body of its own gets one, so every error is JSON with a message.
		Server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& Response) {
			// This handler also runs for errors the routes wrote themselves; the test keeps their
			// more exact message.
			if (Response.body.empty())
			{
				Response.set_content(MakeErrorBody(FString(DefaultMessageFor(Response.status))), JsonType);
			}
			return httplib::Server::HandlerResponse::Handled;
		}));
		Server.set_exception_handler([](const httplib::Request&, httplib::Response& Response, std::exception_ptr) {
			SendError(Response, 500, FString(TEXT("The request failed inside the server")));
		});

		// Hands the page the token along with the name of the header to send it in, plus the
		// starting state.
		Server.Get("/api/session", [this](const httplib::Request&, httplib::Response& Response) {
			std::lock_guard<std::mutex> Lock(ModuleMutex);
			FJsonBody Body;
			FPrettyJsonWriter& Writer = Body.Writer();
			Writer.BeginObject();
			Writer.WriteMember(TEXT("token"), FromUtf8(Token));
			Writer.WriteMember(TEXT("tokenHeader"), FromUtf8(TokenHeader));
			Catalog.WriteProjectState(Writer);
			Writer.EndObject();
			SendJson(Response, 200, Body.Finish());
		});
		Server.Get("/api/plugins", [this](const httplib::Request&, httplib::Response& Response) {
			std::lock_guard<std::mutex> Lock(ModuleMutex);
			SendJson(Response, 200, Catalog.WritePluginList());
		});
		Server.Get("/api/plugin", [this](const httplib::Request& Request, httplib::Response& Response) {
			const FString Name = FromUtf8(Request.get_param_value("name"));
			if (Name.IsEmpty())
			{
				SendError(Response, 400, FString(TEXT("Name the plugin: /api/plugin?name=NAME")));
				return;
			}
			std::lock_guard<std::mutex> Lock(ModuleMutex);
			std::string Body;
			if (!Catalog.WritePluginDetails(Name, Body))
			{
				SendError(Response, 404, FString::Printf(TEXT("No plugin named '%s' was discovered"), *Name));
				return;
			}
			SendJson(Response, 200, Body);
		});
		Server.Get("/api/graph", [this](const httplib::Request&, httplib::Response& Response) {
			std::lock_guard<std::mutex> Lock(ModuleMutex);
			SendJson(Response, 200, Catalog.WriteDependencyGraph());
		});
		// HandleSwitch takes ModuleMutex itself; locking it here as well would deadlock, as
		// std::mutex is not recursive.
		Server.Post("/api/switch", [this](const httplib::Request& Request, httplib::Response& Response) { HandleSwitch(Request, Response); });
		Server.Post("/api/undo", [this](const httplib::Request&, httplib::Response& Response) {
			std::lock_guard<std::mutex> Lock(ModuleMutex);
			SendEditResult(Response, Editor.Undo());
		});
		Server.Post("/api/reload", [this](const httplib::Request&, httplib::Response& Response) {
			std::lock_guard<std::mutex> Lock(ModuleMutex);
			SendEditResult(Response, Editor.ReloadFromDisk());
		});
		Server.Get(".*", [this](const httplib::Request& Request, httplib::Response& Response) {
			// rfind with position 0 tests only the start of the path. An unknown /api/ address
			// thus gets a 404 and is not looked up among the page files.
			const FPageFile* File = Request.path.rfind("/api/", 0) == 0 ? nullptr : Page.Find(Request.path);
			if (!File)
			{
				SendError(Response, 404, FString::Printf(TEXT("Nothing is served at %s"), *FromUtf8(Request.path)));
				return;
			}
			Response.set_content(File->Body, File->ContentType.c_str());
		});
		Server.Post(".*", [](const httplib::Request& Request, httplib::Response& Response) {
			SendError(Response, 404, FString::Printf(TEXT("No API at %s"), *FromUtf8(Request.path)));
		});
	}
};

FBrowserServer::FBrowserServer(FProjectPluginEditor& Editor, const FPluginCatalog& Catalog, const FPageFiles& Page)
	: Impl(std::make_unique<FImpl>(Editor, Catalog, Page))
{
	Impl->AddRoutes();
}

// Defined here because destroying the unique_ptr needs the complete FImpl.
FBrowserServer::~FBrowserServer() = default;

// Port 0 lets the system choose, and the chosen number is stored for Guard and GetAddress. On
// failure OutError is set and the stored port is not a usable one.
bool FBrowserServer::Bind(int32 Port, FString& OutError)
{
	if (Port == 0)
	{
		Impl->Port = Impl->Server.bind_to_any_port("127.0.0.1");
		if (Impl->Port > 0)
		{
			return true;
		}
	}
	else if (Impl->Server.bind_to_port("127.0.0.1", Port))
	{
		Impl->Port = Port;
		return true;
	}
	OutError = Port == 0 ? FString(TEXT("Could not listen on 127.0.0.1"))
						 : FString::Printf(TEXT("Could not listen on 127.0.0.1:%d (is the port in use?)"), Port);
	return false;
}

int32 FBrowserServer::GetPort() const
{
	return Impl->Port;
}

FString FBrowserServer::GetAddress() const
{
	return FString::Printf(TEXT("http://127.0.0.1:%d/"), Impl->Port);
}

const std::string& FBrowserServer::GetToken() const
{
	return Impl->Token;
}

// Blocks the calling thread until the server stops; the flag is set last so that a waiting Stop
// can move on.
void FBrowserServer::Serve()
{
	Impl->Server.listen_after_bind();
	Impl->bServeEnded = true;
}

// Call it from another thread than Serve, and only when Serve has been or will be called, since
// the wait ends on nothing else.
void FBrowserServer::Stop()
{
	// A stop before the accept loop runs would be lost: wait for it (or for its end).
	while (!Impl->Server.is_running() && !Impl->bServeEnded)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	Impl->Server.stop();
}
