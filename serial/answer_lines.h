// The lines of an adapter's answer as a person is shown them.
#pragma once

#include <string>

#include "serial_link.h"

// The line that names the model, else the first line that is not the final OK: the model
// line of "AATI2", the version line of "AATI5". Bytes outside printable ASCII are
// escaped, so that a device's garbage cannot steer the terminal.
std::string AnswerLine(const ReplyText& reply);
