#pragma once

#include "Platform/WebBrowser.h"

namespace vesmara {

// The desktop's default web browser, as the desktop itself chooses it:
// through the desktop portal's OpenURI where the session bus offers one
// (which also serves a sandboxed app), else through xdg-open, else through
// whatever Qt's desktop services find. Hands the address on and returns at
// once; a portal that answers with an error is followed by xdg-open.
class DesktopWebBrowser final : public platform::WebBrowser {
public:
    void open(const std::string& address) override;
};

} // namespace vesmara
