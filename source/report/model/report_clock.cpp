// Local time for the report's dates.
#include "report/model/report_clock.h"

namespace cinema {

std::tm ReportLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace cinema
