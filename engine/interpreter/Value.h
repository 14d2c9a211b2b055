#pragma once
// One variable table: the variables of one scope in declaration order, with read, write
// and delete permissions, a hash index on (folded name, key), and its stream form.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/interpreter/ReturnValue.h"
#include "engine/interpreter/ValueArray.h"
#include "foundation/Stream.h"

namespace kel {

// Flags bits of a variable.
enum : uint16_t { kVarReadable = 1, kVarWritable = 2, kVarDeletable = 4 };

// One declared variable.
struct TValueData {
  uint16_t Key = 0;    // 0 in the system and game tables; the subroutine level among locals
  uint16_t Flags = 7;  // kVarReadable | kVarWritable | kVarDeletable
  uint32_t NameHash = 0;  // StringHash of the folded name
  std::unique_ptr<TValueArrayCustom> Array;

  std::string FoldedName;  // the index key
  size_t FoldedHash = 0;   // NameIndexHash of FoldedName
  size_t IndexHash = 0;    // its hash in the index, with the key
  size_t Position = 0;     // place in declaration order

  const std::string& Name() const { return Array->Name; }
  uint8_t Kind() const { return Array->Kind; }
};

class TValue {
 public:
  explicit TValue(ObjectVarCallbacksPtr callbacks = nullptr);
  ~TValue();
  TValue(const TValue&) = delete;
  TValue& operator=(const TValue&) = delete;

  // Messages of this table are logged only while this is set.
  uint8_t ErrorReport = 1;

  // Frees every variable (owned objects with them).
  void Clear();
  // The variable whose folded name and key (read as signed 16-bit) match, as its place in
  // declaration order; -1 if none.
  int Find(std::string_view name, int key) const;
  // The same variable as a handle for the element operations: its place in declaration
  // order but for the deleted variables not yet squeezed out. Handles stay valid until the
  // next delete, Find or walk.
  int FindFolded(std::string_view folded, size_t hash, int key) const;
  // The index's hash of a folded name. NameHash (StringHash) is kept for the stream, but
  // it gives few distinct values for names that differ only in their digits.
  static size_t NameIndexHash(std::string_view folded) { return std::hash<std::string_view>()(folded); }

  // False for an empty name, a name already there under the key, a kind other than 0-2, or
  // dimensions whose product passes kMaxArrayElements (that one is logged).
  bool AddVariable(std::string_view name, std::string_view typeName, uint32_t dim0, uint32_t dim1,
                   uint32_t dim2, uint32_t dim3, int key, uint8_t kind, uint16_t flags, uint8_t noCreate);
  // The same for a name already folded and hashed (NameIndexHash); the new variable's
  // handle (as FindFolded gives it), or -1 when nothing was added.
  int AddVariableFolded(std::string_view name, std::string_view folded, size_t foldedHash, std::string_view typeName,
                        uint32_t dim0, uint32_t dim1, uint32_t dim2, uint32_t dim3, int key, uint8_t kind,
                        uint16_t flags, uint8_t noCreate);
  // False when not found, or (without force) when not deletable.
  bool Delete(std::string_view name, int key, bool force);

  // Reads one element; both parts of the value are filled. The messages are those of the
  // read lock and of a position out of range.
  bool GetValue(int index, int32_t i0, int32_t i1, int32_t i2, int32_t i3, TReturnValue& value,
                bool force) const;
  // Writes one element as the variable's own kind (Int of an integer variable, Text
  // otherwise). nameAsked names an undeclared variable (index -1) in its message.
  bool SetValue(int index, int32_t i0, int32_t i1, int32_t i2, int32_t i3, const TReturnValue& value, bool force,
                std::string_view nameAsked = {});
  bool SetValueByName(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                      const TReturnValue& value, bool force);
  bool SetInteger(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3, int32_t value,
                  bool force);
  bool SetString(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                 std::string_view text, bool force);
  bool SetObject(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                 std::string_view objectName, bool force);
  // The array of an integer variable whose flags include all of `flags`; null for any
  // other variable or index.
  TValueArrayInteger* IntegerArray(int index, uint16_t flags) const {
    TValueData* data = At(index);
    if (!data || data->Kind() != kValueInt || (data->Flags & flags) != flags) return nullptr;
    return &static_cast<TValueArrayInteger&>(*data->Array);
  }
  // The array of a readable and writable string variable with a first element, for
  // appending to that element in place; null for any other variable or index.
  TValueArrayString* AppendableText(int index);
  // Sets every element to 0 or empty text; owned objects stay.
  bool ClearVariable(std::string_view name, int key, bool force);
  // The same, forced, for the variable at a handle; false (nothing said) for none.
  bool ClearElementsAt(int index) {
    TValueData* data = At(index);
    if (!data) return false;
    data->Array->ClearElements();
    return true;
  }
  // Frees every variable whose key (signed 16-bit) is above key.
  void DeleteAboveKey(int key);

  // False, with a message and nothing written, when a text is over 65535 bytes; false when
  // an object's state could not be written.
  bool SaveToStream(Stream& stream);
  // Replaces the whole table. A damaged stream fails the load and leaves the table as it
  // was, with the stream back where it started.
  bool LoadFromStream(Stream& stream);

  // For walking the table in declaration order; indices from Find stay valid only until
  // the next delete.
  int Count() const {
    list_.Compact();
    return static_cast<int>(list_.items.size());
  }
  const TValueData& Variable(int index) const {
    list_.Compact();
    return *list_.items[static_cast<size_t>(index)];
  }
  const ObjectVarCallbacksPtr& Callbacks() const { return callbacks_; }
  // Changes with every declaration, delete, clear, load and squeeze: a name's index found
  // under one generation holds as long as it stays the same.
  uint64_t Generation() const { return list_.generation; }
  // True when some variable has this key (read as signed 16-bit).
  bool HasKey(int key) const { return !list_.index.empty() && list_.keyCounts.Has(key); }

 private:
  // The variables by (folded name, key): open addressing with linear probing, at most half
  // full. A lookup reads one run of neighbouring slots, and a delete moves the following
  // entries of its run back instead of leaving a mark.
  class Index {
   public:
    static size_t Hash(size_t nameHash, int32_t key) {
      return nameHash ^ (static_cast<size_t>(static_cast<uint32_t>(key)) * 0x9E3779B97F4A7C15ull);
    }
    TValueData* Find(std::string_view folded, int32_t key, size_t hash) const;
    // False when (name, key) is there already; data->IndexHash must be set.
    bool Insert(TValueData* data);
    // As Insert for a (name, key) known not to be there.
    void InsertNew(TValueData* data);
    void Erase(const TValueData* data);
    void Clear();
    bool empty() const { return count_ == 0; }

   private:
    struct Slot {
      size_t hash = 0;
      TValueData* data = nullptr;  // null: free
    };
    void Grow();
    std::vector<Slot> slots_;  // a power of two in size, or none
    size_t count_ = 0;
  };
  // Deleting leaves a hole, so that a delete costs the same however many variables follow
  // it; the holes are squeezed out once they are half of the list, and before a walk.
  // Live variables per key, sorted by key: a table holds few keys (0, or the levels of
  // the running subroutines), so a flat list beats a tree and makes no node per call.
  class KeyCounts {
   public:
    void Add(int32_t key);
    void Remove(int32_t key);
    bool Has(int32_t key) const;
    // Variables whose key is above key.
    size_t Above(int32_t key) const;
    void clear() { counts_.clear(); }

   private:
    std::vector<std::pair<int32_t, size_t>> counts_;
  };
  struct VariableList {
    std::vector<std::unique_ptr<TValueData>> items;  // declaration order; null: deleted
    Index index;
    size_t holes = 0;
    uint64_t generation = 0;  // changes whenever a variable's index may have changed
    KeyCounts keyCounts;
    // False when (name, key) is there already; known: the caller made sure it is not.
    // data->FoldedHash must be set.
    bool Append(std::unique_ptr<TValueData> data, bool known = false);
    void FreeAll();
    void Compact();
  };

  void ReportError(std::string_view message) const;
  void Adopt(VariableList& fresh);
  bool SaveRecords(Stream& stream) const;
  static bool ParseRecords(Stream& stream, const ObjectVarCallbacksPtr& callbacks, VariableList& out);
  int FindSlot(std::string_view name, int key) const;
  void RemoveAt(size_t position);
  void CompactWhenSparse();
  // The variable at an index from Find; null for a deleted or unknown index.
  TValueData* At(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= list_.items.size()) return nullptr;
    return list_.items[static_cast<size_t>(index)].get();
  }

  // A deleted variable of a small integer or string array is kept, emptied and without
  // its share of the budget, for the next declaration of its kind: a subroutine's locals
  // (its parameters first of all) come and go with every call.
  static constexpr size_t kMaxSpares = 8;
  static constexpr int32_t kMaxSpareElements = 64;
  void Retire(std::unique_ptr<TValueData> data);
  std::unique_ptr<TValueData> TakeSpare(uint8_t kind, std::string_view folded, size_t foldedHash);

  ObjectVarCallbacksPtr callbacks_;
  mutable VariableList list_;
  std::vector<std::unique_ptr<TValueData>> spares_;
};

}  // namespace kel
