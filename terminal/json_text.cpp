#include "json_text.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// The length of the well-formed UTF-8 sequence at `at` (no overlong form, no surrogate,
// nothing past U+10FFFF), 0 when the bytes there are not one.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  unsigned lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead >= 0xf0 && lead < 0xf5 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  unsigned second = static_cast<unsigned char>(text[at + 1]);
  unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
  return length;
}

// `value` as well-formed UTF-8: a stray byte becomes the code point of its value.
std::string WellFormed(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned c = static_cast<unsigned char>(value[i]);
    std::size_t length = c < 0x80 ? 1 : Utf8Length(value, i);
    if (length == 0) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out.append(value, i, length);
      i += length - 1;
    }
  }
  return out;
}

// The line's top-level field `key`; false when the line is no object or has no such field.
bool TopField(const std::string& line, const char* key, Json& field) {
  Json object = Json::parse(line, nullptr, false);
  if (!object.is_object()) return false;
  auto found = object.find(key);
  if (found == object.end()) return false;
  field = std::move(*found);
  return true;
}

}  // namespace

void JsonString(JsonObject& object, const char* key, const std::string& value) {
  object.value[key] = WellFormed(value);
}

void JsonNumber(JsonObject& object, const char* key, double value, int decimals) {
  if (decimals == 0) {
    object.value[key] = static_cast<std::int64_t>(std::llround(value));
    return;
  }
  double scale = std::pow(10.0, decimals);
  object.value[key] = std::round(value * scale) / scale;
}

void JsonBool(JsonObject& object, const char* key, bool value) { object.value[key] = value; }

void JsonNull(JsonObject& object, const char* key) { object.value[key] = nullptr; }

void JsonNested(JsonObject& object, const char* key, const JsonObject& value) {
  object.value[key] = value.value;
}

// Every string was made well-formed on the way in; replacing what is not is only the
// library's way of never throwing.
std::string JsonClosed(const JsonObject& object) {
  return object.value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JsonStringField(const std::string& line, const char* key) {
  Json field;
  return TopField(line, key, field) && field.is_string() ? field.get<std::string>() : "";
}

double JsonNumberField(const std::string& line, const char* key, double otherwise) {
  Json field;
  return TopField(line, key, field) && field.is_number() ? field.get<double>() : otherwise;
}
