/*
 * Fills per-locale message tables from CSV files and looks keys up in them for the current locale.
 * Loading runs from a folder to its files, then through the parser, which splits a whole text into
 * records before any message is stored, so a file with an unclosed quote adds nothing. Lookups
 * read the same tables and end with the key itself, so a caller gets the key back when no text is
 * found.
 */
#include "engine/core/translation.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace qv {

namespace {

/// Splits CSV text into records of fields (RFC 4180: quoted fields may hold commas, doubled quotes
/// and line breaks). False with the 1-based line of the opening quote when a quote is left open.
bool parse_csv(std::string_view text, std::vector<std::vector<std::string>>& records, int& bad_line) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> record;
  std::string field;
  // field_started tells an untouched field from one that has content or had an opening quote; only
  // an untouched field can open a quote, so in ab"c the quote is plain text.
  bool quoted = false, field_started = false;
  int line = 1, quote_line = 0;
  auto end_record = [&] {
    record.push_back(std::move(field));
    field.clear();
    // A record of one empty field is a blank line and is dropped, though it still counts in the
    // line number.
    if (!(record.size() == 1 && record[0].empty())) records.push_back(std::move(record));
    record.clear();
    field_started = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        // A doubled quote stands for one: "a""b" yields a"b, and the extra increment skips the
        // second quote.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"' && !field_started) {
      quoted = true;
      field_started = true;
      quote_line = line;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      // Resetting this lets the next field open with a quote of its own.
      field_started = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else if (c == '\n') {
      ++line;
      end_record();
    } else {
      field += c;
      field_started = true;
    }
  }
  if (quoted) {
    bad_line = quote_line;
    return false;
  }
  // Text may end without a line break. Checking record as well keeps the empty last field of "a,",
  // where no field has started.
  if (field_started || !record.empty()) end_record();
  return true;
}

}  // namespace

void TranslationServer::add_message(const std::string& locale, const std::string& key, const std::string& text) {
  _tables[locale][key] = text;
}

bool TranslationServer::load_csv(const std::string& path) {
  std::string error;
  std::optional<std::string> text = read_text_file(path, &error, MAX_FILE_BYTES);
  if (!text) {
    log_error("Can't load translations: %s", error);
    return false;
  }
  std::vector<std::vector<std::string>> records;
  int bad_line = 0;
  if (!parse_csv(*text, records, bad_line)) {
    log_error("Can't load translations %s:%d: a quoted field is never closed.", path, bad_line);
    return false;
  }
  if (records.empty() || records[0].size() < 2) {
    log_error("Can't load translations %s: the header must name the key column and at least one locale.", path);
    return false;
  }
  const std::vector<std::string>& header = records[0];
  for (size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& row = records[r];
    if (row.empty() || row[0].empty()) continue;
    // An empty cell is a missing translation: lookups fall back instead of showing nothing.
    for (size_t col = 1; col < header.size() && col < row.size(); ++col)
      if (!header[col].empty() && !row[col].empty()) add_message(header[col], row[0], row[col]);
  }
  return true;
}

void TranslationServer::load_folder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".csv") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());  // later tables win on the same key, in name order
  for (const std::string& f : files) load_csv(f);
}

void TranslationServer::set_locale(const std::string& locale) {
  if (locale == _locale) return;
  // Stored before the signal, so handlers that translate already see the new locale.
  _locale = locale;
  locale_changed.emit();
}

std::string TranslationServer::translate(const std::string& key) const {
  auto lookup = [&](const std::string& locale) -> const std::string* {
    auto t = _tables.find(locale);
    if (t == _tables.end()) return nullptr;
    auto m = t->second.find(key);
    return m == t->second.end() ? nullptr : &m->second;
  };
  if (const std::string* s = lookup(_locale)) return *s;
  // "zh_Hans" is cut at index 2 to "zh"; with no separator the whole name is kept and the second
  // lookup just repeats the first miss.
  std::string language = _locale.substr(0, _locale.find_first_of("_-"));
  if (const std::string* s = lookup(language)) return *s;
  return key;
}

bool TranslationServer::has_message(const std::string& key) const { return translate(key) != key; }

}  // namespace qv
