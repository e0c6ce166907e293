// Today's date as the system clock tells it, in UTC.
#pragma once

namespace norvane {

struct CalendarDate {
  unsigned year = 0;
  unsigned month = 0;  // 1 to 12
  unsigned day = 0;    // 1 to 31
};

CalendarDate utc_today();

}  // namespace norvane
