// JSON text for the records the program writes and the station reads, over nlohmann/json:
// an object built field by field on one line, and the fields of such a line read back.
// Nothing here throws: text that is not JSON reads as an object without fields.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The fields keep the order they were added in, so that "type" leads every record.
struct JsonObject {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
};

// Strings are UTF-8; a byte that is not part of a well-formed UTF-8 sequence is written as
// the code point of the same value, so that every line stays valid JSON and keeps the byte.
void JsonString(JsonObject& object, const char* key, const std::string& value);
void JsonNumber(JsonObject& object, const char* key, double value, int decimals = 0);
void JsonBool(JsonObject& object, const char* key, bool value);
void JsonNull(JsonObject& object, const char* key);
// `value` as a nested object (or null, where its value was made null).
void JsonNested(JsonObject& object, const char* key, const JsonObject& value);
// The finished object, "{...}" on one line.
std::string JsonClosed(const JsonObject& object);

// A string field's text; empty for a missing field or one that is not a string.
std::string JsonStringField(const std::string& line, const char* key);
// A number field; `otherwise` for a missing field or one that is not a number.
double JsonNumberField(const std::string& line, const char* key, double otherwise = 0);
