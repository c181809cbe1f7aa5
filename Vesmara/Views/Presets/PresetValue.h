#pragma once

#include "Model/Preset.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

// A preset travels between the screens (the detail screen hands its copy
// to the editor) as an opaque value.
Q_DECLARE_METATYPE(vesmara::Preset)

namespace vesmara {

inline QVariant presetVariant(const Preset& preset) { return QVariant::fromValue(preset); }
inline QVariant presetVariant(const std::optional<Preset>& preset) {
    return preset ? QVariant::fromValue(*preset) : QVariant();
}
inline std::optional<Preset> presetFromVariant(const QVariant& value) {
    if (!value.isValid() || value.metaType() != QMetaType::fromType<Preset>()) return std::nullopt;
    return value.value<Preset>();
}

} // namespace vesmara
