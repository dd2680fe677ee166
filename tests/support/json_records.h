// The program's JSON Lines read strictly, and checked against the schema that
// docs/json-lines.md documents (and, for the station's report, its records).
#pragma once

#include <map>
#include <string>
#include <vector>

enum class JsonKind { String, Number, Bool, Null, Object };

struct JsonValue {
  JsonKind kind = JsonKind::Null;
  std::string text;  // a string's text unescaped, else the raw value
  std::map<std::string, JsonValue> fields;  // an object's
};

// One line that must be one JSON object and nothing else; false with `error` otherwise.
bool ParseJsonLine(const std::string& line, JsonValue& object, std::string& error);
// The two sets of records docs/json-lines.md documents: a run's --json records and the
// station's --report.
enum class RecordSet { Run, StationReport };

// What is wrong with each line of `records` against the documented schema (every line
// must parse, have a known "type" and that type's fields with their kinds).
std::vector<std::string> SchemaProblems(const std::string& records,
                                        RecordSet set = RecordSet::Run);
// The records of `records` whose "type" is `type`, parsed (lines that do not parse are
// left out: SchemaProblems names them).
std::vector<JsonValue> RecordsOfType(const std::string& records, const std::string& type);
