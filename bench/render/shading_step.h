// The render benchmarks' reference: the bare shading step of the stand-in renderer, one
// LightArriving call (an omni light's diffuse term at a fixed hit, no ray and no shader). A frame's
// time is compared with pixels x samples x lights x this step.
#pragma once

// Seconds per step: the best of `repeats` timings of 10^7 calls, each call's inputs passed through
// DoNotOptimize so the compiler cannot hoist it out of the loop.
double ShadingStepSeconds(int repeats);
