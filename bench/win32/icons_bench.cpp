// Icon extraction of the Windows program under Wine: N icons of mixed kinds (a program's two icon
// groups, folders, documents, a custom icon file, a system program) made three ways in the same
// run, interleaved:
//   pool      the program's way: helper processes ("tovo.exe createCacheIcon - -") serving jobs,
//             two jobs at a time, as the icon cache runs them (helpers started within the round);
//   per-icon  reference: one "tovo.exe createCacheIcon SPEC OUT" process per icon, two at a time;
//   inline    reference: the same core decisions and renderer in this process, one at a time
//             (no isolation: the lower bound).
// Usage: icons_bench.exe TOVO_EXE TWO_ICONS_EXE RED_ICO [icons] [rounds]
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "icons/icon_image.h"
#include "platform/files.h"
#include "platform/win32/icon_jobs_win32.h"
#include "platform/win32/icons_win32.h"
#include "platform/win32/wide_win32.h"

namespace {

using namespace tovo;
namespace win32 = tovo::platform::win32;

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs job(i) for i in [0, n) on two threads; returns the wall time in ms.
double TwoAtATime(int n, const std::function<bool(int)>& job, int* failed) {
    std::atomic<int> next{0}, bad{0};
    const double start = NowMs();
    auto worker = [&] {
        for (int i; (i = next.fetch_add(1)) < n;)
            if (!job(i)) bad.fetch_add(1);
    };
    std::thread other(worker);
    worker();
    other.join();
    *failed = bad.load();
    return NowMs() - start;
}

bool RunProcess(const std::string& exe, const std::string& spec, const std::string& out) {
    std::wstring line = L"\"" + sys::Wide(exe) + L"\" createCacheIcon \"" + sys::Wide(spec) +
                        L"\" \"" + sys::Wide(out) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    return code == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: icons_bench TOVO_EXE TWO_ICONS_EXE RED_ICO [icons] [rounds]\n");
        return 2;
    }
    const std::string tovo = argv[1], program = argv[2], ico = argv[3];
    const int n = argc > 4 ? std::atoi(argv[4]) : 100;
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 3;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    wchar_t tempBuf[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, tempBuf);
    const std::string root =
        sys::Narrow(tempBuf) + "tovo-icons-bench-" + std::to_string(::GetCurrentProcessId()) + "\\";
    sys::MakeDirectories(root + "src\\");
    std::vector<std::string> specs;
    for (int i = 0; i < n; ++i) {
        switch (i % 5) {
            case 0: specs.push_back(program + (i % 2 ? ",1" : ",0")); break;
            case 1: {
                const std::string dir = root + "src\\folder" + std::to_string(i);
                sys::MakeDirectories(dir);
                specs.push_back(dir);
                break;
            }
            case 2: {
                const std::string file = root + "src\\note" + std::to_string(i) + ".txt";
                sys::WriteFileAtomic(file, "text");
                specs.push_back(file);
                break;
            }
            case 3: specs.push_back("C:\\app\\a.exe|" + ico + ",0"); break;
            default: specs.push_back("C:\\windows\\notepad.exe"); break;
        }
    }
    auto out = [&](const char* way, int round, int i) {
        return root + way + std::to_string(round) + "-" + std::to_string(i) + ".png";
    };

    std::vector<double> pool, perIcon, inlineMs;
    int failures[3] = {0, 0, 0};
    win32::Win32IconRenderer renderer;
    for (int r = 0; r < rounds; ++r) {
        int failed = 0;
        {
            win32::Win32IconHelperPool helpers(tovo, {}, 5000);
            pool.push_back(TwoAtATime(
                n,
                [&](int i) {
                    return helpers.Run(specs[i], out("pool", r, i), 48) ==
                           platform::IconJobResult::Written;
                },
                &failed));
        }
        failures[0] += failed;
        perIcon.push_back(TwoAtATime(
            n, [&](int i) { return RunProcess(tovo, specs[i], out("proc", r, i)); }, &failed));
        failures[1] += failed;
        const double start = NowMs();
        failed = 0;
        for (int i = 0; i < n; ++i) {
            std::string bytes = icons::MakeIconImage(specs[i], renderer, 48);
            if (bytes.empty() || !sys::WriteFileAtomic(out("inline", r, i), bytes)) ++failed;
        }
        inlineMs.push_back(NowMs() - start);
        failures[2] += failed;
    }
    std::printf("%d icons, %d rounds (medians of the rounds' wall times)\n", n, rounds);
    std::printf("pool (helpers, 2 at a time):    %8.0f ms  %6.1f ms/icon  failures %d\n",
                Median(pool), Median(pool) / n, failures[0]);
    std::printf("per-icon process (2 at a time): %8.0f ms  %6.1f ms/icon  failures %d\n",
                Median(perIcon), Median(perIcon) / n, failures[1]);
    std::printf("inline (1 at a time):           %8.0f ms  %6.1f ms/icon  failures %d\n",
                Median(inlineMs), Median(inlineMs) / n, failures[2]);
    std::printf("ratio pool / per-icon %.2f, pool / inline %.2f\n", Median(pool) / Median(perIcon),
                Median(pool) / Median(inlineMs));
    return 0;
}
