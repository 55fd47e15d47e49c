#include "platform/linux/modal_loops_linux.h"

#include <algorithm>
#include <vector>

namespace tovo::platform::linux_os {
namespace {

// UI thread only.
std::vector<GtkDialog*>& OpenDialogs() {
    static std::vector<GtkDialog*> open;
    return open;
}

bool& Ending() {
    static bool ending = false;
    return ending;
}

}  // namespace

int RunModalDialog(GtkDialog* dialog) {
    if (Ending()) return GTK_RESPONSE_DELETE_EVENT;
    std::vector<GtkDialog*>& open = OpenDialogs();
    open.push_back(dialog);
    const int response = gtk_dialog_run(dialog);
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
    return response;
}

void EndModalLoops() {
    Ending() = true;
    // Innermost first; each answer only marks its loop to return, so the list stays as it is.
    const std::vector<GtkDialog*> open = OpenDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        gtk_dialog_response(*it, GTK_RESPONSE_DELETE_EVENT);
}

int OpenModalLoops() {
    return static_cast<int>(OpenDialogs().size());
}

}  // namespace tovo::platform::linux_os
