// Process-wide counts of the exceptions caught while the desktop's main frame, a project child
// frame or an image child frame closed. The desktop frame counts them; the application's state
// report reads them. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace Vantor {

struct SFrameCloseExceptions {
    std::atomic<int32_t> mainFrame{0};
    std::atomic<int32_t> projectChildFrame{0};
    std::atomic<int32_t> imageChildFrame{0};
};

SFrameCloseExceptions& FrameCloseExceptions();

} // namespace Vantor
