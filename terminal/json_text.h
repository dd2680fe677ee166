// JSON text for the records the program writes and the station reads: an object built
// field by field on one line, and the fields of such a line read back.
#pragma once

#include <string>

struct JsonObject {
  std::string text = "{";
};

// Strings are UTF-8; a byte that is not part of a valid UTF-8 sequence is written as the
// code point of the same value, so that every line stays valid JSON.
void JsonString(JsonObject& object, const char* key, const std::string& value);
void JsonNumber(JsonObject& object, const char* key, double value, int decimals = 0);
void JsonBool(JsonObject& object, const char* key, bool value);
void JsonNull(JsonObject& object, const char* key);
// `value` is already JSON (a nested object).
void JsonRaw(JsonObject& object, const char* key, const std::string& value);
// The finished object, "{...}".
std::string JsonClosed(const JsonObject& object);
std::string JsonQuoted(const std::string& value);

// The raw value of top-level `key` in a one-line object this program wrote (no blanks) ("12", "\"text\"",
// "null", "{...}"); empty when the object has no such field.
std::string JsonField(const std::string& line, const char* key);
// A string field's text, unescaped; empty for a missing field or one that is not a string.
std::string JsonStringField(const std::string& line, const char* key);
// A number field; `otherwise` for a missing field or one that is not a number.
double JsonNumberField(const std::string& line, const char* key, double otherwise = 0);
