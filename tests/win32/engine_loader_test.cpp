// The engine library loader and the engine start against libraries that are whole, lack a call,
// are not libraries at all or are built for another architecture.
#include <gtest/gtest.h>

#include "platform/win32/web_engine_win32.h"
#include "platform/win32/wke_library_win32.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::W;

// A copy of the test engine whose PE header names the 32-bit x86 machine.
std::string WrongArchitectureCopy(const std::string& folder) {
    std::string bytes = wintest::Slurp(TOVO_TEST_ENGINE);
    if (bytes.size() < 0x40) return {};
    const unsigned peOffset =
        static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D]) << 8;
    if (peOffset + 6 > bytes.size() || bytes.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0)
        return {};
    bytes[peOffset + 4] = 0x4C;  // IMAGE_FILE_MACHINE_I386
    bytes[peOffset + 5] = 0x01;
    std::string path = folder + "mb.dll";
    return wintest::Spit(path, bytes) ? path : std::string();
}

TEST(EngineLoader, RefusesEveryBrokenLibraryWithItsReason) {
    test::TempDir dir;
    const std::string random = dir.path() + "random\\mb.dll";
    ::CreateDirectoryW(W(dir.path() + "random").c_str(), nullptr);
    ASSERT_TRUE(wintest::Spit(random, std::string(4096, '\x5A') + "not a library"));
    ::CreateDirectoryW(W(dir.path() + "arch").c_str(), nullptr);
    const std::string wrongArch = WrongArchitectureCopy(dir.path() + "arch\\");
    ASSERT_FALSE(wrongArch.empty());

    struct Case {
        const char* name;
        std::string path;
        wke::LoadError error;
        std::string message;
    } cases[] = {
        {"whole", TOVO_TEST_ENGINE, wke::LoadError::None, ""},
        {"lacks a call", TOVO_TEST_ENGINE_LACKING, wke::LoadError::MissingFunction,
         "lacks wkeGetCaretRect"},
        {"random bytes", random, wke::LoadError::NotALibrary, "is not a 64-bit Windows library"},
        {"wrong architecture", wrongArch, wke::LoadError::NotALibrary,
         "is not a 64-bit Windows library"},
        {"absent", dir.path() + "none\\mb.dll", wke::LoadError::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wke::LoadError error = wke::LoadError::Other;
        std::string message;
        auto lib = wke::Library::Load(W(c.path), &error, &message);
        EXPECT_EQ(error, c.error) << message;
        EXPECT_EQ(lib != nullptr, c.error == wke::LoadError::None);
        if (!c.message.empty()) {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
        if (c.error == wke::LoadError::NotFound) {
            EXPECT_EQ(message, c.path);
        }
    }
}

TEST(EngineLoader, ResolvesEveryCallOfTheTable) {
    wke::LoadError error;
    std::string message;
    auto lib = wke::Library::Load(W(TOVO_TEST_ENGINE), &error, &message);
    ASSERT_TRUE(lib) << message;
    size_t count = 0;
    const char* const* names = wke::FunctionNames(&count);
    EXPECT_EQ(count, 66u);
    // Every slot of the table is filled, in the order of the names.
    const auto* slots = reinterpret_cast<void* const*>(&lib->api());
    ASSERT_EQ(sizeof(wke::Api), count * sizeof(void*));
    for (size_t i = 0; i < count; ++i) EXPECT_NE(slots[i], nullptr) << names[i];
}

TEST(EngineLoader, EngineStartFailsOnceAndKeepsItsReason) {
    platform::win32::WkeEngine engine(W(TOVO_TEST_ENGINE_LACKING));
    std::string missing;
    EXPECT_FALSE(engine.Initialize({}, &missing));
    EXPECT_NE(missing.find("lacks wkeGetCaretRect"), std::string::npos);
    EXPECT_FALSE(engine.IsInitialized());
    std::string again;
    EXPECT_FALSE(engine.Initialize({}, &again));
    EXPECT_EQ(again, missing);
    EXPECT_EQ(engine.loadError(), wke::LoadError::MissingFunction);
}

}  // namespace
