// --json: one run told as JSON Lines on standard output (docs/json-lines.md), for a script
// or the station; the human output goes to standard error instead. Every record holds
// "type" and "t", the seconds since the run started.
#pragma once

#include <string>

#include "json_text.h"
#include "port_description.h"
#include "run_facts.h"

inline constexpr int JsonSchemaVersion = 1;

// Moves the human output to standard error and keeps standard output for the records;
// false when the descriptors could not be moved (nothing is written then).
bool JsonEventsBegin();
bool JsonEventsOn();

// "start": the port and what the system says of it, the tool's version and the image set.
void JsonStartRecord(const std::string& port, bool checkOnly);
// "adapter", once the firmware line came (or at the end, with what came).
void JsonAdapterRecord(bool atEnd);
// "end": `completed`, the exit status and, when not completed, a short reason word (from
// `cause` when given, else from the boxes the run answered) and the system's `message`.
void JsonEndRecord(int exitStatus, bool completed, const std::string& cause = "",
                   const std::string& message = "");

// "status": each step the main window shows, with its text and its word.
void JsonStatusRecord(Step step);
// "box": a box or the abort question, once answered.
void JsonBoxRecord(Box box, BoxAnswer answer);
// What the upload window draws: a "status" for each step it comes to (the images'
// "uploading" once for the set), a "progress" for the counter a few times a second.
void JsonUploadStep(Step step);
void JsonUploadProgress(const UploadProgress& progress);

// The word a "status" record gives its step, and back; false for a word of no step.
const char* StepWordOf(Step step);
bool StepOfWord(const std::string& word, Step& step);

// The USB identity as an object, or null for a port that is not on USB.
JsonObject UsbJson(const PortDescription& port);
// The SHA-256 of the six images in sending order, as they would be flashed.
std::string ImageSetDigest();
