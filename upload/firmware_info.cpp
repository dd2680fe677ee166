/*
 * Answers from a compile-time macro, so one build gives one answer.
 */
#include "firmware_info.h"

bool FirmwareIsStandIn() {
#ifdef KT90_STANDIN_FIRMWARE
  return true;
#else
  return false;
#endif
}
