// Names every function body longer than a limit in the .cpp and .h files
// below a directory, one line each, "path:line: name: N lines", and ends
// with status 1 when there is any. A body runs from the line of its opening
// brace to the line of its closing one; a lambda or a local class inside it
// is part of it.
//   function_length <base> <directory below it> <most lines> [<exceptions file>]
// Paths are shown from the base on. The exceptions file names, one a line,
// paths from the base on (a folder ends in "/") that are not checked.
//
// The sources are read as text: comments, literals and preprocessor lines
// are blanked, then braces are matched. At namespace and class level a
// brace opens a function body when what stands before it since the last
// ";", "{" or "}" ends in a parameter list (with qualifiers or a
// constructor's initializers after it); any other brace there (a table's
// initializer, an enum) is passed over whole.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Blanks [from, to) of the text, keeping its line ends.
void blank(std::string& t, size_t from, size_t to) {
  for (size_t i = from; i < to && i < t.size(); ++i) {
    if (t[i] != '\n') t[i] = ' ';
  }
}

// The end of a quoted literal that starts at `at`, backslash escapes read.
size_t quoted_end(const std::string& t, size_t at) {
  const char quote = t[at];
  size_t i = at + 1;
  while (i < t.size() && t[i] != quote && t[i] != '\n') i += t[i] == '\\' ? 2 : 1;
  return std::min(i + 1, t.size());
}

// The end of a raw string R"delim(...)delim" whose quote stands at `at`.
size_t raw_end(const std::string& t, size_t at) {
  const size_t open = t.find('(', at);
  if (open == std::string::npos) return t.size();
  const std::string close = ")" + t.substr(at + 1, open - at - 1) + "\"";
  const size_t end = t.find(close, open);
  return end == std::string::npos ? t.size() : end + close.size();
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The ' of 1'000'000, which opens no character literal.
bool is_digit_separator(const std::string& t, size_t at) {
  return at > 0 && std::isxdigit(static_cast<unsigned char>(t[at - 1])) && at + 1 < t.size() &&
         std::isxdigit(static_cast<unsigned char>(t[at + 1]));
}

// A preprocessor line, with its continuations: from `at` to its line end.
size_t directive_end(const std::string& t, size_t at) {
  size_t end = t.find('\n', at);
  while (end != std::string::npos && end > 0 && t[end - 1] == '\\') end = t.find('\n', end + 1);
  return end == std::string::npos ? t.size() : end;
}

bool starts_line(const std::string& t, size_t at) {
  for (size_t i = at; i > 0; --i) {
    if (t[i - 1] == '\n') return true;
    if (t[i - 1] != ' ' && t[i - 1] != '\t') return false;
  }
  return true;
}

// Where the comment, literal or preprocessor line that starts at `at` ends;
// `at` itself when none starts there.
size_t blanked_end(const std::string& t, size_t at) {
  const size_t npos = std::string::npos;
  size_t end = at;
  if (t.compare(at, 2, "//") == 0) {
    end = t.find('\n', at);
  } else if (t.compare(at, 2, "/*") == 0) {
    const size_t close = t.find("*/", at + 2);
    end = close == npos ? npos : close + 2;
  } else if (t[at] == '"' && at > 0 && t[at - 1] == 'R') {
    end = raw_end(t, at);
  } else if (t[at] == '"' || (t[at] == '\'' && !is_digit_separator(t, at))) {
    end = quoted_end(t, at);
  } else if (t[at] == '#' && starts_line(t, at)) {
    end = directive_end(t, at);
  }
  return end == npos ? t.size() : end;
}

// The source with its comments, literals and preprocessor lines blanked.
std::string code_of(std::string t) {
  for (size_t i = 0; i < t.size();) {
    const size_t end = blanked_end(t, i);
    if (end == i) {
      ++i;
      continue;
    }
    blank(t, i, end);
    i = end;
  }
  return t;
}

std::string trimmed(const std::string& t) {
  const size_t first = t.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return t.substr(first, t.find_last_not_of(" \t\n") - first + 1);
}

bool has_word(const std::string& t, const std::string& word) {
  for (size_t at = t.find(word); at != std::string::npos; at = t.find(word, at + 1)) {
    const bool before = at > 0 && is_word_char(t[at - 1]);
    const bool after = at + word.size() < t.size() && is_word_char(t[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

// Where "operator" begins in a function head, npos when it is none.
size_t operator_at(const std::string& head) {
  for (size_t at = head.find("operator"); at != std::string::npos;
       at = head.find("operator", at + 1)) {
    const size_t after = at + 8;
    if ((at == 0 || !is_word_char(head[at - 1])) &&
        (after >= head.size() || !is_word_char(head[after]))) {
      return at;
    }
  }
  return std::string::npos;
}

// Where the parameter list of a function head opens: the first "(" outside
// any brackets, or for an operator the first after its symbol ("()"
// included); npos when an "=" outside them comes first (an initializer,
// which a lambda is too).
size_t parameters_at(const std::string& head) {
  const size_t op = operator_at(head);
  if (op != std::string::npos) {
    const size_t symbol = head.find_first_not_of(' ', op + 8);
    if (symbol == std::string::npos) return std::string::npos;
    return head.find('(', head.compare(symbol, 2, "()") == 0 ? symbol + 2 : symbol);
  }
  int depth = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '(' && depth == 0) return i;
    if (c == '(' || c == '[' || c == '<') ++depth;
    if ((c == ')' || c == ']' || c == '>') && depth > 0) --depth;
    if (c == '=' && depth == 0) return std::string::npos;
  }
  return std::string::npos;
}

// The ")" that closes the "(" at `open`.
size_t closing_parenthesis(const std::string& t, size_t open) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (t[i] == '(') ++depth;
    if (t[i] == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

// What may stand between a function's parameter list and its body.
bool is_qualifier_tail(const std::string& tail) {
  const std::string t = trimmed(tail);
  if (t.empty() || t[0] == ':') return true;    // a constructor's initializers
  if (t.compare(0, 2, "->") == 0) return true;  // a trailing return type
  std::istringstream words(t);
  for (std::string word; words >> word;) {
    if (word != "const" && word != "noexcept" && word != "override" && word != "final" &&
        word != "&" && word != "&&" && word != "mutable" && word.rfind("noexcept(", 0) != 0) {
      return false;
    }
  }
  return true;
}

enum class Scope { open, function, passed_over, member_initializer };

struct Body {
  size_t start_line;
  std::string name;
};

std::string name_of(const std::string& head) {
  const std::string before = trimmed(head.substr(0, parameters_at(head)));
  const size_t op = operator_at(before);
  if (op != std::string::npos) return before.substr(op);
  size_t from = before.size();
  while (from > 0 &&
         (is_word_char(before[from - 1]) || before[from - 1] == ':' || before[from - 1] == '~')) {
    --from;
  }
  return before.substr(from);
}

// How the brace after `head` opens: head is what stands before it since the
// last ";", "{" or "}" of the enclosing open scope.
Scope scope_of(const std::string& head) {
  const std::string h = trimmed(head);
  if (has_word(h, "namespace") || h == "extern") return Scope::open;
  const size_t open = parameters_at(h);
  if ((has_word(h, "class") || has_word(h, "struct") || has_word(h, "union")) &&
      !has_word(h, "enum") && open == std::string::npos && h.find('=') == std::string::npos) {
    return Scope::open;
  }
  if (open == std::string::npos) return Scope::passed_over;
  const size_t close = closing_parenthesis(h, open);
  if (close == std::string::npos) return Scope::passed_over;
  const std::string tail = h.substr(close + 1);
  if (is_qualifier_tail(tail)) {
    // "member{" among a constructor's initializers, or the body after them.
    const bool initializers = trimmed(tail).rfind(':', 0) == 0;
    if (initializers && !h.empty() && (is_word_char(h.back()) || h.back() == '>')) {
      return Scope::member_initializer;
    }
    return Scope::function;
  }
  return Scope::passed_over;
}

struct Finding {
  std::string where;
  std::string name;
  size_t lines;
};

void check_file(const fs::path& path, const std::string& shown, size_t most,
                std::vector<Finding>& found) {
  const std::string code = code_of(read_file(path));
  std::vector<Scope> scopes;
  std::vector<Body> bodies;
  size_t head_from = 0, line = 1;
  const auto in_open_scope = [&] { return scopes.empty() || scopes.back() == Scope::open; };
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\n') ++line;
    if (c == '{') {
      const bool open = in_open_scope();
      const Scope scope =
          open ? scope_of(code.substr(head_from, i - head_from)) : Scope::passed_over;
      scopes.push_back(scope);
      if (scope == Scope::function) {
        bodies.push_back({line, name_of(code.substr(head_from, i - head_from))});
      }
      if (scope == Scope::open) head_from = i + 1;
    } else if (c == '}' && !scopes.empty()) {
      const Scope scope = scopes.back();
      scopes.pop_back();
      if (scope == Scope::function) {
        const Body body = bodies.back();
        bodies.pop_back();
        const size_t lines = line - body.start_line + 1;
        if (lines > most) {
          found.push_back({shown + ":" + std::to_string(body.start_line), body.name, lines});
        }
      }
      if (in_open_scope() && scope != Scope::member_initializer) head_from = i + 1;
    } else if (c == ';' && in_open_scope()) {
      head_from = i + 1;
    }
  }
}

std::vector<std::string> exceptions_in(const char* file) {
  std::vector<std::string> paths;
  if (file == nullptr) return paths;
  std::ifstream in(file);
  for (std::string entry; std::getline(in, entry);) {
    entry = trimmed(entry);
    if (!entry.empty()) paths.push_back(entry);
  }
  return paths;
}

bool is_excepted(const std::string& shown, const std::vector<std::string>& exceptions) {
  return std::any_of(exceptions.begin(), exceptions.end(), [&](const std::string& e) {
    return e.back() == '/' ? shown.rfind(e, 0) == 0 : shown == e;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::cerr << "usage: function_length <base> <directory below it> <most lines> "
                 "[<exceptions file>]\n";
    return 2;
  }
  const fs::path base = argv[1];
  const size_t most = std::stoul(argv[3]);
  const std::vector<std::string> exceptions = exceptions_in(argc == 5 ? argv[4] : nullptr);
  std::vector<fs::path> sources;
  for (const auto& entry : fs::recursive_directory_iterator(base / argv[2])) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
      sources.push_back(entry.path());
    }
  }
  std::sort(sources.begin(), sources.end());
  std::vector<Finding> found;
  for (const fs::path& source : sources) {
    const std::string shown = fs::relative(source, base).generic_string();
    if (!is_excepted(shown, exceptions)) check_file(source, shown, most, found);
  }
  for (const Finding& f : found) {
    std::cout << f.where << ": " << f.name << ": " << f.lines << " lines\n";
  }
  return found.empty() ? 0 : 1;
}
