// The SDL window driver: one real window showing the screen surface through a renderer,
// scaled by whole numbers without blur, and the same window covering the desktop for the
// full-screen modes.
#pragma once

#include <memory>
#include <string>

#include "platform/window_driver.h"

namespace korva::platform {

// Null when SDL cannot open a window here; `error` then says why.
std::unique_ptr<WindowDriver> OpenSdlWindowDriver(std::string& error);

} // namespace korva::platform
