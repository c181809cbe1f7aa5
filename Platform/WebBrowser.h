#pragma once

#include <string>
#include <vector>

namespace vesmara::platform {

// The desktop's default web browser: hands it a web address to show. The
// app's own (Vesmara/Views/App/DesktopWebBrowser.h) goes through the
// desktop portal or xdg-open; it returns once the address is on its way,
// not when (or whether) a browser shows it.
class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    virtual void open(const std::string& address) = 0;
};

// Opens nothing: keeps each address it was handed, in order (for tests and
// renders, which must never start a browser).
class RecordingWebBrowser final : public WebBrowser {
public:
    void open(const std::string& address) override { opened_.push_back(address); }
    const std::vector<std::string>& opened() const { return opened_; }
    void clear() { opened_.clear(); }

private:
    std::vector<std::string> opened_;
};

} // namespace vesmara::platform
