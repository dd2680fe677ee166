#include "json_records.h"

#include <cstdlib>

#include "text_lines.h"

namespace {

struct Reader {
  const std::string& s;
  std::size_t at = 0;
  std::string error;

  bool Fail(const std::string& why) {
    if (error.empty()) error = why + " at " + std::to_string(at);
    return false;
  }
  void Blank() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  }
  bool Literal(const char* word, JsonValue& value, JsonKind kind) {
    std::string w = word;
    if (s.compare(at, w.size(), w) != 0) return Fail("bad literal");
    at += w.size();
    value.kind = kind;
    value.text = w;
    return true;
  }
  bool String(std::string& text) {
    if (s[at] != '"') return Fail("string expected");
    for (++at; at < s.size(); ++at) {
      unsigned char c = static_cast<unsigned char>(s[at]);
      if (c == '"') return ++at, true;
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        text += static_cast<char>(c);
        continue;
      }
      if (++at >= s.size()) break;
      char e = s[at];
      if (e == 'u') {
        if (at + 4 >= s.size()) return Fail("short \\u escape");
        for (int i = 1; i <= 4; ++i)
          if (!std::isxdigit(static_cast<unsigned char>(s[at + i]))) return Fail("bad \\u escape");
        text += "\\u" + s.substr(at + 1, 4);
        at += 4;
      } else if (std::string("\"\\/bfnrt").find(e) != std::string::npos) {
        text += e;
      } else {
        return Fail("bad escape");
      }
    }
    return Fail("unended string");
  }
  bool Number(JsonValue& value) {
    const char* start = s.c_str() + at;
    char* end = nullptr;
    std::strtod(start, &end);
    if (end == start || !(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-'))
      return Fail("bad value");
    value.kind = JsonKind::Number;
    value.text.assign(start, static_cast<std::size_t>(end - start));
    at += value.text.size();
    return true;
  }
  bool Value(JsonValue& value) {
    Blank();
    if (at >= s.size()) return Fail("value expected");
    char c = s[at];
    if (c == '"') return value.kind = JsonKind::String, String(value.text);
    if (c == '{') return Object(value);
    if (c == 't') return Literal("true", value, JsonKind::Bool);
    if (c == 'f') return Literal("false", value, JsonKind::Bool);
    if (c == 'n') return Literal("null", value, JsonKind::Null);
    return Number(value);
  }
  bool Object(JsonValue& value) {
    value.kind = JsonKind::Object;
    ++at;
    Blank();
    if (at < s.size() && s[at] == '}') return ++at, true;
    for (;;) {
      Blank();
      std::string key;
      if (!String(key)) return false;
      Blank();
      if (at >= s.size() || s[at] != ':') return Fail("':' expected");
      ++at;
      if (value.fields.count(key)) return Fail("field twice: " + key);
      if (!Value(value.fields[key])) return false;
      Blank();
      if (at < s.size() && s[at] == ',') { ++at; continue; }
      if (at < s.size() && s[at] == '}') return ++at, true;
      return Fail("',' or '}' expected");
    }
  }
};

struct FieldRule {
  const char* name;
  std::vector<JsonKind> kinds;
};

using K = JsonKind;

using Rules = std::map<std::string, std::vector<FieldRule>>;

const Rules& RunSchema() {
  static const Rules schema = {
      {"start",
       {{"t", {K::Number}}, {"schema", {K::Number}}, {"run", {K::String}}, {"port", {K::String}},
        {"by_id", {K::String}}, {"by_path", {K::String}}, {"usb", {K::Object, K::Null}},
        {"tool_version", {K::String}}, {"images_sha256", {K::String}}, {"stand_in", {K::Bool}}}},
      {"status", {{"t", {K::Number}}, {"text", {K::String}}, {"step", {K::String}}}},
      {"box",
       {{"t", {K::Number}}, {"caption", {K::String}}, {"text", {K::String}},
        {"answer", {K::String}}}},
      {"progress",
       {{"t", {K::Number}}, {"part", {K::Number}}, {"parts", {K::Number}}, {"sent", {K::Number}},
        {"total", {K::Number}}, {"percent", {K::Number}}}},
      {"adapter",
       {{"t", {K::Number}}, {"model", {K::String}}, {"firmware", {K::String, K::Null}}}},
      {"end",
       {{"t", {K::Number}}, {"outcome", {K::String}}, {"exit", {K::Number}}, {"reason", {K::String, K::Null}},
        {"message", {K::String, K::Null}}, {"image_bytes", {K::Number}},
        {"seconds", {K::Number}}}},
  };
  return schema;
}

const Rules& ReportSchema() {
  static const Rules schema = {
      {"adapter",
       {{"port", {K::String}}, {"by_id", {K::String, K::Null}}, {"by_path", {K::String, K::Null}},
        {"usb", {K::Object, K::Null}}, {"probe", {K::Object}}, {"outcome", {K::String}},
        {"exit", {K::Number, K::Null}}, {"reason", {K::String, K::Null}},
        {"model", {K::String, K::Null}}, {"firmware", {K::String, K::Null}},
        {"image_bytes", {K::Number}}, {"seconds", {K::Number, K::Null}}}},
      {"summary",
       {{"schema", {K::Number}}, {"completed", {K::Number}}, {"not_completed", {K::Number}},
        {"not_flashed", {K::Number}}, {"images_sha256", {K::String}},
        {"tool_version", {K::String}}, {"started", {K::String}}, {"ended", {K::String}}}},
  };
  return schema;
}

const std::vector<FieldRule> ProbeRules = {{"verdict", {K::String}}, {"text", {K::String}}};

const std::vector<FieldRule> UsbRules = {{"vendor_id", {K::String}}, {"product_id", {K::String}},
                                         {"serial", {K::String}}, {"manufacturer", {K::String}},
                                         {"product", {K::String}}};

void CheckFields(const JsonValue& object, const std::vector<FieldRule>& rules,
                 const std::string& where, std::vector<std::string>& problems) {
  for (const FieldRule& rule : rules) {
    auto found = object.fields.find(rule.name);
    if (found == object.fields.end()) {
      problems.push_back(where + ": no field " + rule.name);
      continue;
    }
    bool kindOk = false;
    for (JsonKind kind : rule.kinds) kindOk = kindOk || found->second.kind == kind;
    if (!kindOk) problems.push_back(where + ": field " + rule.name + " of the wrong kind");
  }
}

}  // namespace

bool ParseJsonLine(const std::string& line, JsonValue& object, std::string& error) {
  Reader reader{line, 0, ""};
  reader.Blank();
  if (line.empty() || line[reader.at] != '{') {
    error = "not an object";
    return false;
  }
  if (!reader.Object(object)) {
    error = reader.error;
    return false;
  }
  reader.Blank();
  if (reader.at != line.size()) {
    error = "text after the object";
    return false;
  }
  return true;
}

std::vector<std::string> SchemaProblems(const std::string& records, RecordSet set) {
  const Rules& schema = set == RecordSet::Run ? RunSchema() : ReportSchema();
  std::vector<std::string> problems;
  for (const std::string& line : Lines(records)) {
    JsonValue object;
    std::string error;
    if (!ParseJsonLine(line, object, error)) {
      problems.push_back("not JSON (" + error + "): " + line);
      continue;
    }
    const JsonValue& type = object.fields["type"];
    auto rules = schema.find(type.text);
    if (type.kind != K::String || rules == schema.end()) {
      problems.push_back("unknown type: " + line);
      continue;
    }
    CheckFields(object, rules->second, line, problems);
    auto usb = object.fields.find("usb");
    if (usb != object.fields.end() && usb->second.kind == K::Object)
      CheckFields(usb->second, UsbRules, line, problems);
    auto probe = object.fields.find("probe");
    if (probe != object.fields.end() && probe->second.kind == K::Object)
      CheckFields(probe->second, ProbeRules, line, problems);
  }
  return problems;
}

std::vector<JsonValue> RecordsOfType(const std::string& records, const std::string& type) {
  std::vector<JsonValue> found;
  for (const std::string& line : Lines(records)) {
    JsonValue object;
    std::string error;
    if (ParseJsonLine(line, object, error) && object.fields["type"].text == type)
      found.push_back(object);
  }
  return found;
}
