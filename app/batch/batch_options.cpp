/*
 * Turns the words after "--batch" into a BatchOptions or a single error message. ParseBatchOptions
 * takes words from CArgumentReader one by one, and its small lambdas fetch and check each option's
 * value; the first error ends the parse. Once all words are read, CheckCombination judges the
 * options together, so a misspelt option is reported before a missing output folder.
 */
#include "batch/batch_options.h"

#include "batch/batch_texts.h"
#include "document/commands.h"

#include <charconv>

namespace {

constexpr int kMinQuality = 20;
constexpr int kMaxQuality = 100;
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 50;
// Far beyond any machine; a typo like --jobs 1000000 is refused.
constexpr int kMaxJobs = 1024;

struct MethodWord {
  const char* word;
  int method;
};
constexpr MethodWord kMethodWords[] = {
    {"replace", kMethodReplace},
    {"dark", kMethodDarkFrame},
    {"median", kMethodMedian},
};

// The whole text must be a number within the limits. "85x" fails because parsing stops before the
// end, and an empty text, a leading blank, a "+" or a value too large for int fails as well.
std::optional<int> ParseInt(const std::string& text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

// Walks the words, handing out option values from "--name=value" or the
// next word.
class CArgumentReader {
 public:
  // Keeps a reference, so the words must outlive the reader.
  explicit CArgumentReader(const std::vector<std::string>& args) : m_args(args) {}

  bool AtEnd() const { return m_index >= m_args.size(); }
  // Call it only when AtEnd() is false; the index is not checked here.
  std::string Next() { return m_args[m_index++]; }
  // The value of the option just read; false when there is none.
  bool Value(const std::optional<std::string>& inlineValue, std::string* value) {
    // "--name=" counts as a value that is present but empty; callers that need text reject it
    // themselves.
    if (inlineValue) {
      *value = *inlineValue;
      return true;
    }
    // The next word is taken whatever it looks like: "-o --force" names a folder called "--force".
    if (AtEnd()) return false;
    *value = Next();
    return true;
  }

 private:
  const std::vector<std::string>& m_args;
  std::size_t m_index = 0;
};

// Returns the first conflict found, or an empty string. Help passes with anything, so "--help"
// needs no inputs or output.
std::string CheckCombination(const BatchOptions& o) {
  if (o.help) return {};
  if (o.IsRegistration()) {
    if (!o.inputs.empty()) return Say(BatchText::RegistrationTakesNoInputs);
    if (o.method || o.inPlace || !o.outputFolder.IsEmpty() || o.quality || !o.darkFrame.IsEmpty() || o.force ||
        o.lossless || o.jobs || o.threads)
      return Say(BatchText::RegistrationTakesOnlyModelAndLevel);
    return {};
  }
  // Registrations have returned above, so a level here belongs to an ordinary run.
  if (o.level) return Say(BatchText::LevelOnlyWithRegistration);
  if (o.inputs.empty()) return Say(BatchText::NoInputs);
  if (o.inPlace && !o.outputFolder.IsEmpty()) return Say(BatchText::OutputAndInPlace);
  if (!o.inPlace && o.outputFolder.IsEmpty()) return Say(BatchText::NoOutput);
  return {};
}

}  // namespace

BatchOptionsResult ParseBatchOptions(const std::vector<std::string>& args) {
  BatchOptionsResult result;
  BatchOptions& o = result.options;
  CArgumentReader reader(args);
  bool optionsEnded = false;
  while (!reader.AtEnd()) {
    std::string word = reader.Next();
    // A lone "-" and an empty word are operands, and after "--" so is a name such as "-photo.jpg".
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      o.inputs.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    // Only long options split, and at the first "=": "--output=a=b" gives the value "a=b", while
    // "-o=out" stays whole and ends as an unknown option.
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = word.substr(eq + 1);
      word.resize(eq);
    }
    auto flag = [&](bool& target) {
      if (inlineValue) {
        result.error = Say(BatchText::TakesNoValue, {word});
        return false;
      }
      target = true;
      return true;
    };
    std::string value;
    auto needValue = [&] {
      if (reader.Value(inlineValue, &value)) return true;
      result.error = Say(BatchText::NeedsValue, {word});
      return false;
    };
    // On a bad number the target is left empty and the error names the limits: "--quality 101"
    // reports 20 and 100.
    auto number = [&](std::optional<int>& target, int min, int max) {
      if (!needValue()) return false;
      target = ParseInt(value, min, max);
      if (target) return true;
      result.error = Say(BatchText::NotAWholeNumber, {word, std::to_string(min), std::to_string(max), value});
      return false;
    };

    if (word == "-h" || word == "--help") {
      if (!flag(o.help)) return result;
    } else if (word == "--in-place") {
      if (!flag(o.inPlace)) return result;
    } else if (word == "--force") {
      if (!flag(o.force)) return result;
    } else if (word == "--lossless") {
      if (!flag(o.lossless)) return result;
    } else if (word == "-o" || word == "--output") {
      if (!needValue()) return result;
      if (value.empty()) {
        result.error = Say(BatchText::NeedsFolder, {word});
        return result;
      }
      o.outputFolder = value;
    } else if (word == "--method") {
      if (!needValue()) return result;
      for (const MethodWord& m : kMethodWords)
        if (value == m.word) o.method = m.method;
      if (!o.method) {
        result.error = Say(BatchText::UnknownMethod, {value});
        return result;
      }
    } else if (word == "--quality") {
      if (!number(o.quality, kMinQuality, kMaxQuality)) return result;
    } else if (word == "--jobs" || word == "-j") {
      if (!number(o.jobs, 1, kMaxJobs)) return result;
    } else if (word == "--threads") {
      if (!number(o.threads, 1, kMaxJobs)) return result;
    } else if (word == "--level") {
      if (!number(o.level, kMinLevel, kMaxLevel)) return result;
    } else if (word == "--model" || word == "--dark" || word == "--register-defects") {
      if (!needValue()) return result;
      // An empty string in these three fields means "not given", and IsRegistration relies on
      // that, so an explicit empty value has to be refused here.
      if (value.empty()) {
        result.error = Say(BatchText::NeedsValue, {word});
        return result;
      }
      CString& target = word == "--model" ? o.model : word == "--dark" ? o.darkFrame : o.registerDefects;
      target = value;
    } else {
      result.error = Say(BatchText::UnknownOption, {word});
      return result;
    }
  }
  result.error = CheckCombination(o);
  return result;
}

std::string BatchUsage() { return Say(BatchText::BatchUsage); }
