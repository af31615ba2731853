#pragma once
/// Translation tables (translations/*.csv: key, English, Chinese) and the current locale.

#include <map>
#include <string>

#include "engine/core/signal.h"

namespace qv {

/// The translation tables and the current locale.
class TranslationServer {
 public:
  /// Largest table file read; a larger one is refused naming the file.
  static constexpr size_t MAX_FILE_BYTES = size_t(4) << 20;

  /// Adds one message for a locale ("en", "zh").
  void add_message(const std::string& locale, const std::string& key, const std::string& text);
  /// Loads a CSV table (RFC 4180 quoting, UTF-8, optional BOM) whose header row names the locales
  /// after the key column ("key,en,zh"); empty cells are left out. False with one error on failure.
  bool load_csv(const std::string& path);
  /// Loads every *.csv in a folder ("<data root>/translations"), in name order; a missing folder
  /// loads nothing.
  void load_folder(const std::string& folder);

  void set_locale(const std::string& locale);
  const std::string& get_locale() const { return _locale; }
  /// The text for `key` in the current locale (falling back from "zh_Hans" to "zh"); the key
  /// itself when missing.
  std::string translate(const std::string& key) const;
  bool has_message(const std::string& key) const;

  /// After the locale changed (nodes also get NOTIFICATION_TRANSLATION_CHANGED).
  Signal<> locale_changed;

 private:
  std::map<std::string, std::map<std::string, std::string>> _tables;  // locale -> key -> text
  std::string _locale = "en";
};

}  // namespace qv
