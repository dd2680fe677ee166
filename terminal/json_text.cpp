#include "json_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The length of the UTF-8 sequence at `at`, 0 when the bytes there are not one.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead >= 0xf0 && lead < 0xf5 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
  return length;
}

void AppendEscaped(std::string& out, unsigned code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
  out += escaped;
}

void Key(JsonObject& object, const char* key) {
  if (object.text.size() > 1) object.text += ',';
  object.text += JsonQuoted(key);
  object.text += ':';
}

// The end of the JSON value starting at `at`: past a string's closing quote, an object's
// closing brace, or a plain value's last character.
std::size_t ValueEnd(const std::string& line, std::size_t at) {
  if (line[at] == '"') {
    for (std::size_t i = at + 1; i < line.size(); ++i) {
      if (line[i] == '\\') ++i;
      else if (line[i] == '"') return i + 1;
    }
    return line.size();
  }
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = at; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') quoted = true;
    else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (c == ',' && depth == 0) return i;
  }
  return line.size();
}

unsigned HexValue(const std::string& digits) {
  return static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 16));
}

void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

}  // namespace

std::string JsonQuoted(const std::string& value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      AppendEscaped(out, c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (std::size_t length = Utf8Length(value, i)) {
      out.append(value, i, length);
      i += length - 1;
    } else {
      AppendEscaped(out, c);
    }
  }
  return out + "\"";
}

void JsonString(JsonObject& object, const char* key, const std::string& value) {
  Key(object, key);
  object.text += JsonQuoted(value);
}

void JsonNumber(JsonObject& object, const char* key, double value, int decimals) {
  Key(object, key);
  char number[40];
  std::snprintf(number, sizeof number, "%.*f", decimals, value);
  object.text += number;
}

void JsonBool(JsonObject& object, const char* key, bool value) {
  Key(object, key);
  object.text += value ? "true" : "false";
}

void JsonNull(JsonObject& object, const char* key) {
  Key(object, key);
  object.text += "null";
}

void JsonRaw(JsonObject& object, const char* key, const std::string& value) {
  Key(object, key);
  object.text += value;
}

std::string JsonClosed(const JsonObject& object) { return object.text + "}"; }

// Walks the object's own fields, key by key, so that a field of a nested object or text
// inside a string is never taken for one of them.
std::string JsonField(const std::string& line, const char* key) {
  const std::string wanted = JsonQuoted(key);
  if (line.empty() || line[0] != '{') return "";
  for (std::size_t at = 1; at < line.size() && line[at] == '"';) {
    std::size_t keyEnd = ValueEnd(line, at);
    if (keyEnd >= line.size() || line[keyEnd] != ':') return "";
    std::size_t start = keyEnd + 1;
    std::size_t end = start < line.size() ? ValueEnd(line, start) : line.size();
    if (line.compare(at, keyEnd - at, wanted) == 0) return line.substr(start, end - start);
    if (end >= line.size() || line[end] != ',') return "";
    at = end + 1;
  }
  return "";
}

std::string JsonStringField(const std::string& line, const char* key) {
  std::string raw = JsonField(line, key);
  if (raw.size() < 2 || raw.front() != '"') return "";
  std::string text;
  for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    char c = raw[++i];
    if (c == 'u' && i + 4 < raw.size()) {
      AppendUtf8(text, HexValue(raw.substr(i + 1, 4)));
      i += 4;
    } else {
      text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
  }
  return text;
}

double JsonNumberField(const std::string& line, const char* key, double otherwise) {
  std::string raw = JsonField(line, key);
  if (raw.empty() || raw == "null" || raw.front() == '"') return otherwise;
  return std::strtod(raw.c_str(), nullptr);
}
