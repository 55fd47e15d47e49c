// The program's command line (arguments separated by zero bytes in the input) and the request a
// second start hands to the running copy: a parse is consistent with its mode, and the request
// text it builds reads back as what was asked for on the receiving side.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/panel_requests.h"
#include "import/import_request.h"
#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tovo::shell::CommandLine;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    while (!input.empty()) {
        const std::size_t zero = input.find('\0');
        args.emplace_back(input.substr(0, zero));
        input.remove_prefix(zero == std::string_view::npos ? input.size() : zero + 1);
    }

    const CommandLine cl = tovo::shell::ParseCommandLine(args);
    if ((cl.mode == CommandLine::Mode::Invalid) == cl.error.empty()) __builtin_trap();
    if (cl.mode == CommandLine::Mode::Bridge &&
        (cl.bridgeArgs.size() < 2 || cl.bridgeArgs.size() > 6))
        __builtin_trap();
    if (cl.mode == CommandLine::Mode::Import) {
        if (cl.importPaths.empty()) __builtin_trap();
        const auto paths =
            tovo::import::ParseImportRequest(tovo::import::BuildImportRequest(cl.importPaths));
        if (!paths || *paths != cl.importPaths) __builtin_trap();
    }
    // A verb is never dropped silently for another mode ("--help" and "--version" only print).
    if (!cl.request.empty() && cl.mode != CommandLine::Mode::Run &&
        cl.mode != CommandLine::Mode::Help && cl.mode != CommandLine::Mode::Version)
        __builtin_trap();
    if (!cl.request.empty()) {
        const std::string sent = tovo::shell::BuildShowRequest(cl.request);
        if (tovo::shell::ParseShowRequest(sent) != cl.request) __builtin_trap();
        // The running copy answers it (here without anything to act on).
        (void)tovo::desktop::AnswerPanelRequest(sent, tovo::desktop::PanelRequestHandlers{});
    }
    return 0;
}
