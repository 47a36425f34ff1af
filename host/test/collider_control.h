// Test control of the ray collider (GeRayCollider in cinema/render.h): how often colliders
// rebuilt their hierarchy. Tests and the runner only; module code never includes it.
#pragma once

namespace cinema_test {

class Colliders {
 public:
  // Rebuilds of all colliders since the process started (Host::Reset does not clear it: tests
  // compare the count before and after what they do). Thread-safe.
  static long long Rebuilds();
};

}  // namespace cinema_test
