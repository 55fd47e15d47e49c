// The program's own save paths in a loop, for the crash harness: saves document after document
// and reports each finished save on stdout, until it is killed.
//
//   save_victim jdb DATA_DIR SMALL_FILE LARGE_FILE FIRST
//   save_victim cfg DATA_DIR SMALL_FILE LARGE_FILE FIRST
//   save_victim merge DATA_DIR SMALL_FILE LARGE_FILE FIRST
//   save_victim jdb|cfg|merge DATA_DIR SMALL_FILE LARGE_FILE clean   (only the clean-up, then exit)
//
// Save number n writes the small document for even n and the large one for odd n, each with n
// put in place of every "#N#", to JDB.json (the item database store) or, as the value of the key
// "crashProbe", to cfg.ini (the configuration file). A start first removes what earlier, killed
// runs left behind, as the program does.
//
// "merge" plays the launcher page while another program replaces JDB.json: save number n loads
// the items as the page does (the small document when there are none), adds item "o<n>" to group
// "1" and saves, so every save that finds the file replaced goes through the merge.
#include <stdio.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "shell/config.h"
#include "store/jdb_store.h"
#include "desktop/stale_temporaries.h"

namespace {

std::string Numbered(const std::string& text, unsigned long n) {
    std::string out;
    const std::string mark = "#N#";
    size_t from = 0;
    for (size_t at; (at = text.find(mark, from)) != std::string::npos; from = at + mark.size())
        out.append(text, from, at - from).append(std::to_string(n));
    return out.append(text, from);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fputs("usage: save_victim jdb|cfg DATA_DIR SMALL_FILE LARGE_FILE FIRST\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    std::string dir = argv[2];
    if (dir.empty() || dir.back() != '/') dir += '/';
    const auto small = tovo::sys::ReadFile(argv[3]);
    const auto large = tovo::sys::ReadFile(argv[4]);
    if (!small || !large || (kind != "jdb" && kind != "cfg" && kind != "merge")) return 2;
    const std::string first = argv[5];
    const int removed = tovo::desktop::RemoveStaleTemporaries(dir);
    if (first == "clean") {
        printf("removed %d\n", removed);
        return 0;
    }
    unsigned long n = std::stoul(first);

    tovo::store::JdbStore jdb(dir + "JDB.json", dir + "bak/");
    const tovo::shell::ConfigFile cfg(dir + "cfg.ini");
    for (;; ++n) {
        std::string doc = Numbered(n % 2 == 0 ? *small : *large, n);
        if (kind == "merge") {
            using Json = nlohmann::ordered_json;
            const std::string loaded = jdb.LoadForPage();
            Json items = Json::parse(loaded, nullptr, false);
            if (!items.is_object() || !items.contains("data"))
                items = Json::parse(doc, nullptr, false);
            const std::string id = "o" + std::to_string(n);
            items["data"]["1"]["item"][id] = {{"o", n}, {"n", id}, {"u", "/usr/bin/program"}};
            doc = items.dump();
        }
        const bool saved = kind == "cfg" ? cfg.Write("crashProbe", doc) : jdb.Save(doc);
        if (!saved) {
            fprintf(stderr, "save %lu failed\n", n);
            return 1;
        }
        printf("%lu\n", n);
        fflush(stdout);
    }
}
