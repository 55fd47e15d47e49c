// A stand-in for the icon extraction helper in tests: TOVO_STUB_MODE "hang" reads its job and
// never answers, "leave" ends at once, anything else answers every job with 'Y'.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main() {
    const char* mode = std::getenv("TOVO_STUB_MODE");
    if (mode && std::strcmp(mode, "leave") == 0) return 3;
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[4096];
    int zeros = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) return 0;
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] != '\0' || ++zeros % 3 != 0) continue;
            if (mode && std::strcmp(mode, "hang") == 0) {
                ::Sleep(INFINITE);
            }
            DWORD written = 0;
            ::WriteFile(out, "Y", 1, &written, nullptr);
        }
    }
}
