// Saving then loading keeps every byte, through the real file system: a file replaced whole, and a
// hard-linked file written in place over whatever the previous input left in it.
#include "fuzz_check.h"
#include "text_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// One folder for the whole run: making one per input would cost more than the save itself.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ardivo-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    static const std::string file = (folder.path() / "texto.txt").string();
    static const std::string linked = (folder.path() / "ligado.txt").string();
    static const std::string otherName = [] {
        const std::string other = (folder.path() / "outro nome.txt").string();
        text_files::SaveFile(linked, "");
        FUZZ_CHECK(::link(linked.c_str(), other.c_str()) == 0);
        return other;
    }();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    text_files::SaveFile(file, bytes);
    FUZZ_CHECK(std::filesystem::file_size(file) == size);
    FUZZ_CHECK(text_files::LoadFile(file) == bytes);
    text_files::SaveFile(linked, bytes);
    FUZZ_CHECK(std::filesystem::file_size(otherName) == size);
    FUZZ_CHECK(text_files::LoadFile(otherName) == bytes);
    // The save's temporary file is gone: the two documents are all the folder holds.
    FUZZ_CHECK(std::distance(std::filesystem::directory_iterator(folder.path()), {}) == 3);
    return 0;
}
