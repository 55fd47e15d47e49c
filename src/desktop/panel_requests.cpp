#include "desktop/panel_requests.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/instance_channel.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "webhost/page_scripts.h"
#include "webhost/script_text.h"

namespace tovo::desktop {

namespace {

double OrderOf(const nlohmann::json& o, const char* key) {
    if (!o.is_object()) return 0;
    auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<double>() : 0;
}

constexpr std::string_view kErrorPrefix = "error: ";

std::string Error(std::string_view reason) {
    return std::string(kErrorPrefix) + std::string(reason);
}

}  // namespace

std::optional<ItemRef> FindItem(std::string_view jdbJson, std::string_view idOrName) {
    nlohmann::json db = nlohmann::json::parse(jdbJson.begin(), jdbJson.end(), nullptr, false);
    if (db.is_discarded() || !db.is_object()) return std::nullopt;
    auto data = db.find("data");
    if (data == db.end() || !data->is_object()) return std::nullopt;

    std::vector<std::pair<std::string, const nlohmann::json*>> groups;
    for (auto it = data->begin(); it != data->end(); ++it) {
        if (!it->is_object()) continue;
        auto items = it->find("item");
        if (items == it->end() || !items->is_object()) continue;
        if (items->contains(idOrName)) return ItemRef{it.key(), std::string(idOrName)};
        groups.emplace_back(it.key(), &*it);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return OrderOf(*a.second, "order") < OrderOf(*b.second, "order");
    });
    for (const auto& [cid, group] : groups) {
        const nlohmann::json& items = (*group)["item"];
        std::vector<std::pair<std::string, const nlohmann::json*>> sorted;
        for (auto it = items.begin(); it != items.end(); ++it) sorted.emplace_back(it.key(), &*it);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return OrderOf(*a.second, "o") < OrderOf(*b.second, "o");
        });
        for (const auto& [id, item] : sorted) {
            if (!item->is_object()) continue;
            auto name = item->find("n");
            if (name != item->end() && name->is_string() && *name == idOrName)
                return ItemRef{cid, id};
        }
    }
    return std::nullopt;
}

std::string SearchScript(std::string_view text) {
    return "javascript:Fn.menu.top.searchShow();$('#searchInput').val('" +
           webhost::EscapeScriptText(text) + "').trigger('input');";
}

std::optional<SearchQuestion> ParseSearchQuestion(std::string_view text) {
    std::optional<std::string> request = shell::ParseShowRequest(text);
    if (!request) return std::nullopt;
    for (const auto& [command, explain] : {std::pair{"Query:", false}, std::pair{"Explain:", true}})
        if (request->starts_with(command))
            return SearchQuestion{request->substr(std::string_view(command).size()), explain};
    return std::nullopt;
}

std::string SearchQuestionScript(std::string_view token, const SearchQuestion& question) {
    const std::string t = webhost::EscapeScriptText(token);
    return "javascript:if(window.Fn&&Fn.search&&Fn.search.reply)Fn.search.reply('" + t + "','" +
           webhost::EscapeScriptText(question.text) + "'," + (question.explain ? "true" : "false") +
           ");else sendMessage('search','answer','" + t + "','');";
}

bool IsErrorAnswer(std::string_view answer) {
    return answer.starts_with(kErrorPrefix);
}

std::string AnswerPanelRequest(std::string_view text, const PanelRequestHandlers& h) {
    std::optional<std::string> parsed = shell::ParseShowRequest(text);
    if (!parsed) return Error("not a request");
    const std::string& request = *parsed;
    const size_t colon = request.find(':');
    const std::string command = request.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : request.substr(colon + 1);
    auto call = [](const auto& f, auto... args) {
        if (!f) return Error("not available");
        f(args...);
        return std::string();
    };

    if (command == "WinShow" || command == "Show") return call(h.toggle, true);
    if (command == "Toggle") return call(h.toggle, false);
    if (command == "Hide") return call(h.hide);
    if (command == "Settings") return call(h.openSettings);
    if (command == "Quit") return call(h.quit);
    if (command == "HotKeys") return h.hotkeyReport ? h.hotkeyReport() : Error("not available");
    if (command == "ImportApps") return call(h.importApps);
    if (command == "Run") {
        if (value.empty()) return Error("--run needs an item id or name");
        if (!h.itemDatabase || !h.runPageScript) return Error("not available");
        std::optional<ItemRef> item = FindItem(h.itemDatabase(), value);
        std::optional<std::string> script;
        if (item) script = webhost::RunItemScript(item->cid, item->id, false);
        if (!script) return Error("no item with the id or name \"" + value + "\"");
        h.runPageScript(*script);
        return {};
    }
    if (command == "Query" || command == "Explain")
        return Error("the panel page answers searches; this copy cannot ask it");
    if (command == "Search") {
        if (!h.toggle || !h.runPageScript) return Error("not available");
        h.toggle(true);
        h.runPageScript(SearchScript(value));
        return {};
    }
    return Error("unknown command \"" + command + "\"");
}

std::optional<int> SettleWithRunningCopy(platform::InstanceChannel& channel,
                                         const shell::AppState& app, const shell::CommandLine& cl,
                                         const PrintLine& print) {
    auto askRunningCopy = [&]() -> std::optional<int> {
        std::optional<std::string> answer =
            channel.Request(app.instanceKey, shell::BuildShowRequest(cl.request));
        if (!answer) return std::nullopt;
        const bool failed = IsErrorAnswer(*answer);
        if (failed && !answer->ends_with('\n')) answer->push_back('\n');
        print(*answer, failed);
        return failed ? 1 : 0;
    };
    if (!cl.request.empty() && !cl.requestStarts) {
        if (std::optional<int> code = askRunningCopy()) return *code;
        print("tovo: no copy of Tovo is running for the data folder \"" + app.dataDir + "\"\n",
              true);
        return 1;
    }
    if (app.dataDir.empty() || !sys::MakeDirectories(app.dataDir)) {
        print("tovo: cannot use the data folder \"" + app.dataDir + "\"\n", true);
        return 1;
    }
    switch (channel.Claim(app.instanceKey)) {
        case platform::InstanceRole::Second:
            if (!cl.request.empty()) return askRunningCopy().value_or(1);
            channel.Send(app.instanceKey, shell::BuildShowRequest(shell::kShowCommand));
            return 0;
        case platform::InstanceRole::Failed:
            print("tovo: the single-instance channel is unavailable; running without it\n", true);
            return std::nullopt;
        case platform::InstanceRole::First: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tovo::desktop
