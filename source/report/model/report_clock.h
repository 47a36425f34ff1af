// The local date and time the report prints (today's date of a new report, the PDF's creation
// date), read from the C library in one place.
#pragma once

#include <ctime>

namespace cinema {

// The current local time.
std::tm ReportLocalTime();

}  // namespace cinema
