// The input state the module polls: the left mouse button, scripted over virtual time.
#include "core/host_state.h"

namespace cinema {

Bool GetInputState(Int32 device, Int32 channel, BaseContainer& result) { return false; }

}  // namespace cinema

namespace cinema_test {

void Input::PressLeftButton(long long fromMs, long long untilMs) {}
void Input::SetLeftButton(bool down) {}
void Input::Clear() {}
int Input::Reads() { return 0; }

}  // namespace cinema_test
