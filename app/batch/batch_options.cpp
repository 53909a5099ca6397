#include "batch/batch_options.h"

#include "document/commands.h"

#include <charconv>

namespace {

constexpr int kMinQuality = 20;
constexpr int kMaxQuality = 100;
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 50;

struct MethodWord {
  const char* word;
  int method;
};
constexpr MethodWord kMethodWords[] = {
    {"replace", kMethodReplace},
    {"dark", kMethodDarkFrame},
    {"median", kMethodMedian},
};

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
  explicit CArgumentReader(const std::vector<std::string>& args) : m_args(args) {}

  bool AtEnd() const { return m_index >= m_args.size(); }
  std::string Next() { return m_args[m_index++]; }
  // The value of the option just read; false when there is none.
  bool Value(const std::optional<std::string>& inlineValue, std::string* value) {
    if (inlineValue) {
      *value = *inlineValue;
      return true;
    }
    if (AtEnd()) return false;
    *value = Next();
    return true;
  }

 private:
  const std::vector<std::string>& m_args;
  std::size_t m_index = 0;
};

std::string CheckCombination(const BatchOptions& o) {
  if (o.help) return {};
  if (o.IsRegistration()) {
    if (!o.inputs.empty()) return "--register-defects takes no FILE or DIR to process";
    if (o.method || o.inPlace || !o.outputFolder.IsEmpty() || o.quality || !o.darkFrame.IsEmpty() || o.force)
      return "--register-defects takes only --model and --level";
    return {};
  }
  if (o.level) return "--level is only used with --register-defects";
  if (o.inputs.empty()) return "no FILE or DIR given";
  if (o.inPlace && !o.outputFolder.IsEmpty()) return "-o and --in-place exclude each other";
  if (!o.inPlace && o.outputFolder.IsEmpty()) return "give an output folder with -o DIR, or --in-place";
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
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      o.inputs.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = word.substr(eq + 1);
      word.resize(eq);
    }
    auto flag = [&](bool& target) {
      if (inlineValue) {
        result.error = word + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    std::string value;
    auto needValue = [&] {
      if (reader.Value(inlineValue, &value)) return true;
      result.error = word + " needs a value";
      return false;
    };
    auto number = [&](std::optional<int>& target, int min, int max) {
      if (!needValue()) return false;
      target = ParseInt(value, min, max);
      if (target) return true;
      result.error = word + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not '" + value + "'";
      return false;
    };

    if (word == "-h" || word == "--help") {
      if (!flag(o.help)) return result;
    } else if (word == "--in-place") {
      if (!flag(o.inPlace)) return result;
    } else if (word == "--force") {
      if (!flag(o.force)) return result;
    } else if (word == "-o" || word == "--output") {
      if (!needValue()) return result;
      if (value.empty()) {
        result.error = word + " needs a folder";
        return result;
      }
      o.outputFolder = value;
    } else if (word == "--method") {
      if (!needValue()) return result;
      for (const MethodWord& m : kMethodWords)
        if (value == m.word) o.method = m.method;
      if (!o.method) {
        result.error = "unknown method '" + value + "' (use replace, dark or median)";
        return result;
      }
    } else if (word == "--quality") {
      if (!number(o.quality, kMinQuality, kMaxQuality)) return result;
    } else if (word == "--level") {
      if (!number(o.level, kMinLevel, kMaxLevel)) return result;
    } else if (word == "--model" || word == "--dark" || word == "--register-defects") {
      if (!needValue()) return result;
      if (value.empty()) {
        result.error = word + " needs a value";
        return result;
      }
      CString& target = word == "--model" ? o.model : word == "--dark" ? o.darkFrame : o.registerDefects;
      target = value;
    } else {
      result.error = "unknown option '" + word + "'";
      return result;
    }
  }
  result.error = CheckCombination(o);
  return result;
}

std::string BatchUsage() {
  return "Usage: lumisan --batch [OPTION]... FILE|DIR...\n"
         "       lumisan --batch --register-defects DARKNOISE.jpg [--model NAME] [--level N]\n"
         "\n"
         "Removes sensor noise from JPEG photographs and 24-bit bitmaps without opening\n"
         "the window. A DIR stands for the .jpg, .jpeg, .jpe and .bmp files directly in it.\n"
         "Each result keeps the input's file name and type; a JPEG keeps its EXIF block,\n"
         "with the date and time set to the moment of saving.\n"
         "\n"
         "Options:\n"
         "  --method METHOD   replace (pixel replacement), dark (dark-frame subtraction)\n"
         "                    or median (3x3 median filter); default: the method\n"
         "                    selected in the program\n"
         "  -o, --output DIR  write the results into DIR (made when missing); it must\n"
         "                    not be where an input lies\n"
         "      --in-place    replace the inputs; each original is first copied into the\n"
         "                    backup folder beside it (\"Original\" unless set otherwise),\n"
         "                    and a backup that is already there is kept\n"
         "      --quality N   JPEG quality from 20 to 100; default: the program's setting\n"
         "      --model NAME  the registered model to repair with, as the program lists\n"
         "                    it (MODEL-WIDTHxHEIGHT); default: the program's selection.\n"
         "                    With --register-defects: the camera model name (default:\n"
         "                    the model in the dark-noise file's EXIF block)\n"
         "      --dark FILE   the dark frame to subtract (selects dark-frame subtraction\n"
         "                    unless --method says otherwise); default: the registered one\n"
         "      --force       also process files that fail the camera model or image\n"
         "                    size check (they are skipped otherwise)\n"
         "      --register-defects DARKNOISE.jpg\n"
         "                    register the defect maps of a camera from a dark-noise\n"
         "                    exposure and select them for pixel replacement\n"
         "      --level N     detection level from 1 (most sensitive) to 50; default:\n"
         "                    the program's setting\n"
         "  -h, --help        show this help and exit\n"
         "\n"
         "Settings are read from $XDG_CONFIG_HOME/Orvanta/Lumisan.conf\n"
         "(~/.config/Orvanta/Lumisan.conf when XDG_CONFIG_HOME is not set); defect maps\n"
         "are kept in the program's folder ($LUMISAN_HOME when set).\n"
         "\n"
         "Exit status: 0 when every file was processed (or the maps were registered),\n"
         "1 when a file was skipped or failed, 2 for a wrong command line or setting.\n";
}
