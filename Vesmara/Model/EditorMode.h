#pragma once

namespace vesmara {

// Whether an editor sheet creates a record (`new_`) or changes one (`edit`).
enum class EditorMode { new_, edit };

} // namespace vesmara
