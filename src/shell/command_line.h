#pragma once
// The program's command line, and the show request a second start sends to the running copy.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_channel.h"

namespace tovo::shell {

/// What the command line asks for.
struct CommandLine {
    enum class Mode {
        Run,              ///< start normally (also for "-AutoStart" and other plain arguments)
        CreateCacheIcon,  ///< "createCacheIcon" SOURCE OUTPUT: write one icon image and exit
        Help,             ///< "--help": print the usage text and exit
        Version,          ///< "--version": print the version and exit
        Bridge,           ///< "--bridge TYPE ACTION [A [B [C [D]]]]": one bridge request
        Import,           ///< "--import PATH...": the running copy imports the paths
        Backups,          ///< "--backups": list the backups in bak/ and exit
        Restore,          ///< "--restore NAME": put backup NAME in place of the items and exit
        Invalid,          ///< bad input; `error` says why
    };
    Mode mode = Mode::Run;
    std::string dataDir;                   ///< from "--data-dir DIR" or "--data-dir=DIR"
    std::string iconSource;                ///< CreateCacheIcon
    std::string iconOutput;                ///< CreateCacheIcon
    std::vector<std::string> bridgeArgs;   ///< Bridge: type, action, then 0 to 4 arguments
    std::vector<std::string> importPaths;  ///< Import: the paths, at least one
    std::string restoreName;               ///< Restore: a file name in bak/
    std::string error;                     ///< Invalid: a one-line message for the user
    /// Mode::Run with a verb ("--toggle", "--run NAME", ...): the command for the running copy,
    /// without the "@Tova-IPC:" prefix ("Toggle", "Run:NAME"); empty without a verb.
    std::string request;
    /// The verb may start the program when no copy runs for the data folder (else it needs one).
    bool requestStarts = false;
};

/// A command-line verb that is handed to the running copy over the instance channel.
struct CommandVerb {
    std::string_view option;   ///< "--toggle"
    std::string_view command;  ///< "Toggle": the request word
    std::string_view value;    ///< name of the value it takes ("ID|NAME"), empty for none
    bool startsProgram;        ///< true: started when no copy runs; false: needs a running copy
    std::string_view help;     ///< one line for the usage text
};

/// Every verb, in the order of the usage text.
std::span<const CommandVerb> CommandVerbs();

/// Parses the arguments after the program name (UTF-8). Exactly three arguments whose first is
/// "createCacheIcon" (case-sensitive) select the icon mode; otherwise "--data-dir DIR", "--help",
/// "--version" and "--bridge" are recognised, arguments that do not start with "--" are ignored
/// (the auto-start shortcut passes "-AutoStart"), and an unknown "--" option, a missing or empty
/// DIR, or a "--bridge" with fewer than two or more than six values gives Mode::Invalid.
/// "--bridge" takes every argument after it; so does "--import", which needs at least one path.
/// One verb of CommandVerbs() may be given (with its value as the next argument); a second verb,
/// a verb without its value, or a verb before "--bridge" or "--import" gives Mode::Invalid.
/// "--explain" makes the request of "--query TEXT" "Explain:TEXT"; without "--query" it is
/// invalid.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

/// Carries out Mode::Backups or Mode::Restore on the item database `dbPath` and its backup
/// folder `backupDir`, printing through `print` (text, is-error). A restore first keeps the
/// current items as a new backup; a running copy takes the restored items up by itself. Returns
/// the exit code: 0 when done, 1 when the name is refused (it must be a plain file name in bak/,
/// without folders or ".."), missing, holds no items or could not be put in place.
int RunBackupCommand(const CommandLine& cl, const std::string& dbPath, const std::string& backupDir,
                     const std::function<void(const std::string& text, bool error)>& print);

/// The text printed for "--help".
std::string UsageText();

/// The answer of a command line that ends the process before anything starts: "--help" and
/// "--version" write their text to `out` (exit code 0), bad input writes the error and the usage
/// text to `err` (exit code 2). Nothing for the modes that go on.
std::optional<int> AnswerWithoutStarting(const CommandLine& cl,
                                         const std::function<void(const std::string&)>& out,
                                         const std::function<void(const std::string&)>& err);

/// The show requests the instance channel carries (platform/instance_channel.h).
using platform::BuildShowRequest;
using platform::kShowCommand;
using platform::kShowRequestPrefix;
using platform::ParseShowRequest;

/// The request text of a verb with a value: command + ":" + value.
std::string VerbRequest(std::string_view command, std::string_view value);

using platform::IsWinShowRequest;

}  // namespace tovo::shell
