#include "ExtensionHost.h"

namespace vesmara::platform {

std::string ExtensionItem::description() const {
    std::string text = "<ExtensionItem: userInfo=";
    text += userInfo_ ? userInfo_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "(null)";
    text += ">";
    return text;
}

void ExtensionContext::completeRequestReturningItems(std::vector<ExtensionItem> items) {
    if (!completion_) return;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    completion(std::move(items));
}

std::string quotedLogLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 4);
    line.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': line += "\\\""; break;
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        default: line.push_back(c);
        }
    }
    line += "\"\n";
    return line;
}

} // namespace vesmara::platform
