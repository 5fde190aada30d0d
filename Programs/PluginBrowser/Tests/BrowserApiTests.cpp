/*
 * Drives the browser's HTTP interface from outside, as the page would, against a sample project,
 * and checks the JSON answers, the status codes and the bytes of the project file. The fixture
 * supplies the client, the running server, the sample's root folder and the project file's
 * original bytes. Tests that write compare the file with those original bytes, so even a change of
 * formatting would show. Two derived fixtures vary the setup, one by loading modules and one by
 * adding a command line and a rival plugin version.
 */
#include "BrowserTestServer.h"

#include "Interfaces/IProjectManager.h"
#include "Names/Name.h"

#include <algorithm>
#include <vector>

using namespace BrowserTests;

namespace
{
	// Matches both ends in the given direction: an edge runs from the plugin that needs to the
	// plugin that is needed, so swapping the arguments asks a different question.
	bool HasEdge(const FJsonObject& Graph, const char* From, const char* To)
	{
		for (const TSharedPtr<FJsonValue>& Edge : Graph.GetArrayField(TEXT("edges")))
		{
			if (Edge->AsObject()->GetStringField(TEXT("from")) == FString(From) && Edge->AsObject()->GetStringField(TEXT("to")) == FString(To))
			{
				return true;
			}
		}
		return false;
	}

	// Names are converted to UTF-8 strings so that the tests can search them with std::find and
	// plain literals.
	std::vector<std::string> NodeNames(const FJsonObject& Graph)
	{
		std::vector<std::string> Names;
		for (const TSharedPtr<FJsonValue>& Node : Graph.GetArrayField(TEXT("nodes")))
		{
			Names.push_back(Node->AsObject()->GetStringField(TEXT("name")).ToUtf8());
		}
		return Names;
	}
}

using PluginBrowserApi = FBrowserFixture;

TEST_F(PluginBrowserApi, ListsEveryDiscoveredPluginWithWhereItWasFoundAndTheProjectsSetting)
{
	const TSharedPtr<FJsonObject> List = Json(Client->Get("/api/plugins"));
	ASSERT_TRUE(List);
	// The sample may gain plugins; these five are always there.
	EXPECT_GE(List->GetArrayField(TEXT("plugins")).Num(), 5);
	// Nothing has been switched yet, so the project file still equals the one the server started
	// with.
	EXPECT_FALSE(List->GetBoolField(TEXT("restartRequired")));

	struct FExpected
	{
		const char* Name;
		const char* FriendlyName;
		const char* Location;
		const char* State;
		// The project's setting, which can differ from State, the plugin's condition in the
		// running process.
		bool bProjectEnabled;
		// Whether the project file names the plugin at all; false means that the setting comes
		// from the plugin's default.
		bool bReferenced;
	};
	// The rows cover the combinations that are easy to mix up. OnlineCore is on without being
	// referenced, LevelTools is referenced but switched off, and SpectatorHud is on in the project
	// yet off in this process.
	const FExpected Cases[] = {
		{"ArenaRules", "Arena Rules", "Project", "enabled", true, true},
		{"OnlineCore", "Online Core", "Engine", "enabled", true, false},
		{"SoundBank", "Sound Bank", "Engine", "enabled", true, true},
		{"LevelTools", "Level Tools", "Engine", "disabled", false, true},
		// The project enables it, but its reference denies the server target.
		{"SpectatorHud", "Spectator HUD", "Project", "disabled", true, true},
	};
	for (const FExpected& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The list sends each plugin as a row of values under shared column names; ListedPlugin
		// gives back one plugin as an object, so fields can be read by name here.
		const TSharedPtr<FJsonObject> Plugin = ListedPlugin(Case.Name);
		ASSERT_TRUE(Plugin);
		EXPECT_EQ(Utf8(Plugin->GetStringField(TEXT("friendlyName"))), Case.FriendlyName);
		EXPECT_EQ(Utf8(Plugin->GetStringField(TEXT("location"))), Case.Location);
		EXPECT_EQ(Utf8(Plugin->GetStringField(TEXT("state"))), Case.State);
		EXPECT_EQ(Plugin->GetBoolField(TEXT("projectEnabled")), Case.bProjectEnabled);
		EXPECT_EQ(Plugin->GetBoolField(TEXT("referenced")), Case.bReferenced);
	}
	std::vector<std::string> Categories;
	for (const TSharedPtr<FJsonValue>& Category : List->GetArrayField(TEXT("categories")))
	{
		Categories.push_back(Category->AsString().ToUtf8());
	}
	// Only the presence of these five is required, so further sample plugins may bring further
	// categories.
	for (const char* Category : {"Audio", "Editor", "Gameplay", "Online", "UI"})
	{
		EXPECT_NE(std::find(Categories.begin(), Categories.end(), Category), Categories.end()) << Category;
	}
	// The order is checked on UTF-8 strings, so it is a plain byte order, with capitals before
	// small letters.
	EXPECT_TRUE(std::is_sorted(Categories.begin(), Categories.end()));
}

TEST_F(PluginBrowserApi, DetailsGiveModulesReferencesLocalizationTargetsVersionsAndTheFilesMembers)
{
	// The query is in lower case and the answer carries the plugin's own spelling, which shows
	// that the lookup ignores case.
	const TSharedPtr<FJsonObject> Details = Json(Client->Get("/api/plugin?name=arenarules"));
	ASSERT_TRUE(Details);
	EXPECT_EQ(Utf8(Details->GetStringField(TEXT("name"))), "ArenaRules");

	const TArray<TSharedPtr<FJsonValue>>& Modules = Details->GetArrayField(TEXT("modules"));
	// The exact count is asserted before indexing, because an index past the end would stop the
	// whole run instead of failing this test.
	ASSERT_EQ(Modules.Num(), 2);
	EXPECT_EQ(Utf8(Modules[0]->AsObject()->GetStringField(TEXT("hostType"))), "Runtime");
	EXPECT_EQ(Utf8(Modules[0]->AsObject()->GetStringField(TEXT("loadingPhase"))), "PreDefault");
	EXPECT_TRUE(Modules[0]->AsObject()->GetBoolField(TEXT("forThisTarget")));
	// Browsing loads no module unless asked to.
	EXPECT_FALSE(Modules[0]->AsObject()->GetBoolField(TEXT("loaded")));
	// The second module is an editor module, and the process under test runs as a server target,
	// so the module is listed but marked as not for this target.
	EXPECT_EQ(Utf8(Modules[1]->AsObject()->GetStringField(TEXT("hostType"))), "Editor");
	EXPECT_FALSE(Modules[1]->AsObject()->GetBoolField(TEXT("forThisTarget")));

	const TArray<TSharedPtr<FJsonValue>>& References = Details->GetArrayField(TEXT("references"));
	ASSERT_EQ(References.Num(), 1);
	EXPECT_EQ(Utf8(References[0]->AsObject()->GetStringField(TEXT("name"))), "OnlineCore");
	EXPECT_TRUE(References[0]->AsObject()->GetBoolField(TEXT("found")));
	EXPECT_TRUE(References[0]->AsObject()->GetBoolField(TEXT("targetEnabled")));

	const TArray<TSharedPtr<FJsonValue>>& Targets = Details->GetArrayField(TEXT("localizationTargets"));
	ASSERT_EQ(Targets.Num(), 1);
	EXPECT_EQ(Utf8(Targets[0]->AsObject()->GetStringField(TEXT("loadingPolicy"))), "Always");

	const TArray<TSharedPtr<FJsonValue>>& Versions = Details->GetArrayField(TEXT("versions"));
	ASSERT_GE(Versions.Num(), 1);
	// The sample may hold one version or several; what matters here is that one of them is marked
	// as chosen. The rival versions test further down checks that it is exactly one.
	EXPECT_TRUE(Versions.ContainsByPredicate([](const TSharedPtr<FJsonValue>& Version) { return Version->AsObject()->GetBoolField(TEXT("chosen")); }));

	// The file's own members, unknown ones included.
	const TSharedPtr<FJsonObject>& Descriptor = Details->GetObjectField(TEXT("descriptor"));
	ASSERT_TRUE(Descriptor);
	EXPECT_EQ(Utf8(Descriptor->GetObjectField(TEXT("StudioNotes"))->GetStringField(TEXT("Owner"))), "gameplay team");
}

TEST_F(PluginBrowserApi, DetailsGiveTheValidatorsFindingsWithLineAndColumn)
{
	const std::string Descriptor = (Root / "SampleGame" / "Plugins" / "SpectatorHud" / "SpectatorHud.kplugin").string();
	const TSharedPtr<FJsonObject> Clean = Json(Client->Get("/api/plugin?name=SpectatorHud"));
	ASSERT_TRUE(Clean);
	// The count before the edit is the baseline, so findings that the sample already gives don't
	// disturb the comparison below.
	const int32 CleanCount = Clean->GetArrayField(TEXT("findings")).Num();

	// A member of the wrong kind, which the loader reads as nothing, on line 2.
	std::string Text = ReadBytes(Descriptor);
	const size_t Brace = Text.find('{');
	ASSERT_NE(Brace, std::string::npos);
	Text.insert(Brace + 1, "\n\t\"CanContainContent\": \"perhaps\",");
	WriteBytes(Descriptor, Text);

	// The same running server is asked again with no reload in between, so the findings have to
	// come from the descriptor file as it is at the time of the request.
	const TSharedPtr<FJsonObject> Details = Json(Client->Get("/api/plugin?name=SpectatorHud"));
	ASSERT_TRUE(Details);
	const TArray<TSharedPtr<FJsonValue>>& Findings = Details->GetArrayField(TEXT("findings"));
	// One wrong member must give exactly one more finding, so an error reported twice would fail
	// here.
	EXPECT_EQ(Findings.Num(), CleanCount + 1);
	// The finding is looked up by its JSON pointer, not by position, because the order among other
	// findings isn't fixed here. The result is null when there is no match, so it is asserted
	// before use.
	const TSharedPtr<FJsonValue>* Found = Findings.FindByPredicate([](const TSharedPtr<FJsonValue>& Finding) {
		return Finding->AsObject()->GetStringField(TEXT("pointer")) == FString(TEXT("/CanContainContent"));
	});
	ASSERT_NE(Found, nullptr);
	const TSharedPtr<FJsonObject>& Finding = (*Found)->AsObject();
	EXPECT_EQ(Finding->GetNumberField(TEXT("line")), 2);
	EXPECT_GT(Finding->GetNumberField(TEXT("column")), 1);
	EXPECT_FALSE(Finding->GetStringField(TEXT("message")).IsEmpty());
	EXPECT_FALSE(Finding->GetStringField(TEXT("severity")).IsEmpty());
}

TEST_F(PluginBrowserApi, DependencyGraphHasTheEnabledPluginsAndWhatEachNeeds)
{
	const TSharedPtr<FJsonObject> Graph = Json(Client->Get("/api/graph"));
	ASSERT_TRUE(Graph);
	const std::vector<std::string> Names = NodeNames(*Graph);
	for (const char* Enabled : {"ArenaRules", "OnlineCore", "SoundBank"})
	{
		EXPECT_NE(std::find(Names.begin(), Names.end(), Enabled), Names.end()) << Enabled;
	}
	// SpectatorHud is missing although the project enables it: the graph follows what is enabled
	// in the running process, not the project's setting.
	for (const char* Disabled : {"LevelTools", "SpectatorHud"})
	{
		EXPECT_EQ(std::find(Names.begin(), Names.end(), Disabled), Names.end()) << Disabled;
	}
	EXPECT_TRUE(HasEdge(*Graph, "ArenaRules", "OnlineCore"));
	// The reverse edge must be absent, or the graph would read as a cycle between the two.
	EXPECT_FALSE(HasEdge(*Graph, "OnlineCore", "ArenaRules"));
}

TEST_F(PluginBrowserApi, SwitchingOffSavesTheProjectAndUndoPutsTheFileBackByteForByte)
{
	const TSharedPtr<FJsonObject> Saved = Json(Switch("ArenaRules", false));
	ASSERT_TRUE(Saved);
	EXPECT_TRUE(Saved->GetBoolField(TEXT("changed")));
	EXPECT_TRUE(Saved->GetBoolField(TEXT("restartRequired")));
	// One saved change means one undo step, and the step's description names the plugin and the
	// direction of the switch.
	EXPECT_TRUE(Saved->GetBoolField(TEXT("canUndo")));
	EXPECT_EQ(Utf8(Saved->GetStringField(TEXT("undoDescription"))), "ArenaRules switched off");

	const std::string Written = ReadBytes(ProjectFile);
	EXPECT_NE(Written, OriginalBytes);
	const TSharedPtr<FJsonObject> Project = ParseBody(Written);
	ASSERT_TRUE(Project);
	// The sample's first reference is ArenaRules, and it must still be first after the save:
	// switching edits the existing entry instead of appending another.
	const TSharedPtr<FJsonValue> FirstReference = Project->GetArrayField(TEXT("Plugins"))[0];
	EXPECT_EQ(Utf8(FirstReference->AsObject()->GetStringField(TEXT("Name"))), "ArenaRules");
	EXPECT_FALSE(FirstReference->AsObject()->GetBoolField(TEXT("Enabled")));
	// The list shows the project's new setting; the running state waits for a restart.
	const TSharedPtr<FJsonObject> Listed = ListedPlugin("ArenaRules");
	ASSERT_TRUE(Listed);
	EXPECT_FALSE(Listed->GetBoolField(TEXT("projectEnabled")));
	EXPECT_EQ(Utf8(Listed->GetStringField(TEXT("state"))), "enabled");

	// Asking for what the project already says writes nothing and leaves undo alone.
	const TSharedPtr<FJsonObject> Again = Json(Switch("ArenaRules", false));
	ASSERT_TRUE(Again);
	EXPECT_FALSE(Again->GetBoolField(TEXT("changed")));
	// Comparing with Written, not with the original, shows that the repeated request left the
	// saved file alone. The single undo below then reaches the original, so the repeat added no
	// step either.
	EXPECT_EQ(ReadBytes(ProjectFile), Written);

	const TSharedPtr<FJsonObject> Undone = Json(PostJson("/api/undo", "{}", TokenHeaders()));
	ASSERT_TRUE(Undone);
	// Restart is judged by content, not by whether a save took place: with the startup bytes back
	// in the file, none is needed.
	EXPECT_FALSE(Undone->GetBoolField(TEXT("restartRequired")));
	EXPECT_FALSE(Undone->GetBoolField(TEXT("canUndo")));
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);
	EXPECT_TRUE(ListedPlugin("ArenaRules")->GetBoolField(TEXT("projectEnabled")));

	const httplib::Result Nothing = PostJson("/api/undo", "{}", TokenHeaders());
	ASSERT_TRUE(Nothing);
	// With the history empty the request is well formed but can't be carried out, which is
	// answered with 409 and the editor's own message.
	EXPECT_EQ(Nothing->status, 409);
	EXPECT_EQ(Utf8(Json(Nothing)->GetStringField(TEXT("error"))), "There is no change to undo");
}

TEST_F(PluginBrowserApi, UndoTakesBackOneChangeAtATime)
{
	// The file goes from the original to AfterFirst and then to a third state. The first undo must
	// stop at AfterFirst and the second at the original, so steps come back last in, first out.
	ASSERT_EQ(Switch("ArenaRules", false)->status, 200);
	const std::string AfterFirst = ReadBytes(ProjectFile);
	ASSERT_EQ(Switch("LevelTools", true)->status, 200);
	// This makes sure that the second switch really changed the file; otherwise the first undo
	// would have nothing of its own to prove.
	ASSERT_NE(ReadBytes(ProjectFile), AfterFirst);

	ASSERT_EQ(PostJson("/api/undo", "{}", TokenHeaders())->status, 200);
	EXPECT_EQ(ReadBytes(ProjectFile), AfterFirst);
	ASSERT_EQ(PostJson("/api/undo", "{}", TokenHeaders())->status, 200);
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);
}

TEST_F(PluginBrowserApi, RefusesRequestsNotAddressedToThisServer)
{
	const std::string Own = "127.0.0.1:" + std::to_string(Port);
	struct FCase
	{
		std::string Host;
		std::string Origin;
	};
	// Each row is wrong in one respect. The hosts have a foreign name, the neighbouring port, no
	// port, or nothing at all. The origins are a foreign site, a name that merely begins with this
	// server's address, the right address under https, and the null that browsers send for an
	// opaque origin.
	const FCase Cases[] = {
		// A name an attacker's page rebinds to the loopback address.
		{"attacker.example:" + std::to_string(Port), ""},
		{"127.0.0.1:" + std::to_string(Port + 1), ""},
		{"127.0.0.1", ""},
		{"", ""},
		{Own, "http://attacker.example"},
		{Own, "http://" + Own + ".attacker.example"},
		{Own, "https://" + Own},
		{Own, "null"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE("Host '" + Case.Host + "', Origin '" + Case.Origin + "'");
		// The valid token goes along, so a 403 can only come from the Host or Origin check and not
		// from a missing token.
		httplib::Headers Headers = TokenHeaders();
		Headers.emplace("Host", Case.Host);
		// An empty Origin stands for a request without that header, which leaves the Host value as
		// the only thing wrong.
		if (!Case.Origin.empty())
		{
			Headers.emplace("Origin", Case.Origin);
		}
		// The check has to cover reading, the page itself and writing alike, so each case is tried
		// on one of each.
		for (const httplib::Result& Result : {Client->Get("/api/session", Headers), Client->Get("/", Headers),
				 PostJson("/api/switch", "{\"plugin\": \"ArenaRules\", \"enabled\": false}", Headers)})
		{
			ASSERT_TRUE(Result);
			EXPECT_EQ(Result->status, 403);
			const TSharedPtr<FJsonObject> Error = Json(Result);
			ASSERT_TRUE(Error);
			EXPECT_FALSE(Error->GetStringField(TEXT("error")).IsEmpty());
			// The token is never handed to a foreign page.
			EXPECT_EQ(Result->body.find(Server->GetToken()), std::string::npos);
		}
	}
	// The switch request was sent with every case above, so unchanged bytes show that refusal
	// comes before the edit.
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);

	// The page's own addresses are served.
	for (const std::string& Host : {Own, "localhost:" + std::to_string(Port)})
	{
		// Host and Origin agree here, once by number and once as localhost, and both include the
		// port.
		httplib::Headers Headers = {{"Host", Host}, {"Origin", "http://" + Host}};
		EXPECT_EQ(Client->Get("/api/session", Headers)->status, 200);
	}
}

TEST_F(PluginBrowserApi, WritingRequestsNeedThisRunsToken)
{
	const std::string WrongToken(Server->GetToken().size(), '0');
	// The cases are no header, an empty value, a wrong value of the right length, and the right
	// token with one character too many. The last would pass a comparison that looked only at the
	// beginning.
	const httplib::Headers Cases[] = {
		{},
		{{FBrowserServer::TokenHeader, ""}},
		{{FBrowserServer::TokenHeader, WrongToken}},
		{{FBrowserServer::TokenHeader, Server->GetToken() + "0"}},
	};
	for (const httplib::Headers& Headers : Cases)
	{
		for (const char* Path : {"/api/switch", "/api/undo", "/api/reload"})
		{
			SCOPED_TRACE(Path);
			// The body is a valid switch request, so on that path the token is the only reason to
			// refuse.
			const httplib::Result Result = PostJson(Path, "{\"plugin\": \"ArenaRules\", \"enabled\": false}", Headers);
			ASSERT_TRUE(Result);
			EXPECT_EQ(Result->status, 403);
			ASSERT_TRUE(Json(Result));
		}
	}
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);

	// The page gets the token from this request, which therefore has to work without one.
	const TSharedPtr<FJsonObject> Session = Json(Client->Get("/api/session"));
	ASSERT_TRUE(Session);
	EXPECT_EQ(Utf8(Session->GetStringField(TEXT("token"))), Server->GetToken());
	EXPECT_EQ(Server->GetToken().size(), 32u);
}

TEST_F(PluginBrowserApi, RefusesToSaveOverAFileChangedOnDiskUntilItIsReadAgain)
{
	// Someone else edits the project while the page is open.
	std::string Edited = OriginalBytes;
	const std::string Platforms = "\"LinuxServer\"";
	// The edit adds a platform to the list and leaves the plugin references alone, so the conflict
	// can't be mistaken for a clash over the same setting.
	Edited.replace(Edited.find(Platforms), Platforms.size(), "\"LinuxServer\",\n\t\t\"LinuxArm64Server\"");
	WriteBytes(ProjectFile, Edited);

	const httplib::Result Refused = Switch("ArenaRules", false);
	ASSERT_TRUE(Refused);
	EXPECT_EQ(Refused->status, 409);
	const TSharedPtr<FJsonObject> Conflict = Json(Refused);
	ASSERT_TRUE(Conflict);
	EXPECT_TRUE(Conflict->GetBoolField(TEXT("conflict")));
	EXPECT_NE(Utf8(Conflict->GetStringField(TEXT("error"))).find("changed on disk"), std::string::npos);
	EXPECT_EQ(ReadBytes(ProjectFile), Edited);
	// The refused change did not reach the project manager's copy either.
	EXPECT_TRUE(ListedPlugin("ArenaRules")->GetBoolField(TEXT("projectEnabled")));

	// Reloading takes the edited file as the new starting point, after which the same switch that
	// was refused goes through.
	ASSERT_EQ(PostJson("/api/reload", "{}", TokenHeaders())->status, 200);
	ASSERT_EQ(Switch("ArenaRules", false)->status, 200);
	const std::string Saved = ReadBytes(ProjectFile);
	// The other person's platform must survive the save, which it does only if the project
	// manager's copy was read again and not just the remembered bytes.
	EXPECT_NE(Saved.find("LinuxArm64Server"), std::string::npos);
	EXPECT_FALSE(ListedPlugin("ArenaRules")->GetBoolField(TEXT("projectEnabled")));

	// Undo is refused as well while the file differs from what was written.
	WriteBytes(ProjectFile, OriginalBytes);
	const httplib::Result UndoRefused = PostJson("/api/undo", "{}", TokenHeaders());
	ASSERT_TRUE(UndoRefused);
	EXPECT_EQ(UndoRefused->status, 409);
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);
}

TEST_F(PluginBrowserApi, AFailedSaveLeavesTheFileAndTheProjectAsTheyWere)
{
	// The blocker makes the save fail after the setting has already changed in the loaded copy, so
	// this exercises the path that reads the project back from disk.
	IProjectManager::Get().AddProjectSavingBlocker(FName(TEXT("PluginBrowserTest")));
	const httplib::Result Result = Switch("SoundBank", false);
	ASSERT_TRUE(Result);
	EXPECT_EQ(Result->status, 500);
	const TSharedPtr<FJsonObject> Error = Json(Result);
	ASSERT_TRUE(Error);
	EXPECT_NE(Utf8(Error->GetStringField(TEXT("error"))).find("suppressed"), std::string::npos);
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);
	// Still true because the failed switch reloaded the project; otherwise the list would show a
	// setting that isn't in the file.
	EXPECT_TRUE(ListedPlugin("SoundBank")->GetBoolField(TEXT("projectEnabled")));
	// An undo step is added only after a successful save, so the failure leaves none behind.
	EXPECT_FALSE(Json(Client->Get("/api/session"))->GetBoolField(TEXT("canUndo")));

	IProjectManager::Get().RemoveProjectSavingBlocker(FName(TEXT("PluginBrowserTest")));
	// The same request now succeeds, so the failure left nothing behind that stands in the way of
	// a later save.
	EXPECT_EQ(Switch("SoundBank", false)->status, 200);
}

TEST_F(PluginBrowserApi, BadRequestsGetAJsonErrorWithAMessage)
{
	struct FCase
	{
		const char* Method;
		std::string Path;
		std::string Body;
		int Status;
	};
	// The rows go from broken JSON through the wrong top-level kind and missing, mistyped or empty
	// members to unknown plugins and paths. The 100000-character name is refused for its size with
	// 413, while 10000 nested brackets pass the size limit and must fail as JSON with 400. A known
	// path with the wrong method gives 405, an unknown one 404.
	const FCase Cases[] = {
		{"POST", "/api/switch", "{\"plugin\": \"ArenaRules\", ", 400},
		{"POST", "/api/switch", "[\"ArenaRules\", false]", 400},
		{"POST", "/api/switch", "", 400},
		{"POST", "/api/switch", "{\"enabled\": false}", 400},
		{"POST", "/api/switch", "{\"plugin\": 7, \"enabled\": false}", 400},
		{"POST", "/api/switch", "{\"plugin\": \"\", \"enabled\": false}", 400},
		{"POST", "/api/switch", "{\"plugin\": \"ArenaRules\", \"enabled\": \"no\"}", 400},
		{"POST", "/api/switch", "{\"plugin\": \"NoSuchPlugin\", \"enabled\": true}", 404},
		{"POST", "/api/switch", "{\"plugin\": \"" + std::string(100000, 'A') + "\", \"enabled\": true}", 413},
		{"POST", "/api/switch", std::string(10000, '['), 400},
		{"POST", "/api/nothing-here", "{}", 404},
		{"GET", "/api/plugin", "", 400},
		{"GET", "/api/plugin?name=NoSuchPlugin", "", 404},
		{"GET", "/api/nothing-here", "", 404},
		{"GET", "/../CMakeLists.txt", "", 404},
		{"GET", "/index.html/../../CMakeLists.txt", "", 404},
		{"DELETE", "/api/switch", "", 405},
		{"PUT", "/api/switch", "{}", 405},
	};
	for (const FCase& Case : Cases)
	{
		// Path and body are cut to 60 characters, since the largest body would otherwise flood the
		// failure message.
		SCOPED_TRACE(std::string(Case.Method) + " " + Case.Path.substr(0, 60) + " " + Case.Body.substr(0, 60));
		// The request is built by hand so that one loop can vary the method, which the separate
		// Get and Post calls can't do.
		httplib::Request Request;
		Request.method = Case.Method;
		Request.path = Case.Path;
		// The token is sent each time, so that a writing request gets as far as the check under
		// test instead of stopping at 403.
		Request.headers = TokenHeaders();
		Request.body = Case.Body;
		if (!Case.Body.empty())
		{
			Request.set_header("Content-Type", "application/json");
		}
		const httplib::Result Result = Client->send(Request);
		ASSERT_TRUE(Result);
		EXPECT_EQ(Result->status, Case.Status);
		const TSharedPtr<FJsonObject> Error = Json(Result);
		ASSERT_TRUE(Error);
		EXPECT_FALSE(Error->GetStringField(TEXT("error")).IsEmpty());
	}
	EXPECT_EQ(ReadBytes(ProjectFile), OriginalBytes);
	// After the oversized and deeply nested bodies the server must still answer an ordinary
	// request.
	EXPECT_EQ(Client->Get("/api/session")->status, 200);
}

TEST_F(PluginBrowserApi, ServesThePagesOwnFiles)
{
	const struct
	{
		const char* Path;
		const char* ContentType;
		const char* Contains;
	} Cases[] = {
		{"/", "text/html", "<title>Plugins</title>"},
		{"/index.html", "text/html", "app.js"},
		{"/app.js", "text/javascript", "import"},
		{"/browser.css", "text/css", "--accent"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Path);
		const httplib::Result Result = Client->Get(Case.Path);
		ASSERT_TRUE(Result);
		EXPECT_EQ(Result->status, 200);
		// A search instead of equality leaves room for a parameter such as a charset after the
		// type.
		EXPECT_NE(Result->get_header_value("Content-Type").find(Case.ContentType), std::string::npos);
		EXPECT_NE(Result->body.find(Case.Contains), std::string::npos);
		// This header tells browsers not to guess a type from the content, so the declared types
		// checked above have to be right for scripts and styles to load.
		EXPECT_EQ(Result->get_header_value("X-Content-Type-Options"), "nosniff");
	}
}

// The tests above run without loading plugin modules and expect them to be reported as not loaded;
// this fixture turns loading on for the tests that check its results.
class PluginBrowserApiLoadingModules : public FBrowserFixture
{
protected:
	bool ShouldLoadModules() const override { return true; }
};

TEST_F(PluginBrowserApiLoadingModules, DetailsTellWhichModulesLoaded)
{
	const TSharedPtr<FJsonObject> Details = Json(Client->Get("/api/plugin?name=ArenaRules"));
	ASSERT_TRUE(Details);
	const TArray<TSharedPtr<FJsonValue>>& Modules = Details->GetArrayField(TEXT("modules"));
	ASSERT_EQ(Modules.Num(), 2);
	// Both modules belong to the same enabled plugin, so the difference between them comes from
	// the module's own target and not from the plugin's state.
	EXPECT_TRUE(Modules[0]->AsObject()->GetBoolField(TEXT("loaded")));
	EXPECT_FALSE(Modules[1]->AsObject()->GetBoolField(TEXT("loaded")));
	// What loading came to, from the decision record: the editor module is not for a server.
	EXPECT_EQ(Utf8(Modules[0]->AsObject()->GetStringField(TEXT("outcome"))), "Loaded");
	EXPECT_EQ(Utf8(Modules[1]->AsObject()->GetStringField(TEXT("outcome"))), "NotForThisTarget");
	EXPECT_FALSE(Modules[1]->AsObject()->GetStringField(TEXT("reason")).IsEmpty());
}

// Why each plugin is on or off comes from the plugin manager's decision record.
class PluginBrowserApiReasons : public FBrowserFixture
{
protected:
	// The plugin named here doesn't exist, so the option changes no plugin's state and leaves one
	// ineffective request for the last test to find.
	const TCHAR* CommandLine() const override { return TEXT("-unattended -DisablePlugins=NoSuchPlugin"); }
	// An older ArenaRules among the project's mods, rival to the one in its plugins.
	void PrepareSample() override
	{
		// The folder has a different name but the descriptor file is still ArenaRules.kplugin, and
		// that makes it a second version of the same plugin. Its version is 1 against the sample's
		// 3.
		const std::filesystem::path Folder = Root / "SampleGame" / "Mods" / "ArenaRulesOld";
		std::filesystem::create_directories(Folder);
		WriteBytes((Folder / "ArenaRules.kplugin").string(), "{\n\t\"FileVersion\": 3,\n\t\"Version\": 1,\n\t\"VersionName\": \"0.1\"\n}");
	}
};

TEST_F(PluginBrowserApiReasons, EachPluginSaysWhyItIsOnOrOff)
{
	struct FExpected
	{
		const char* Name;
		const char* State;
		const char* OffReason;
		const char* Source;
	};
	// Source tells where the decision came from and OffReason why it ended in off. SpectatorHud
	// shows why both are needed: the project's reference asked for it, and the target check then
	// turned it down.
	const FExpected Cases[] = {
		{"SoundBank", "enabled", "None", "ProjectReference"},
		{"OnlineCore", "enabled", "None", "EnabledByDefault"},
		{"LevelTools", "disabled", "DisabledByRequest", "ProjectReference"},
		{"SpectatorHud", "disabled", "TargetDenied", "ProjectReference"},
	};
	for (const FExpected& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedPtr<FJsonObject> Listed = ListedPlugin(Case.Name);
		ASSERT_TRUE(Listed);
		EXPECT_EQ(Utf8(Listed->GetStringField(TEXT("state"))), Case.State);
		EXPECT_FALSE(Listed->GetStringField(TEXT("reason")).IsEmpty());

		const TSharedPtr<FJsonObject> Details = Json(Client->Get(std::string("/api/plugin?name=") + Case.Name));
		ASSERT_TRUE(Details);
		// The list and the details must give the same explanation, or the page would contradict
		// itself between its two views.
		EXPECT_EQ(Details->GetStringField(TEXT("reason")), Listed->GetStringField(TEXT("reason")));
		EXPECT_EQ(Utf8(Details->GetStringField(TEXT("offReason"))), Case.OffReason);
		EXPECT_EQ(Utf8(Details->GetObjectField(TEXT("origin"))->GetStringField(TEXT("source"))), Case.Source);
	}

	// OnlineCore is enabled by default and needed by ArenaRules.
	const TSharedPtr<FJsonObject> OnlineCore = Json(Client->Get("/api/plugin?name=OnlineCore"));
	ASSERT_TRUE(OnlineCore);
	const TArray<TSharedPtr<FJsonValue>>& NeededBy = OnlineCore->GetArrayField(TEXT("neededBy"));
	// ArenaRules exists in two versions in this fixture, yet it must appear only once among the
	// plugins that need OnlineCore.
	ASSERT_EQ(NeededBy.Num(), 1);
	EXPECT_EQ(Utf8(NeededBy[0]->AsString()), "ArenaRules");
	EXPECT_NE(Utf8(OnlineCore->GetStringField(TEXT("reason"))).find("ArenaRules"), std::string::npos);
}

TEST_F(PluginBrowserApiReasons, RivalVersionsShowTheChosenOneAndWhyTheOthersWerePassedOver)
{
	const TSharedPtr<FJsonObject> Details = Json(Client->Get("/api/plugin?name=ArenaRules"));
	ASSERT_TRUE(Details);
	const TArray<TSharedPtr<FJsonValue>>& Versions = Details->GetArrayField(TEXT("versions"));
	// Both versions are listed, including the one that was passed over, and each has to carry a
	// reason of its own.
	ASSERT_EQ(Versions.Num(), 2);
	int32 Chosen = 0;
	for (const TSharedPtr<FJsonValue>& Version : Versions)
	{
		const TSharedPtr<FJsonObject>& Entry = Version->AsObject();
		EXPECT_FALSE(Entry->GetStringField(TEXT("reason")).IsEmpty());
		if (Entry->GetBoolField(TEXT("chosen")))
		{
			++Chosen;
			EXPECT_EQ(Entry->GetNumberField(TEXT("version")), 3);
			// The details describe the chosen version, so its path must be the one shown for the
			// plugin as a whole.
			EXPECT_EQ(Entry->GetStringField(TEXT("descriptorPath")), Details->GetStringField(TEXT("descriptorPath")));
		}
		else
		{
			EXPECT_EQ(Entry->GetNumberField(TEXT("version")), 1);
		}
	}
	// The loop alone would pass with no version chosen or with several, so the count settles that
	// it is exactly one.
	EXPECT_EQ(Chosen, 1);
}

TEST_F(PluginBrowserApiReasons, RequestsThatChangedNothingAreListed)
{
	const TSharedPtr<FJsonObject> List = Json(Client->Get("/api/plugins"));
	ASSERT_TRUE(List);
	const TArray<TSharedPtr<FJsonValue>>& Requests = List->GetArrayField(TEXT("ineffectiveRequests"));
	// Only the request for the plugin that doesn't exist counts as ineffective; the project's
	// references must not turn up here, not even the one for SpectatorHud, which the target
	// denied.
	ASSERT_EQ(Requests.Num(), 1);
	EXPECT_EQ(Utf8(Requests[0]->AsObject()->GetStringField(TEXT("plugin"))), "NoSuchPlugin");
	EXPECT_NE(Utf8(Requests[0]->AsObject()->GetStringField(TEXT("request"))).find("-DisablePlugins="), std::string::npos);
	EXPECT_FALSE(Requests[0]->AsObject()->GetStringField(TEXT("reason")).IsEmpty());
	// An ineffective request is not a failure, so no plugin is named as the one that failed.
	EXPECT_TRUE(List->GetStringField(TEXT("failedPlugin")).IsEmpty());
}
