#pragma once
// Whether a shared library exports a function, read from the file's dynamic symbol table
// without loading it: loading runs the library's constructors, which a file that is no
// component at all should never get to do.

#include <string>
#include <string_view>

namespace qd {

enum class ElfExport {
  Exported,  // a defined global or weak symbol of that name
  Missing,   // a readable 64-bit ELF file without it
  Unknown,   // not such a file, or one without section headers: only loading can tell
};

ElfExport FindElfExport(const std::string& path, std::string_view name);

}  // namespace qd
