/*
 * Reports whether a 64-bit little-endian ELF file defines a global or weak dynamic symbol of a
 * given name, reading it through a read-only private mapping instead of loading it. MappedFile
 * maps the whole file and hands out a byte range only when the range lies entirely inside the
 * file. Read copies one struct out of such a range, so every header, section header and symbol is
 * bounds-checked before use. FindElfExport validates the ELF header, looks for the first
 * SHT_DYNSYM section, follows its sh_link to the string table and compares each defined global or
 * weak name.
 */
#include "platform/automation/elf_exports.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace qd {
namespace {

// The file mapped read-only for the life of the object (no copy of a large library).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        data_ = static_cast<const unsigned char*>(map);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The bytes [offset, offset + length) when the file holds them all, else null.
  const unsigned char* At(uint64_t offset, uint64_t length) const {
    // Testing offset > size_ first keeps size_ - offset from wrapping; e.g. size 100, offset 90,
    // length 20 gives 20 > 10, so null.
    if (!data_ || offset > size_ || length > size_ - offset) return nullptr;
    return data_ + offset;
  }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

template <class T>
bool Read(const MappedFile& file, uint64_t offset, T& out) {
  const unsigned char* bytes = file.At(offset, sizeof(T));
  if (!bytes) return false;
  // Copies instead of casting the pointer, because a file offset need not be aligned for T.
  std::memcpy(&out, bytes, sizeof(T));
  return true;
}

}  // namespace

ElfExport FindElfExport(const std::string& path, std::string_view name) {
  MappedFile file(path);
  Elf64_Ehdr header{};
  if (!Read(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0)
    return ElfExport::Unknown;
  for (uint16_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols{};
    // The product is computed in 64 bits; section i starts at e_shoff + i * 64.
    if (!Read(file, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), symbols)) return ElfExport::Unknown;
    if (symbols.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strings{};
    if (symbols.sh_link >= header.e_shnum ||
        !Read(file, header.e_shoff + uint64_t{symbols.sh_link} * sizeof(Elf64_Shdr), strings) ||
        !file.At(strings.sh_offset, strings.sh_size))
      return ElfExport::Unknown;
    const char* names = reinterpret_cast<const char*>(file.At(strings.sh_offset, strings.sh_size));
    // Integer division ignores a trailing partial entry; each entry is still read through Read.
    for (uint64_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym symbol{};
      if (!Read(file, symbols.sh_offset + k * sizeof(Elf64_Sym), symbol)) return ElfExport::Unknown;
      const unsigned bind = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      // A name offset outside the string table is skipped, not treated as a failure.
      if (symbol.st_name >= strings.sh_size) continue;
      const size_t room = strings.sh_size - symbol.st_name;
      // strnlen is bounded by the bytes left in the table, so an unterminated last name ends at
      // the table's end.
      const std::string_view symbolName(names + symbol.st_name, ::strnlen(names + symbol.st_name, room));
      if (symbolName == name) return ElfExport::Exported;
    }
    // Only the first dynamic symbol table is searched; the result is decided there.
    return ElfExport::Missing;
  }
  // A file with no SHT_DYNSYM section has nothing exported.
  return ElfExport::Missing;
}

}  // namespace qd
