// The start-up catalogue update: the body of the worker thread the module starts when the host has
// finished starting, its two messages, and the control the module's start and end have over it (a
// stop request, and a bounded wait for its end before the thread is joined).
#pragma once

#include <chrono>
#include <string>

namespace cinema {

// Runs one catalogue sync and shows its outcome through a main-thread job (at once on the main
// thread): the newer-plugin message once per process, or the download-failed message after a failed
// first run. Shows nothing once a stop was requested. Never throws.
void StartupUpdateThread();

// "A newer projector database is available, ..." and "Kestrove could not download the projector
// database. ..." with the sync's error. Main thread only.
void ShowNewerPluginNeededMessage();
void ShowDownloadFailedMessage(const std::string& error);

// Call on the main thread right before starting the worker: a fresh stop request, and the worker
// counts as running until StartupUpdateWorkerFinished. Call StartupUpdateWorkerFinished also when the
// thread could not be started.
void StartupUpdateWorkerStarting();
// Called by the worker thread after StartupUpdateThread returned.
void StartupUpdateWorkerFinished();
// Asks the running worker to stop: its transfer is interrupted and it shows nothing. Any thread.
void RequestStartupUpdateStop();
// Waits up to `bound` for the worker to finish; true when it has (or none runs).
bool WaitForStartupUpdateEnd(std::chrono::milliseconds bound);

// Clears the once-per-process newer-plugin flag and the stop request (tests only).
void ResetStartupUpdateForTesting();

}  // namespace cinema
