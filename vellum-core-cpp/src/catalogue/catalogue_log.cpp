// Console lines of the catalogue library: one process-wide sink behind a mutex.
#include "catalogue/catalogue_log.h"

#include <mutex>

namespace vellum_core {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

CatalogueLogSink& Sink() {
  static CatalogueLogSink sink;
  return sink;
}

}  // namespace

void SetCatalogueLogSink(CatalogueLogSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

void LogCatalogueLine(const std::string& line) {
  CatalogueLogSink sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  if (sink) sink(line);
}

}  // namespace vellum_core
