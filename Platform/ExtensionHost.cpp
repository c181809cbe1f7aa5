#include "ExtensionHost.h"

namespace vesmara::platform {

const std::string* ExtensionItem::userInfoText() const {
    if (!userInfo_) return nullptr;
    if (!text_) text_ = userInfo_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return &*text_;
}

std::string ExtensionItem::description() const {
    const auto* text = userInfoText();
    return "<ExtensionItem: userInfo=" + (text ? *text : std::string("(null)")) + ">";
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
