#include "shell/command_line.h"

#include <algorithm>

#include "store/jdb_store.h"

namespace tovo::shell {
namespace {

CommandLine Invalid(std::string message) {
    CommandLine cl;
    cl.mode = CommandLine::Mode::Invalid;
    cl.error = std::move(message);
    return cl;
}

constexpr CommandVerb kVerbs[] = {
    {"--toggle", "Toggle", "", true, "show the panel, or hide it when it is shown"},
    {"--show", "Show", "", true, "show the panel"},
    {"--hide", "Hide", "", false, "hide the panel"},
    {"--settings", "Settings", "", false, "open the settings window"},
    {"--quit", "Quit", "", false, "quit the running copy"},
    {"--run", "Run", "ID|NAME", false, "run an item by its id or exact name"},
    {"--search", "Search", "TEXT", false, "show the panel with TEXT in its search box"},
    {"--hotkeys", "HotKeys", "", false, "list every hotkey and whether it works"},
    {"--query", "Query", "TEXT", false, "print the panel's results for TEXT as JSON"},
    {"--import-apps", "ImportApps", "", false,
     "add the applications of the desktop's menu, a group per category"},
};

// "--explain" turns the request of "--query" into this one.
constexpr std::string_view kExplainCommand = "Explain";

const CommandVerb* FindVerb(std::string_view option) {
    for (const CommandVerb& v : kVerbs)
        if (v.option == option) return &v;
    return nullptr;
}

}  // namespace

std::span<const CommandVerb> CommandVerbs() {
    return kVerbs;
}

std::string VerbRequest(std::string_view command, std::string_view value) {
    std::string text(command);
    text += ':';
    text.append(value);
    return text;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    if (args.size() == 3 && args[0] == "createCacheIcon") {
        cl.mode = CommandLine::Mode::CreateCacheIcon;
        cl.iconSource = args[1];
        cl.iconOutput = args[2];
        return cl;
    }
    constexpr std::string_view kDataDirEq = "--data-dir=";
    bool explain = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--explain") {
            explain = true;
        } else if (arg == "--data-dir" || arg.starts_with(kDataDirEq)) {
            std::string dir;
            if (arg == "--data-dir") {
                if (i + 1 >= args.size()) return Invalid("--data-dir needs a folder");
                dir = args[++i];
            } else {
                dir = arg.substr(kDataDirEq.size());
            }
            if (dir.empty()) return Invalid("--data-dir needs a folder");
            cl.dataDir = dir;
        } else if (arg == "--help") {
            cl.mode = CommandLine::Mode::Help;
        } else if (arg == "--version") {
            if (cl.mode != CommandLine::Mode::Help) cl.mode = CommandLine::Mode::Version;
        } else if (arg == "--backups" || arg == "--restore") {
            if (!cl.request.empty() || cl.mode == CommandLine::Mode::Backups ||
                cl.mode == CommandLine::Mode::Restore)
                return Invalid(arg + " cannot be combined with another command");
            if (arg == "--restore") {
                if (i + 1 >= args.size()) return Invalid("--restore needs the name of a backup");
                cl.restoreName = args[++i];
            }
            if (cl.mode == CommandLine::Mode::Run)
                cl.mode =
                    arg == "--backups" ? CommandLine::Mode::Backups : CommandLine::Mode::Restore;
        } else if ((arg == "--bridge" || arg == "--import") && !cl.request.empty()) {
            // Either would be done and the panel command silently dropped.
            return Invalid(arg + " cannot be combined with a panel command");
        } else if (arg == "--bridge") {
            size_t count = args.size() - i - 1;
            if (count < 2) return Invalid("--bridge needs a type and an action");
            if (count > 6) return Invalid("--bridge takes at most four arguments after the action");
            if (cl.mode == CommandLine::Mode::Run) cl.mode = CommandLine::Mode::Bridge;
            cl.bridgeArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg == "--import") {
            if (i + 1 >= args.size()) return Invalid("--import needs at least one path");
            if (cl.mode == CommandLine::Mode::Run) cl.mode = CommandLine::Mode::Import;
            cl.importPaths.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (const CommandVerb* verb = FindVerb(arg)) {
            if (!cl.request.empty()) return Invalid("only one of the panel commands at a time");
            if (cl.mode == CommandLine::Mode::Backups || cl.mode == CommandLine::Mode::Restore)
                return Invalid(arg + " cannot be combined with --backups or --restore");
            if (verb->value.empty()) {
                cl.request = std::string(verb->command);
            } else {
                if (i + 1 >= args.size())
                    return Invalid(std::string(arg) + " needs " + std::string(verb->value));
                cl.request = VerbRequest(verb->command, args[++i]);
            }
            cl.requestStarts = verb->startsProgram;
        } else if (arg.starts_with("--")) {
            return Invalid("unknown option " + arg);
        }
    }
    if (explain) {
        const std::string query = VerbRequest("Query", "");
        if (!cl.request.starts_with(query) || cl.mode != CommandLine::Mode::Run)
            return Invalid("--explain goes with --query");
        cl.request =
            VerbRequest(kExplainCommand, std::string_view(cl.request).substr(query.size()));
    }
    return cl;
}

std::optional<int> AnswerWithoutStarting(const CommandLine& cl,
                                         const std::function<void(const std::string&)>& out,
                                         const std::function<void(const std::string&)>& err) {
    switch (cl.mode) {
        case CommandLine::Mode::Help: out(UsageText()); return 0;
        case CommandLine::Mode::Version: out(std::string("Tovo ") + TOVO_VERSION + "\n"); return 0;
        case CommandLine::Mode::Invalid: err("tovo: " + cl.error + "\n" + UsageText()); return 2;
        case CommandLine::Mode::Run:
        case CommandLine::Mode::CreateCacheIcon:
        case CommandLine::Mode::Bridge:
        case CommandLine::Mode::Import:
        case CommandLine::Mode::Backups:
        case CommandLine::Mode::Restore: break;
    }
    return std::nullopt;
}

int RunBackupCommand(const CommandLine& cl, const std::string& dbPath, const std::string& backupDir,
                     const std::function<void(const std::string& text, bool error)>& print) {
    store::JdbStore jdb(dbPath, backupDir);
    if (cl.mode == CommandLine::Mode::Backups) {
        const std::vector<store::BackupEntry> backups = jdb.Backups();
        if (backups.empty()) print("no backups in " + jdb.backupDir() + "\n", false);
        for (const store::BackupEntry& b : backups) {
            std::string line = b.name;
            line.resize(std::max<std::size_t>(line.size() + 2, 28), ' ');
            line += b.date.empty() ? std::string(19, ' ') : b.date;
            line += "  ";
            line += b.usable ? std::to_string(b.groups) + " groups, " + std::to_string(b.items) +
                                   " items"
                             : std::string("not an item list");
            print(line + "\n", false);
        }
        return 0;
    }
    const std::string& name = cl.restoreName;
    switch (jdb.Restore(name)) {
        case store::RestoreResult::Done:
            print("restored " + name + "; the replaced items were kept as a new backup\n", false);
            return 0;
        case store::RestoreResult::BadName:
            print("tovo: \"" + name +
                      "\" is not the name of a backup: give a file name from --backups, without "
                      "folders or \"..\"\n",
                  true);
            return 1;
        case store::RestoreResult::Missing:
            print("tovo: there is no backup " + name + " in " + jdb.backupDir() + "\n", true);
            return 1;
        case store::RestoreResult::NotDatabase:
            print("tovo: " + name + " holds no item list; nothing was changed\n", true);
            return 1;
        case store::RestoreResult::KeepFailed:
            print("tovo: the current items could not be kept as a backup; nothing was changed\n",
                  true);
            return 1;
        case store::RestoreResult::WriteFailed:
            print("tovo: " + dbPath +
                      " could not be replaced; the current items are also kept in " +
                      jdb.backupDir() + "\n",
                  true);
            return 1;
    }
    return 1;
}

std::string UsageText() {
    std::string text =
        "Usage: tovo [--data-dir DIR]\n"
        "       tovo [--data-dir DIR] COMMAND\n"
        "       tovo [--data-dir DIR] --bridge TYPE ACTION [A [B [C [D]]]]\n"
        "       tovo [--data-dir DIR] --import PATH...\n"
        "       tovo [--data-dir DIR] --backups | --restore NAME\n"
        "       tovo --help | --version\n"
        "\n"
        "  --data-dir DIR     keep settings and items in DIR\n"
        "  --bridge ...       send one bridge request and print its answer\n"
        "  --import PATH...   add files, folders and shortcuts to the shown group of the\n"
        "                     running copy, as a drop onto its panel would\n"
        "  --explain          with --query: say why each result matched and how it scored\n"
        "  --backups          list the backups of the items (in bak/), newest first\n"
        "  --restore NAME     put backup NAME (a file name from --backups) in place of the\n"
        "                     items; the current items are kept as a new backup first\n"
        "  --help             show this text\n"
        "  --version          show the version\n"
        "\n"
        "Commands for the copy running on the data folder (--toggle and --show start one when\n"
        "none runs; the others fail with exit code 1):\n";
    for (const CommandVerb& v : kVerbs) {
        std::string left = "  " + std::string(v.option);
        if (!v.value.empty()) left += " " + std::string(v.value);
        if (left.size() < 21) left.resize(21, ' ');
        text += left + std::string(v.help) + "\n";
    }
    return text;
}

}  // namespace tovo::shell
