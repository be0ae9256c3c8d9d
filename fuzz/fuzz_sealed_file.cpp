// The sealed-file reader on any bytes: unsealing answers a failure unless the
// file is a whole sealed file of the key, and a failure leaves no plain file
// behind; re-sealing a file in place fails the same way and leaves it as it was.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "books/sealed_file.h"
#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

// The key the seeds were sealed under: the book password "fuzz-seed" over a
// salt of 32 zero bytes (see make_seeds in sanitize.sh).
const orlu::books::Bytes& key() {
  static const orlu::books::Bytes k = orlu::books::derive_book_key("fuzz-seed", orlu::books::Bytes(32, 0));
  return k;
}

fs::path folder() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "orlu-fuzz-sealed-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path sealed = folder() / "book.sealed";
  const fs::path plain = folder() / "book.db";
  {
    std::ofstream out(sealed, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::remove(plain);
  auto opened = orlu::books::decryptDBFile(sealed, plain, key());
  if (opened) {
    ORLU_FUZZ_CHECK(size >= orlu::books::kNonceSize + orlu::books::kTagSize);
    ORLU_FUZZ_CHECK(fs::file_size(plain) == size - orlu::books::kNonceSize - orlu::books::kTagSize);
  } else {
    ORLU_FUZZ_CHECK(!opened.error().message.empty());
    ORLU_FUZZ_CHECK(!fs::exists(plain));
  }
  // Re-sealing under another key works exactly when unsealing did.
  const std::string before = read_all(sealed);
  const orlu::books::Bytes other(orlu::books::kKeySize, 7);
  auto resealed = orlu::books::reseal_db_file(sealed, key(), other);
  ORLU_FUZZ_CHECK(resealed.has_value() == opened.has_value());
  if (!resealed) ORLU_FUZZ_CHECK(read_all(sealed) == before);
  ORLU_FUZZ_CHECK(!fs::exists(fs::path(sealed.string() + ".tmp")));
  return 0;
}
