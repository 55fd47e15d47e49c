#pragma once
// The desktop's icons through GTK's icon theme, GIO's file information and gdk-pixbuf's image
// loaders (the SVG loader included). Needs no display: the extraction process uses it without
// opening one. One renderer serves one thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/icon_port.h"

namespace tovo::platform::linux_os {

struct IconRendererOptions {
    std::string themeName;                ///< icon theme; the toolkit's fallback when empty
    std::vector<std::string> searchPath;  ///< icon folders; the XDG data folders when empty
    std::vector<std::string> appDirs;     ///< desktop entry folders; XDG "applications" when empty
};

class GtkIconRenderer final : public platform::IconRenderer {
public:
    explicit GtkIconRenderer(IconRendererOptions options);
    ~GtkIconRenderer() override;

    std::string RenderImage(std::string_view bytes, int pixels) override;
    std::string RenderImageFile(const std::string& path, int pixels) override;
    std::string ThemeIcon(const std::string& name, int pixels) override;
    std::string FileIcon(const std::string& path, int pixels) override;
    std::string ContentType(const std::string& path) override;
    bool IsProgram(const std::string& path) override;
    std::vector<platform::InstalledApp> InstalledApps() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The icon theme the desktop uses (the toolkit's setting; needs the toolkit started), or empty.
std::string CurrentIconThemeName();

}  // namespace tovo::platform::linux_os
