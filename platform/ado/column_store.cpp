/*
 * Each row has a one-byte tag, and rows tagged kValue keep their value in an 8-byte slot whose
 * meaning depends on the kind the constructor picks from the ADO type. Any columns keep whole
 * Variants in any_, and values of a foreign type go to the other_ map. push and set both route
 * through store, and pushFromCursor skips the Variant for common cases before falling back to
 * push. get rebuilds a Variant from tag and slot, narrowing integers and singles back to the
 * column's ADO type.
 */
#include "platform/ado/column_store.h"

#include <cstring>

#include "platform/ado/field_value.h"

namespace qd::ado {

namespace {

uint64_t bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double doubleOf(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// Text place in a slot: block (24 bits), offset (16 bits), length (24 bits).
constexpr size_t kTextBlock = 65536;
constexpr size_t kMaxBlocks = size_t{1} << 24;
// The length occupies the low 24 bits, so this constant is also the mask that get and textLength
// use to extract it.
constexpr size_t kMaxTextLength = (size_t{1} << 24) - 1;

}  // namespace

ColumnStore::ColumnStore(int adoType) : adoType_(adoType) {
  switch (adoType) {
    case adInteger:
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBigInt: kind_ = Kind::Integer; break;
    case adBoolean: kind_ = Kind::Boolean; break;
    case adSingle:
    case adDouble:
    case adNumeric:
    case adDecimal: kind_ = Kind::Double; break;
    case adCurrency: kind_ = Kind::Currency; break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: kind_ = Kind::Date; break;
    default: kind_ = isTextType(adoType) ? Kind::Text : Kind::Any; break;
  }
}

void ColumnStore::storeText(uint32_t row, std::string_view text) {
  // A text longer than the 24-bit length field, or one arriving when the block index nears its
  // 24-bit limit, is kept whole in other_ and tagged kOther.
  if (text.size() > kMaxTextLength || textBlocks_.size() + 2 > kMaxBlocks) {
    tags_[row] = kOther;
    other_[row] = Variant(text);
    return;
  }
  size_t block, offset;
  // Above a quarter block (16384 bytes), a text gets a block of exactly its length, and
  // ReleaseBlock pools only power-of-two sizes of at least 4 KB.
  if (text.size() > kTextBlock / 4) {
    // A long text gets a block of its own; the next short text starts a fresh block.
    auto own = MakePooledArray<char>(text.size());
    std::memcpy(own.get(), text.data(), text.size());
    textBlocks_.push_back(std::move(own));
    textFill_ = kTextBlock;
    block = textBlocks_.size() - 1;
    offset = 0;
  } else {
    // A short text that would cross the block end opens a new block and leaves the old tail
    // unused: a fill of 65000 plus 600 bytes exceeds 65536, so the text starts at offset 0 of a
    // fresh block.
    if (textBlocks_.empty() || textFill_ + text.size() > kTextBlock) {
      textBlocks_.push_back(MakePooledArray<char>(kTextBlock));
      textFill_ = 0;
    }
    block = textBlocks_.size() - 1;
    offset = textFill_;
    std::memcpy(textBlocks_.back().get() + offset, text.data(), text.size());
    textFill_ += text.size();
  }
  // Block index in bits 40 and up, offset in bits 24 to 39, length in the low 24 bits: block 3,
  // offset 100, length 5 gives (3<<40)|(100<<24)|5, which get splits back with s>>40,
  // (s>>24)&0xFFFF and s&kMaxTextLength.
  slots_[row] = (static_cast<uint64_t>(block) << 40) | (static_cast<uint64_t>(offset) << 24) | text.size();
  tags_[row] = kValue;
}

void ColumnStore::store(uint32_t row, const Variant& v) {
  // Dropping any earlier off-kind value first means other_ only holds rows currently tagged
  // kOther.
  other_.erase(row);
  if (kind_ == Kind::Any) {
    any_[row] = v;
    tags_[row] = v.IsNull() ? kNull : kValue;
    return;
  }
  if (v.IsNull()) {
    tags_[row] = kNull;
    return;
  }
  if (v.IsEmpty()) {
    tags_[row] = kEmpty;
    return;
  }
  bool fits = false;
  switch (kind_) {
    case Kind::Integer:
      // Only Long, Integer and Byte Variants fit, so a Double 3.0 stored in an integer column goes
      // to other_ and comes back from get as a Double.
      if (v.Type() == VarType::Long || v.Type() == VarType::Integer || v.Type() == VarType::Byte) {
        slots_[row] = static_cast<uint64_t>(static_cast<int64_t>(v.ToLong()));
        fits = true;
      }
      break;
    case Kind::Boolean:
      if (v.IsBoolean()) {
        slots_[row] = v.AsBool() ? 1 : 0;
        fits = true;
      }
      break;
    case Kind::Double:
      if (v.Type() == VarType::Double || v.Type() == VarType::Single) {
        slots_[row] = bitsOf(v.ToDouble());
        fits = true;
      }
      break;
    case Kind::Currency:
      if (v.Type() == VarType::Currency) {
        slots_[row] = static_cast<uint64_t>(v.AsCurrency());
        fits = true;
      }
      break;
    case Kind::Date:
      if (v.IsDate()) {
        slots_[row] = bitsOf(v.AsDate());
        fits = true;
      }
      break;
    case Kind::Text:
      if (v.IsString()) {
        storeText(row, v.AsString());
        return;
      }
      break;
    case Kind::Any: break;
  }
  if (fits) {
    tags_[row] = kValue;
  } else {
    tags_[row] = kOther;
    other_[row] = v;
  }
}

void ColumnStore::push(const Variant& value) {
  // A placeholder tag and slot come first because store and storeText write into an existing row
  // index.
  tags_.push_back(kNull);
  if (kind_ == Kind::Any) any_.push_back(Variant());
  else slots_.push_back(0);
  store(static_cast<uint32_t>(tags_.size() - 1), value);
}

void ColumnStore::pushFromCursor(Cursor& cursor, int column) {
  const uint32_t row = static_cast<uint32_t>(tags_.size());
  // Text and Date columns ask the cursor for text first; a date column parses it as an ISO
  // date-time and falls back to cellToVariant through push when parsing fails or the cursor
  // reports another form.
  if (kind_ == Kind::Text || kind_ == Kind::Date) {
    std::string_view text;
    switch (cursor.fetchText(column, text)) {
      case Cursor::TextFetch::Null:
        tags_.push_back(kNull);
        slots_.push_back(0);
        return;
      case Cursor::TextFetch::Text:
        if (kind_ == Kind::Text) {
          tags_.push_back(kValue);
          slots_.push_back(0);
          storeText(row, text);
          return;
        }
        if (double d; parseIsoDateTime(text, d)) {
          tags_.push_back(kValue);
          slots_.push_back(bitsOf(d));
          return;
        }
        break;
      case Cursor::TextFetch::Other: break;
    }
    push(cellToVariant(cursor, column, adoType_));
    return;
  }
  const CellKind cell = cursor.kind(column);
  if (cell == CellKind::Null) {
    tags_.push_back(kNull);
    if (kind_ == Kind::Any) any_.push_back(Variant::Null());
    else slots_.push_back(0);
    return;
  }
  // The direct path covers only adInteger values in the 32-bit range; other integer types and
  // larger values go through cellToVariant and store.
  if (kind_ == Kind::Integer && cell == CellKind::Integer && adoType_ == adInteger) {
    int64_t v = cursor.integer(column);
    if (v >= INT32_MIN && v <= INT32_MAX) {
      tags_.push_back(kValue);
      slots_.push_back(static_cast<uint64_t>(v));
      return;
    }
  }
  if (kind_ == Kind::Double && cell == CellKind::Real && adoType_ != adSingle) {
    tags_.push_back(kValue);
    slots_.push_back(bitsOf(cursor.real(column)));
    return;
  }
  push(cellToVariant(cursor, column, adoType_));
}

Variant ColumnStore::get(uint32_t row) const {
  switch (tags_[row]) {
    case kNull: return Variant::Null();
    case kEmpty: return Variant();
    case kOther: return other_.at(row);
    default: break;
  }
  const uint64_t s = kind_ == Kind::Any ? 0 : slots_[row];
  switch (kind_) {
    case Kind::Integer: {
      int64_t v = static_cast<int64_t>(s);
      // Integers narrow back when they fit: 300 in an adSmallInt column returns a 16-bit Variant,
      // while 70000 stored through set there returns a 64-bit one.
      if (adoType_ == adSmallInt && v >= -32768 && v <= 32767) return Variant(static_cast<int16_t>(v));
      if (adoType_ == adUnsignedTinyInt && v >= 0 && v <= 255) return Variant(static_cast<uint8_t>(v));
      return Variant(v);
    }
    case Kind::Boolean: return Variant(s != 0);
    case Kind::Double:
      if (adoType_ == adSingle) return Variant(static_cast<float>(doubleOf(s)));
      return Variant(doubleOf(s));
    case Kind::Currency: return Variant::Currency(static_cast<int64_t>(s));
    case Kind::Date: return Variant::Date(doubleOf(s));
    case Kind::Text:
      return Variant(std::string_view(textBlocks_[s >> 40].get() + ((s >> 24) & 0xFFFF), s & kMaxTextLength));
    case Kind::Any: return any_[row];
  }
  return Variant();
}

void ColumnStore::set(uint32_t row, const Variant& value) { store(row, value); }

size_t ColumnStore::textLength(uint32_t row) const {
  // Arena texts give their length from the slot without building a Variant; off-kind and Any rows
  // count only when they hold a string.
  if (tags_[row] == kValue && kind_ == Kind::Text) return slots_[row] & kMaxTextLength;
  if (tags_[row] == kOther) {
    const Variant& v = other_.at(row);
    return v.IsString() ? v.AsString().size() : 0;
  }
  if (kind_ == Kind::Any && any_[row].IsString()) return any_[row].AsString().size();
  return 0;
}

}  // namespace qd::ado
