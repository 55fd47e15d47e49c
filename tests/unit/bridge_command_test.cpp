#include "webhost/bridge_command.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "shell/app_state.h"
#include "support/fake_host_services.h"
#include "support/temp_dir.h"

namespace tovo::webhost {
namespace {

class BridgeCommandTest : public ::testing::Test {
protected:
    BridgeCommandTest() {
        shell::StartupFacts facts;
        facts.exePath = dir.path() + "tovo";
        facts.exeDirWritable = true;
        facts.tempDir = dir.path();
        facts.languageCode = "zh-CN";
        app = shell::BuildAppState(facts, "");
    }
    std::string Run(const std::vector<std::string>& args,
                    const BridgeCommandServices& services = {}) {
        std::string out;
        EXPECT_EQ(RunBridgeCommand(args, app, services, out), 0);
        return out;
    }

    test::TempDir dir;
    shell::AppState app;
};

TEST_F(BridgeCommandTest, AnswersRequestsAgainstTheDataFolder) {
    ASSERT_EQ(app.dataDir, dir.path());
    EXPECT_EQ(Run({"JDB", "load"}), "\"\"\n");
    EXPECT_EQ(Run({"JDB", "save", R"({"CI":1001})"}), "true\n");
    EXPECT_TRUE(sys::FileExists(dir.path() + "JDB.json"));
    EXPECT_EQ(Run({"JDB", "load"}), "\"{\\\"CI\\\":1001}\"\n");
    EXPECT_EQ(Run({"JDB", "save"}), "false\n");
    EXPECT_EQ(Run({"loadCfg", "getVersion"}), "\"1.2.2\"\n");
    EXPECT_EQ(Run({"loadCfg", "newVersionCheck"}), "true\n");  // default "1"

    ASSERT_TRUE(sys::WriteFileAtomic(app.cfgPath, "[cfg]\nnewVersionCheck=0\ndisableTabHover=1\n"));
    EXPECT_EQ(Run({"loadCfg", "newVersionCheck"}), "false\n");
    EXPECT_NE(Run({"loadCfg", "getJson"}).find("\\\"disableTabHover\\\":false"), std::string::npos);
    const std::string lang = Run({"LANG", "get"});
    EXPECT_EQ(lang.rfind("\"{", 0), 0u) << lang;
}

// The way a user first saw "住院" turn into "סԺ": saved through the bridge, loaded again.
TEST_F(BridgeCommandTest, ChineseGroupNamesSurviveASaveAndLoad) {
    EXPECT_EQ(Run({"JDB", "save", R"({"data":{"1000":{"name":"住院"}}})"}), "true\n");
    EXPECT_EQ(Run({"JDB", "load"}), R"("{\"data\":{\"1000\":{\"name\":\"住院\"}}}")"
                                    "\n");
}

TEST_F(BridgeCommandTest, RequestsThatNeedAWindowAnswerNull) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"button", "1002"},
                                               {"resize", "move"},
                                               {"menu", "text"},
                                               {"button-menu", "exit"},
                                               {"listIcon", "RUN", "null", "/bin/true"},
                                               {"cmd", "keyCapture", "1", "x"},
                                               {"nothing", "here"}})
        EXPECT_EQ(Run(args), "null\n") << args[0] << " " << args[1];
}

TEST_F(BridgeCommandTest, UsesTheServicesItIsGiven) {
    test::FakePaths paths;
    test::FakeLaunch launch;
    BridgeCommandServices services{&paths, &launch};
    EXPECT_EQ(Run({"listIcon", "RUN", "null", "%mp%/app"}, services), "true\n");
    EXPECT_EQ(launch.calls, std::vector<std::string>{"Run null|/opt/tovo/app|undefined|undefined"});
    EXPECT_EQ(Run({"cmd", "enEnvironmentPath", "/opt/tovo/x"}, services), "\"%mp%/x\"\n");
}

TEST_F(BridgeCommandTest, WrongArgumentCountGivesUsage) {
    std::string out;
    EXPECT_EQ(RunBridgeCommand({"JDB"}, app, {}, out), 2);
    EXPECT_NE(out.find("usage"), std::string::npos);
    EXPECT_EQ(RunBridgeCommand({"a", "b", "1", "2", "3", "4", "5"}, app, {}, out), 2);
    EXPECT_EQ(RunBridgeCommand({}, app, {}, out), 2);
}

}  // namespace
}  // namespace tovo::webhost
