/*
 * Reads the system clock's current UTC date through GetSystemTime and returns its year, month and
 * day.
 */
#include "io/utc_date.hpp"

#include <windows.h>

namespace norvane {

CalendarDate utc_today() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

}  // namespace norvane
