// Copies a shared library marked DF_SYMBOLIC, as a library linked with -Bsymbolic-functions
// behaves: its calls to its own functions bind inside it, past any definition of the program.
// The copy lands in the folder under the library's soname, so that it is loaded in place of the
// original through LD_LIBRARY_PATH.
//
//   markSymbolic <library> <folder>

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Copies a T out of the buffer, or returns false and leaves value as it was when fewer than
// sizeof(T) bytes remain. The offset is compared with the size first so that the subtraction
// cannot wrap: with 100 bytes and offset 40, 60 remain, too few for a 64-byte Elf64_Ehdr.
template <typename T>
bool readAt(const std::vector<char>& bytes, std::size_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

template <typename T>
void writeAt(std::vector<char>& bytes, std::size_t offset, const T& value) {
    // No bounds check here: the caller must pass an offset where readAt has already read a T.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

int fail(const std::string& why) {
    std::fprintf(stderr, "markSymbolic: %s\n", why.c_str());
    return 1;
}

// The file offset of an address, through the loadable segments.
bool offsetOfAddress(const std::vector<Elf64_Phdr>& segments, Elf64_Addr address, std::size_t& offset) {
    for (const Elf64_Phdr& segment : segments) {
        // Bounded by p_filesz, not p_memsz, since the zero-filled tail of a segment has no bytes
        // in the file.
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address < segment.p_vaddr + segment.p_filesz) {
            // With p_vaddr 0x2000 and p_offset 0x1000, address 0x2340 gives offset 0x1340.
            offset = static_cast<std::size_t>(address - segment.p_vaddr + segment.p_offset);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return fail("usage: markSymbolic <library> <folder>");
    }
    std::ifstream in(argv[1], std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the header read below then
    // rejects.
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header{};
    if (!readAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
        return fail(std::string(argv[1]) + " is no 64-bit little-endian ELF file");
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The step is the file's own e_phentsize, while each read takes sizeof(Elf64_Phdr) bytes.
        if (!readAt(bytes, header.e_phoff + i * header.e_phentsize, segments[i])) {
            return fail("program headers cut short");
        }
    }
    const Elf64_Phdr* dynamic = nullptr;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type == PT_DYNAMIC) {
            // Points into segments, which must not be resized from here on.
            dynamic = &segment;
        }
    }
    if (dynamic == nullptr) {
        return fail("no dynamic section");
    }
    const std::size_t count = dynamic->p_filesz / sizeof(Elf64_Dyn);
    std::vector<Elf64_Dyn> entries(count);
    // An index equal to count means not found, for flags and end alike.
    std::size_t flags = count;
    std::size_t end = count;
    Elf64_Addr strings = 0;
    Elf64_Xword soname = 0;
    bool hasSoname = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!readAt(bytes, dynamic->p_offset + i * sizeof(Elf64_Dyn), entries[i])) {
            return fail("dynamic section cut short");
        }
        if (entries[i].d_tag == DT_NULL) {
            end = i;
            break;
        }
        if (entries[i].d_tag == DT_FLAGS) {
            flags = i;
        } else if (entries[i].d_tag == DT_STRTAB) {
            // DT_STRTAB holds an address and DT_SONAME an offset into that table. The entries may
            // come in either order, so the two are combined only after the loop.
            strings = entries[i].d_un.d_ptr;
        } else if (entries[i].d_tag == DT_SONAME) {
            soname = entries[i].d_un.d_val;
            hasSoname = true;
        }
    }
    if (flags == count) {
        // A spare entry after the end takes the flags; the one after it still ends the section.
        Elf64_Dyn next{};
        // With count 32 and the end at 27, entry 27 becomes DT_FLAGS and entry 28 must already be
        // DT_NULL. A section without DT_NULL has end equal to count and fails the first test.
        if (end + 1 >= count || !readAt(bytes, dynamic->p_offset + (end + 1) * sizeof(Elf64_Dyn), next) ||
            next.d_tag != DT_NULL) {
            return fail("no DT_FLAGS and no spare entry for one");
        }
        flags = end;
        entries[flags] = Elf64_Dyn{DT_FLAGS, {0}};
    }
    // Or-ing keeps the flags the library already carries.
    entries[flags].d_un.d_val |= DF_SYMBOLIC;
    // The entry is overwritten in place, so the file keeps its size and no other offset moves.
    writeAt(bytes, dynamic->p_offset + flags * sizeof(Elf64_Dyn), entries[flags]);

    std::size_t nameAt = 0;
    if (!hasSoname || !offsetOfAddress(segments, strings, nameAt) || nameAt + soname >= bytes.size()) {
        return fail("no soname");
    }
    // Reads up to the terminating zero of the string table entry.
    const std::string name(bytes.data() + nameAt + soname);
    const std::filesystem::path copy = std::filesystem::path(argv[2]) / name;
    std::filesystem::create_directories(copy.parent_path());
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, as writing to an unopened stream leaves it in a failed state.
    if (!out) {
        return fail("cannot write " + copy.string());
    }
    return 0;
}
