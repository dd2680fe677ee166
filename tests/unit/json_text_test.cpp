// The JSON text the program writes and the station reads back: every line stays valid JSON
// whatever bytes a device sent, and a field is read back as written, not from inside
// another field's text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json_records.h"
#include "json_text.h"

namespace {

// The JSON text of top-level `key` in a one-line object ("12", "\"text\"", "null",
// "{...}"); empty when the line is no object or the object has no such field.
std::string JsonField(const std::string& line, const char* key) {
  nlohmann::ordered_json object = nlohmann::ordered_json::parse(line, nullptr, false);
  if (!object.is_object() || !object.contains(key)) return "";
  return object[key].dump();
}

std::string OneField(const std::string& value) {
  JsonObject object;
  JsonString(object, "text", value);
  return JsonClosed(object);
}

TEST(JsonText, AnyBytesMakeValidJsonAndReadBackAsWritten) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string readBack;
  };
  const Case cases[] = {
      {"plain", "KT90RX PHS DATA ADAPTER", "KT90RX PHS DATA ADAPTER"},
      {"quotes and backslash", "a \"b\" \\c\\", "a \"b\" \\c\\"},
      {"controls", std::string("\r\n\t\x1b[2J\0x", 10), std::string("\r\n\t\x1b[2J\0x", 10)},
      {"UTF-8 kept", "バージョンアップ中です", "バージョンアップ中です"},
      // A lone byte above 0x7f is no UTF-8: it travels as the code point of its value.
      {"invalid UTF-8", "\xff\xe3\x81", "\xc3\xbf\xc3\xa3\xc2\x81"},
      {"four-byte UTF-8 kept", "\xf0\x9f\x93\xb6", "\xf0\x9f\x93\xb6"},
      // Shaped like UTF-8 but not well-formed: an overlong form and a surrogate.
      {"overlong", "\xe0\x80\xaf", "\xc3\xa0\xc2\x80\xc2\xaf"},
      {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
  };
  for (const Case& c : cases) {
    std::string line = OneField(c.bytes);
    JsonValue parsed;
    std::string error;
    EXPECT_TRUE(ParseJsonLine(line, parsed, error)) << c.name << ": " << error << "\n" << line;
    EXPECT_EQ(JsonStringField(line, "text"), c.readBack) << c.name;
  }
}

TEST(JsonText, AFieldIsFoundAtTheTopLevelOnly) {
  JsonObject object;
  JsonString(object, "text", "\"type\":\"end\",\"exit\":0");
  JsonObject usb;
  JsonString(usb, "serial", "A1");
  JsonNumber(usb, "exit", 7);
  JsonNested(object, "usb", usb);
  JsonNumber(object, "exit", 1);
  JsonNumber(object, "seconds", 74.5051, 3);
  JsonNull(object, "reason");
  std::string line = JsonClosed(object);
  EXPECT_EQ(JsonField(line, "type"), "");
  EXPECT_EQ(JsonNumberField(line, "exit", -1), 1);
  EXPECT_EQ(JsonField(line, "usb"), "{\"serial\":\"A1\",\"exit\":7}");
  EXPECT_EQ(JsonField(line, "seconds"), "74.505");
  EXPECT_EQ(JsonField(line, "reason"), "null");
  EXPECT_EQ(JsonStringField(line, "reason"), "");
  EXPECT_EQ(JsonNumberField(line, "missing", -1), -1);
  EXPECT_EQ(line.rfind("{\"text\":", 0), 0u) << line;
}

TEST(JsonText, ALineThatIsNoObjectHasNoFields) {
  for (const char* line : {"", "{\"exit\":1", "[1,2]", "\"exit\"", "{\"exit\":1}}"}) {
    EXPECT_EQ(JsonField(line, "exit"), "") << line;
    EXPECT_EQ(JsonNumberField(line, "exit", -1), -1) << line;
  }
}

}  // namespace
