// The deferred message box: a pending text, an armed flag and a one-shot host timer that polls the
// left mouse button every 0.12 s. Everything runs on the main thread, so no lock is needed.
#include "projector/deferred_message.h"

#include <memory>

namespace cinema {

namespace {

constexpr Float64 kPollSeconds = 0.12;

struct DeferredMessageState {
  String pendingText;
  Bool armed = false;
  std::unique_ptr<HostTimer> timer;  // destroyed with the module: a pending timer is cancelled
};

DeferredMessageState& State() {
  static DeferredMessageState state;
  return state;
}

void OnDeferredMessageTimer();

void ArmDeferredMessageTimer() {
  DeferredMessageState& state = State();
  std::unique_ptr<HostTimer> timer = CreateTimer(kPollSeconds, OnDeferredMessageTimer);
  if (!timer) {
    state.armed = false;  // the text stays pending until the next ShowMessageLater
    return;
  }
  state.timer = std::move(timer);
}

void OnDeferredMessageTimer() {
  DeferredMessageState& state = State();
  BaseContainer input;
  if (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, input) && input.GetBool(BFM_INPUT_VALUE)) {
    ArmDeferredMessageTimer();
    return;
  }
  state.armed = false;
  MessageDialog(MESSAGE_OK | MESSAGE_ICON_WARNING, state.pendingText);
}

}  // namespace

void ShowMessageLater(const String& text) {
  if (!GeIsMainThread()) return;
  DeferredMessageState& state = State();
  state.pendingText = text;
  if (state.armed) return;
  state.armed = true;
  ArmDeferredMessageTimer();
}

void EndDeferredMessages() {
  DeferredMessageState& state = State();
  state.timer.reset();
  state.armed = false;
  state.pendingText = String();
}

}  // namespace cinema
