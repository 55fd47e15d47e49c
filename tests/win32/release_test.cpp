// The program as a user downloads it: the release archive unpacked by the test run
// (tests/win32/release_archive.cmake), started without the engine library, and the resources that
// make tovo.exe a Windows program (icon, version information, manifest).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::W;

const std::string kReleaseExe = std::string(TOVO_RELEASE_DIR) + "/tovo.exe";

TEST(ReleaseTest, TheUnpackedProgramSaysDllErrorWithoutTheEngine) {
    // Unpacked by the ctest fixture "tovo_release" before this binary runs.
    ASSERT_NE(::GetFileAttributesW(W(kReleaseExe).c_str()), INVALID_FILE_ATTRIBUTES)
        << kReleaseExe << " is missing: run the tests through ctest, which unpacks the archive";
    test::TempDir dir;
    // The archive's folder as the user unpacked it, with the data kept elsewhere.
    const std::string data = dir.path() + "data";
    auto p = wintest::Program::Start(kReleaseExe, "--data-dir \"" + data + "\"",
                                     dir.path() + "engine.log");
    ASSERT_TRUE(p);
    HWND box = wintest::WaitForWindow(p->pid(), L"#32770", L"DLL ERROR", 30000);
    ASSERT_TRUE(box);
    EXPECT_NE(wintest::MessageBoxText(box).find("\"mb.dll\""), std::string::npos);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(p->WaitExit(10000), 1u);
}

// A resource of the program, read without running it.
std::string Resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC found = ::FindResourceW(module, name, type);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), ::SizeofResource(module, found))
                 : std::string();
}

TEST(ReleaseTest, TheProgramCarriesItsIconVersionAndManifest) {
    HMODULE exe = ::LoadLibraryExW(W(kReleaseExe).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(exe) << kReleaseExe;

    // Icon group 1 (GRPICONDIR: 6-byte header, then 14-byte entries whose first byte is the
    // width, 0 standing for 256) holds every size up to 256.
    const std::string group = Resource(exe, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    const size_t count = static_cast<unsigned char>(group[4]);
    ASSERT_EQ(group.size(), 6 + 14 * count);
    std::vector<int> sizes;
    for (size_t i = 0; i < count; ++i) {
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        sizes.push_back(width == 0 ? 256 : width);
    }
    for (int want : {16, 24, 32, 48, 256})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), want), sizes.end()) << want;

    const std::string manifest = Resource(exe, RT_MANIFEST, MAKEINTRESOURCEW(1));
    for (const char* part :
         {"level=\"asInvoker\"", "PerMonitorV2", "Microsoft.Windows.Common-Controls",
          "version=\"6.0.0.0\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
          "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    ::FreeLibrary(exe);

    // The version information is the project's version.
    const std::wstring path = W(kReleaseExe);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, TOVO_VERSION);
    wchar_t* text = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                                 reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(wintest::U(text), "Tovo");
}

}  // namespace
