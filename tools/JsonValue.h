#pragma once
// A small JSON reader for the content tools' descriptions: objects, arrays, strings (UTF-8,
// with the usual escapes), numbers, true, false, null. Nesting is bounded.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // Throws JsonError with the byte offset of the fault.
  static JsonValue Parse(std::string_view text);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  // The member of an object, or a null value when there is none (or this is no object).
  const JsonValue& operator[](std::string_view name) const;
  bool Has(std::string_view name) const;
  const std::vector<JsonValue>& Items() const;  // empty unless an array
  const std::vector<std::pair<std::string, JsonValue>>& Members() const;  // empty unless an object

  // Typed reads; a value of another kind throws JsonError naming the field.
  double Number() const;
  // A whole number within [low, high]; also accepts a string "0x..." for colours and masks.
  int64_t Integer(int64_t low, int64_t high) const;
  const std::string& String() const;
  bool Bool() const;

  // Member reads with a default when absent.
  int64_t Int(std::string_view name, int64_t fallback, int64_t low, int64_t high) const;
  std::string Str(std::string_view name, std::string fallback = {}) const;

  // The members no read ever asked for, as paths ("motions[0].layers[1].colour"): a tool
  // reports them, so that a misspelt key is an error rather than a silent default.
  std::vector<std::string> UnreadMembers() const;

 private:
  friend class JsonParser;
  void CollectUnread(const std::string& path, std::vector<std::string>& out) const;

  mutable bool read_ = false;
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// Text as a JSON string literal (quotes and escapes; bytes from 0x80 pass through).
std::string JsonQuote(std::string_view text);

}  // namespace kel
