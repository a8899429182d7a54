// History lines from arbitrary caller values: every line is one valid JSON
// object, and each text reads back as the caller's bytes in UTF-8, so no
// byte of a name can end a string early or add a member.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bulletin/history_line.h"
#include "support/json_reader.h"
#include "text/code_page_437.h"

using namespace kestrin;

namespace {

// The input's parts between bytes 0xFF, as many as there are fields.
std::vector<Text> parts_of(const uint8_t* data, size_t size, size_t count) {
  std::vector<Text> parts(count);
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && part + 1 < count) {
      ++part;
    } else {
      parts[part] += static_cast<char>(data[i]);
    }
  }
  return parts;
}

// Control bytes and DEL stay the control characters they are (escaped in
// the line); every other byte is its code page 437 character.
std::string utf8_of(const Text& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7f ? std::string(1, c) : cp437_to_utf8(byte);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Text> parts = parts_of(data, size, 9);
  CallValues call;
  call.caller_name = parts[0];
  call.city = parts[1];
  call.alias = parts[2];
  call.calls = parts[3];
  call.minutes = parts[4];
  call.speed = parts[5];
  call.user_number = parts[6];
  call.log_logon_time = parts[7];
  if (parts[8].size() >= sizeof(float)) std::memcpy(&call.files_downloaded, parts[8].data(), 4);
  const Text line = utf8_history_line(history_line(call, Settings{}, "1994-03-14"));
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) std::abort();
  const auto object = testing::read_json_object(line.substr(0, line.size() - 1));
  if (!object.has_value()) std::abort();
  const struct {
    const char* name;
    const Text& value;
  } texts[] = {{"name", call.caller_name}, {"city", call.city}, {"alias", call.alias},
               {"logon", call.log_logon_time}};
  for (const auto& t : texts) {
    const auto member = object->find(t.name);
    if (member == object->end() || member->second.text != utf8_of(t.value)) std::abort();
  }
  return 0;
}
