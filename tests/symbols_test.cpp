// Reads the built library's ELF dynamic symbol table and SONAME.
#include <elf.h>
#include <link.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks which symbols and which SONAME a built shared library presents to the dynamic linker, by
// parsing its ELF file directly. readDynamic loads the whole file, collects the section headers,
// then fills DynamicInfo from the dynamic symbol table and the dynamic section. at and stringAt
// turn file offsets into pointers into that loaded image, and a null from either makes readDynamic
// return false. Those pointers die with the image, so names are copied into DynamicInfo.
struct DynamicInfo {
  std::set<std::string> exported;
  std::string soname;
};

template <typename T>
const T* at(const std::vector<char>& image, size_t offset) {
  // Testing the offset first keeps the subtraction from wrapping. In a 100-byte image, offset 90
  // leaves 10 bytes, too few for a 64-byte header.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(image.data() + offset);
}

const char* stringAt(const std::vector<char>& image, const ElfW(Shdr) & table, size_t index) {
  if (index >= table.sh_size || table.sh_offset + table.sh_size > image.size()) return nullptr;
  return image.data() + table.sh_offset + index;
}

// The library is built for the machine this test runs on, so its ELF class and
// byte order are the native ones.
bool readDynamic(const char* path, DynamicInfo* info) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* header = at<ElfW(Ehdr)>(image, 0);
  if (header == nullptr || memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return false;
  std::vector<const ElfW(Shdr)*> sections;
  for (size_t i = 0; i < header->e_shnum; ++i) {
    const auto* section = at<ElfW(Shdr)>(image, header->e_shoff + i * sizeof(ElfW(Shdr)));
    if (section == nullptr) return false;
    sections.push_back(section);
  }
  for (const auto* section : sections) {
    // For the two section types used below, sh_link is the index of their string table, which is
    // why all headers are collected before this loop.
    if (section->sh_link >= sections.size()) continue;
    const ElfW(Shdr)& strings = *sections[section->sh_link];
    if (section->sh_type == SHT_DYNSYM) {
      for (size_t off = 0; off + sizeof(ElfW(Sym)) <= section->sh_size; off += sizeof(ElfW(Sym))) {
        const auto* symbol = at<ElfW(Sym)>(image, section->sh_offset + off);
        if (symbol == nullptr) return false;
        // The binding is the high four bits of st_info in both ELF classes, so the 64-bit macro
        // also serves a 32-bit library.
        const int binding = ELF64_ST_BIND(symbol->st_info);
        // Undefined: imported. Absolute: the version node's own name.
        if (symbol->st_shndx == SHN_UNDEF || symbol->st_shndx == SHN_ABS) continue;
        // Local symbols cannot be linked against from outside, so they are no part of the exported
        // set.
        if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
        const char* name = stringAt(image, strings, symbol->st_name);
        if (name == nullptr) return false;
        info->exported.insert(name);
      }
    } else if (section->sh_type == SHT_DYNAMIC) {
      for (size_t off = 0; off + sizeof(ElfW(Dyn)) <= section->sh_size; off += sizeof(ElfW(Dyn))) {
        const auto* entry = at<ElfW(Dyn)>(image, section->sh_offset + off);
        if (entry == nullptr) return false;
        if (entry->d_tag == DT_SONAME) {
          const char* name = stringAt(image, strings, entry->d_un.d_val);
          if (name == nullptr) return false;
          info->soname = name;
        }
      }
    }
  }
  return true;
}

TEST(Symbols, TheLibraryExportsExactlyItsApi) {
  DynamicInfo info;
  ASSERT_TRUE(readDynamic(ZELUTILS_LIBRARY_PATH, &info)) << ZELUTILS_LIBRARY_PATH;
  // Mangled names encode parameter types, so a changed signature fails as well as a renamed
  // function: PKh stands for const unsigned char*.
  const std::set<std::string> api = {
      "tzel_format_log_msg",
      "_ZN8ZelUtils4initEv",
      "_ZN8ZelUtils12getZelCmdStrE17zel_cmd_enum_type",
      "_ZN8ZelUtils12getZelMsgStrE17zel_msg_enum_type",
      "_ZN8ZelUtils16getZelNwStateStrE27zel_network_state_enum_type",
      "_ZN8ZelUtils12getZelRatStrE12zel_rat_type",
      "_ZN8ZelUtils19getZelRatSubTypeStrE15zel_rat_subtype",
      "_ZN8ZelUtils16getZelRetTypeStrE10ZelRetType",
      "_ZN8ZelUtils9getUint32EPKh",
      "_ZN8ZelUtils9getUint16EPKh",
      "_ZN8ZelUtils3cmdE",
      "_ZN8ZelUtils3msgE",
      "_ZN8ZelUtils8netStateE",
      "_ZN8ZelUtils7ratTypeE",
      "_ZN8ZelUtils10ratSubtypeE",
      "_ZN8ZelUtils7retTypeE",
      "_ZN8ZelUtils12isInitNeededE",
      "_ZN8ZelUtils12EMPTY_STRINGE",
  };
  // Set equality fails in both directions, for a missing name and for an extra one that leaked
  // out.
  EXPECT_EQ(info.exported, api);
  EXPECT_EQ(info.soname, "libzelutils.so.1");
}

}  // namespace
