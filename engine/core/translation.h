#pragma once
/// Translation tables (translations/*.csv: key, English, Chinese) and the current locale.

#include <map>
#include <string>

#include "engine/core/signal.h"

namespace qv {

class TranslationServer {
 public:
  /// Adds one message for a locale ("en", "zh").
  void add_message(const std::string& locale, const std::string& key, const std::string& text);
  /// Loads a CSV table whose header row names the locales after the key column; false on error.
  bool load_csv(const std::string& path);
  /// Loads every translations/*.csv under a data folder.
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
