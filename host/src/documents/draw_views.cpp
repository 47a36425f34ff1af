// View redraws: the stand-in draws nothing; each DrawViews call is counted with its flags.
#include "core/host_state.h"
#include "documents/viewport_input.h"

namespace cinema {

Bool DrawViews(Int32 flags) {
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", "DrawViews off the main thread", flags);
    return false;
  }
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.inputMutex);
    st.drawViewsCalls.push_back(flags);
  }
  host::LogEvent("drawViews", "", flags);
  host::RedrawCost();
  return true;
}

}  // namespace cinema

namespace cinema_test {

std::vector<Int32> Host::DrawViewsCalls() {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.inputMutex);
  return st.drawViewsCalls;
}

}  // namespace cinema_test
