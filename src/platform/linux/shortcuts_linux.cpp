#include "platform/linux/shortcuts_linux.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include "platform/linux/desktop_entry_linux.h"
#include "platform/files.h"
#include "platform/linux/gobject_ptr_linux.h"

namespace tovo::platform::linux_os {

std::string LinuxShortcutWriter::DesktopFolder() const {
    std::string folder = desktopFolder_;
    if (folder.empty()) {
        const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
        if (desktop) {
            folder = desktop;
        } else if (const char* home = g_get_home_dir()) {
            folder = std::string(home) + "/Desktop";
        }
    }
    if (folder.empty() || folder.find('\0') != std::string::npos) return {};
    if (!sys::MakeDirectories(folder)) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool LinuxShortcutWriter::Write(const platform::ShortcutPlan& plan) {
    if (plan.file.empty() || plan.file.find('\0') != std::string::npos) return false;
    const std::string text = BuildDesktopEntry(plan, plan.targetKind);
    if (!sys::WriteFileAtomic(plan.file, text)) return false;
    ::chmod(plan.file.c_str(), 0755);

    platform::linux_os::GObjectPtr<GFile> file(g_file_new_for_path(plan.file.c_str()));
    g_file_set_attribute_string(file.get(), "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE,
                                nullptr, nullptr);
    gchar* checksum = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
    if (checksum) {
        g_file_set_attribute_string(file.get(), "metadata::xfce-exe-checksum", checksum,
                                    G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        g_free(checksum);
    }
    return true;
}

}  // namespace tovo::platform::linux_os
