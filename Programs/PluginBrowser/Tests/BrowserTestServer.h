#pragma once

// The plugin browser's server running in the test's own process on a fresh
// copy of the staged sample, with an HTTP client on the loopback address.

#include "BrowserOptions.h"
#include "BrowserServer.h"
#include "JsonBody.h"
#include "ModuleStartup.h"
#include "PageFiles.h"
#include "PluginCatalog.h"
#include "ProjectPluginEditor.h"

#include "Misc/CommandLine.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace BrowserTests
{
	inline std::string ReadBytes(const std::string& Path)
	{
		std::ifstream Stream(Path, std::ios::binary);
		std::ostringstream Contents;
		Contents << Stream.rdbuf();
		return Contents.str();
	}

	inline void WriteBytes(const std::string& Path, const std::string& Bytes)
	{
		std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
		Stream << Bytes;
	}

	// A response body as a JSON object; null when it is not one.
	inline TSharedPtr<FJsonObject> ParseBody(const std::string& Body)
	{
		TSharedPtr<FJsonObject> Object;
		FString Error;
		return ReadBodyObject(Body, Object, Error) ? Object : nullptr;
	}

	inline std::string Utf8(const FString& Text)
	{
		return Text.ToUtf8();
	}

	class FBrowserFixture : public ::testing::Test
	{
	protected:
		// With true the module loads plugin and game modules phase by phase, as "-loadmodules" asks.
		virtual bool ShouldLoadModules() const { return false; }
		// The program's command line (the host's plugin options among it).
		virtual const TCHAR* CommandLine() const { return TEXT("-unattended"); }
		// Changes to the copy of the sample before the module starts on it.
		virtual void PrepareSample() {}

		void SetUp() override
		{
			const std::filesystem::path Base = std::filesystem::path(KX_TEST_BINARY_DIR) / "Testing" / "PluginBrowserTests";
			std::filesystem::create_directories(Base);
			std::string Pattern = (Base / "XXXXXX").string();
			ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
			Root = Pattern;
			std::filesystem::copy(std::filesystem::path(KX_TEST_BINARY_DIR) / "Samples" / "SampleGame", Root / "SampleGame",
				std::filesystem::copy_options::recursive);
			ProjectFile = (Root / "SampleGame" / "SampleGame.kproject").string();
			OriginalBytes = ReadBytes(ProjectFile);

			PrepareSample();
			FCommandLine::Set(CommandLine());
			FBrowserOptions Options;
			Options.ProjectFile = FString::FromUtf8(ProjectFile.data(), static_cast<int64>(ProjectFile.size()));
			const std::string EngineDir = std::string(KX_TEST_BINARY_DIR) + "/Engine/";
			Options.EngineDir = FString::FromUtf8(EngineDir.data(), static_cast<int64>(EngineDir.size()));
			Options.bUnattended = true;
			Options.bLoadModules = ShouldLoadModules();
			FString Error;
			ASSERT_TRUE(StartProjectsModule(Options, Error)) << Utf8(Error);
			const std::string PageDir = std::string(KX_TEST_BINARY_DIR) + "/Binaries/PluginBrowserPage/";
			ASSERT_TRUE(Page.Load(FString::FromUtf8(PageDir.data(), static_cast<int64>(PageDir.size())), Error)) << Utf8(Error);

			Editor = std::make_unique<FProjectPluginEditor>();
			Catalog = std::make_unique<FPluginCatalog>(*Editor);
			Server = std::make_unique<FBrowserServer>(*Editor, *Catalog, Page);
			ASSERT_TRUE(Server->Bind(0, Error)) << Utf8(Error);
			Port = Server->GetPort();
			ServeThread = std::thread([this] { Server->Serve(); });
			Client = std::make_unique<httplib::Client>("127.0.0.1", Port);
		}

		void TearDown() override
		{
			Client.reset();
			if (ServeThread.joinable())
			{
				Server->Stop();
				ServeThread.join();
			}
			std::error_code Error;
			std::filesystem::remove_all(Root, Error);
		}

		httplib::Headers TokenHeaders() const { return {{FBrowserServer::TokenHeader, Server->GetToken()}}; }

		httplib::Result PostJson(const std::string& Path, const std::string& Body, const httplib::Headers& Headers)
		{
			return Client->Post(Path.c_str(), Headers, Body, "application/json");
		}

		httplib::Result Switch(const std::string& Plugin, bool bEnabled)
		{
			return PostJson("/api/switch", "{\"plugin\": \"" + Plugin + "\", \"enabled\": " + (bEnabled ? "true" : "false") + "}",
				TokenHeaders());
		}

		// The response's JSON body, failing the test when there is none.
		TSharedPtr<FJsonObject> Json(const httplib::Result& Result)
		{
			if (!Result)
			{
				ADD_FAILURE() << "no response";
				return nullptr;
			}
			TSharedPtr<FJsonObject> Object = ParseBody(Result->body);
			EXPECT_TRUE(Object) << "not a JSON object: " << Result->body;
			EXPECT_NE(Result->get_header_value("Content-Type").find("application/json"), std::string::npos);
			return Object;
		}

		// The summary of one plugin in the list, its row made an object by the column names.
		TSharedPtr<FJsonObject> ListedPlugin(const char* Name)
		{
			const TSharedPtr<FJsonObject> List = Json(Client->Get("/api/plugins"));
			if (!List)
			{
				return nullptr;
			}
			const TArray<TSharedPtr<FJsonValue>>& Columns = List->GetArrayField(TEXT("columns"));
			for (const TSharedPtr<FJsonValue>& Row : List->GetArrayField(TEXT("plugins")))
			{
				const TArray<TSharedPtr<FJsonValue>>& Cells = Row->AsArray();
				if (Cells.Num() != Columns.Num() || Cells.IsEmpty() || Cells[0]->AsString() != FString(Name))
				{
					continue;
				}
				const TSharedPtr<FJsonObject> Plugin = MakeShared<FJsonObject>();
				for (int32 Index = 0; Index < Columns.Num(); ++Index)
				{
					Plugin->SetField(Columns[Index]->AsString(), Cells[Index]);
				}
				return Plugin;
			}
			return nullptr;
		}

		std::filesystem::path Root;
		std::string ProjectFile;
		std::string OriginalBytes;
		FPageFiles Page;
		std::unique_ptr<FProjectPluginEditor> Editor;
		std::unique_ptr<FPluginCatalog> Catalog;
		std::unique_ptr<FBrowserServer> Server;
		std::thread ServeThread;
		std::unique_ptr<httplib::Client> Client;
		int32 Port = 0;
	};
}
