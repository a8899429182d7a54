#include "core/plan_note.h"

#include <algorithm>
#include <charconv>

namespace kestrin {

namespace {

const Text move_kind = "plan-move";
const Text remove_kind = "plan-remove";
const Text path_kind = "plan-path ";
const Text from_kind = "plan-from ";
// A record holds 126 bytes of text.
constexpr std::size_t piece_size = 100;

void add_pieces(std::vector<Text>& records, const Text& kind, const std::string& path) {
  for (std::size_t at = 0; at < path.size(); at += piece_size) {
    records.push_back(kind + path.substr(at, piece_size));
  }
}

// The text of the pieces of one kind from `at` on, and `at` past them.
std::string pieces_from(const std::vector<Text>& records, std::size_t& at, const Text& kind) {
  std::string text;
  for (; at < records.size() && records[at].rfind(kind, 0) == 0; ++at) {
    text += records[at].substr(kind.size());
  }
  return text;
}

bool is_piece(const Text& record) {
  return record.rfind(path_kind, 0) == 0 || record.rfind(from_kind, 0) == 0;
}

// A number as to_records writes it; false for any other text, also for
// one too large for its type.
template <class Number>
bool read_number(const Text& text, Number& number) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return !text.empty() && error == std::errc() && stop == end;
}

// The kind and identity of a step's first record.
bool read_head(const Text& record, PlanStep& step) {
  const std::vector<Text> words = words_of(record);
  if (words.size() != 5 || (words[0] != move_kind && words[0] != remove_kind)) return false;
  FileIdentity& id = step.identity;
  if (!read_number(words[1], id.device) || !read_number(words[2], id.inode) ||
      !read_number(words[3], id.size) || !read_number(words[4], id.modified_ns)) {
    return false;
  }
  step.kind = words[0] == move_kind ? PlanStep::Kind::move : PlanStep::Kind::remove;
  return true;
}

}  // namespace

std::vector<Text> to_records(const PlanStep& step) {
  const FileIdentity& id = step.identity;
  const Text& kind = step.kind == PlanStep::Kind::move ? move_kind : remove_kind;
  std::vector<Text> records{kind + " " + std::to_string(id.device) + " " +
                            std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
                            std::to_string(id.modified_ns)};
  add_pieces(records, path_kind, step.path);
  if (step.kind == PlanStep::Kind::move) add_pieces(records, from_kind, step.from);
  return records;
}

bool from_records(const std::vector<Text>& records, std::size_t& at, PlanStep& step) {
  PlanStep read;
  if (at >= records.size() || !read_head(records[at], read)) return false;
  std::size_t end = at + 1;
  read.path = pieces_from(records, end, path_kind);
  if (read.kind == PlanStep::Kind::move) read.from = pieces_from(records, end, from_kind);
  // Only what to_records writes: no piece too many or too few, no number
  // written in another way.
  const std::vector<Text> written = to_records(read);
  const auto first = records.begin() + static_cast<std::ptrdiff_t>(at);
  const auto last = records.begin() + static_cast<std::ptrdiff_t>(end);
  const bool whole = !read.path.empty() && (read.kind == PlanStep::Kind::remove || !read.from.empty());
  if (!whole || !std::equal(written.begin(), written.end(), first, last)) return false;
  // A piece right after the step's own is of no step of its writer: a move
  // whose head reads as a removal's would else remove the file it moved.
  if (end < records.size() && is_piece(records[end])) return false;
  step = read;
  at = end;
  return true;
}

std::vector<Text> plan_note(const std::vector<PlanStep>& steps) {
  std::vector<Text> records;
  for (const PlanStep& step : steps) {
    const std::vector<Text> more = to_records(step);
    records.insert(records.end(), more.begin(), more.end());
  }
  return records;
}

std::vector<PlanStep> noted_steps(const std::vector<Text>& records) {
  std::vector<PlanStep> steps;
  for (std::size_t at = 0; at < records.size();) {
    PlanStep step;
    if (from_records(records, at, step)) {
      steps.push_back(step);
    } else {
      ++at;
    }
  }
  return steps;
}

}  // namespace kestrin
